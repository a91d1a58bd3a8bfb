#include "runtime/msgbox.h"

#include "base/error.h"

namespace runtime {

namespace {
constexpr int kButtonSetMask = 0x0F;
constexpr int kIconMask = 0x70;
constexpr int kDefaultMask = 0x300;
constexpr int kModalityMask = 0x3000;
}  // namespace

platform::MessageBoxRequest decode_msgbox(const std::string& prompt, int buttons, const std::string& title,
                                          const std::string& program_title) {
  using platform::MessageButtons;
  using platform::MessageIcon;
  platform::MessageBoxRequest r;
  r.text = prompt;
  r.title = title.empty() ? program_title : title;
  switch (buttons & kButtonSetMask) {
    case kMsgOkOnly: r.buttons = MessageButtons::Ok; break;
    case kMsgOkCancel: r.buttons = MessageButtons::OkCancel; break;
    case kMsgAbortRetryIgnore: r.buttons = MessageButtons::AbortRetryIgnore; break;
    case kMsgYesNoCancel: r.buttons = MessageButtons::YesNoCancel; break;
    case kMsgYesNo: r.buttons = MessageButtons::YesNo; break;
    case kMsgRetryCancel: r.buttons = MessageButtons::RetryCancel; break;
    default: throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "无效的消息框按钮：" + std::to_string(buttons));
  }
  switch (buttons & kIconMask) {
    case 0: r.icon = MessageIcon::None; break;
    case kMsgCritical: r.icon = MessageIcon::Critical; break;
    case kMsgQuestion: r.icon = MessageIcon::Question; break;
    case kMsgExclamation: r.icon = MessageIcon::Exclamation; break;
    case kMsgInformation: r.icon = MessageIcon::Information; break;
    default: throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "无效的消息框图标：" + std::to_string(buttons));
  }
  const std::vector<platform::MessageResult> answers = platform::answers_of(r.buttons);
  const auto default_index = static_cast<std::size_t>((buttons & kDefaultMask) >> 8);
  r.default_answer = answers[default_index < answers.size() ? default_index : 0];
  // Task-modal (0x2000) has no meaning of its own here: the box blocks this
  // program either way.
  r.modality = (buttons & kModalityMask) == kMsgSystemModal ? platform::Modality::System : platform::Modality::Application;
  return r;
}

}  // namespace runtime
