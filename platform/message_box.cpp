// The answers each set of message-box buttons can give.
#include "platform/platform.h"

namespace platform {

std::vector<MessageResult> answers_of(MessageButtons buttons) {
  using R = MessageResult;
  switch (buttons) {
    case MessageButtons::Ok: return {R::Ok};
    case MessageButtons::OkCancel: return {R::Ok, R::Cancel};
    case MessageButtons::AbortRetryIgnore: return {R::Abort, R::Retry, R::Ignore};
    case MessageButtons::YesNoCancel: return {R::Yes, R::No, R::Cancel};
    case MessageButtons::YesNo: return {R::Yes, R::No};
    case MessageButtons::RetryCancel: return {R::Retry, R::Cancel};
  }
  return {R::Ok};
}

MessageResult close_answer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return MessageResult::Ok;
    case MessageButtons::YesNo: return MessageResult::No;
    case MessageButtons::AbortRetryIgnore: return MessageResult::Abort;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel: return MessageResult::Cancel;
  }
  return MessageResult::Cancel;
}

}  // namespace platform
