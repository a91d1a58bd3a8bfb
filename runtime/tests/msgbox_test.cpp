// MsgBox flags are decoded once, here; the platform gets a typed request.
#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/msgbox.h"
#include "runtime/session.h"
#include "test_forms.h"

namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;
using platform::Modality;

struct DecodeCase {
  int flags;
  MessageButtons buttons;
  MessageIcon icon;
  MessageResult default_answer;
  Modality modality;
};

TEST(MsgBoxDecode, EveryGroupOfTheFlagsBecomesItsField) {
  using namespace runtime;
  const DecodeCase cases[] = {
      {kMsgOkOnly, MessageButtons::Ok, MessageIcon::None, MessageResult::Ok, Modality::Application},
      {kMsgOkOnly | kMsgSystemModal, MessageButtons::Ok, MessageIcon::None, MessageResult::Ok, Modality::System},
      // The annotation's exit question.
      {kMsgYesNo | kMsgInformation | kMsgSystemModal, MessageButtons::YesNo, MessageIcon::Information,
       MessageResult::Yes, Modality::System},
      {kMsgOkCancel | kMsgCritical | kMsgDefaultButton2, MessageButtons::OkCancel, MessageIcon::Critical,
       MessageResult::Cancel, Modality::Application},
      {kMsgYesNoCancel | kMsgQuestion | kMsgDefaultButton3, MessageButtons::YesNoCancel, MessageIcon::Question,
       MessageResult::Cancel, Modality::Application},
      {kMsgAbortRetryIgnore | kMsgExclamation | kMsgDefaultButton2, MessageButtons::AbortRetryIgnore,
       MessageIcon::Exclamation, MessageResult::Retry, Modality::Application},
      {kMsgRetryCancel, MessageButtons::RetryCancel, MessageIcon::None, MessageResult::Retry, Modality::Application},
      // A default button the set does not have falls back to the first.
      {kMsgYesNo | kMsgDefaultButton3, MessageButtons::YesNo, MessageIcon::None, MessageResult::Yes,
       Modality::Application},
      {kMsgOkOnly | kMsgDefaultButton2, MessageButtons::Ok, MessageIcon::None, MessageResult::Ok, Modality::Application},
      // Flags outside the groups (foreground, right-aligned text) change nothing.
      {kMsgYesNo | 0x10000 | 0x80000, MessageButtons::YesNo, MessageIcon::None, MessageResult::Yes,
       Modality::Application},
  };
  for (const DecodeCase& c : cases) {
    const platform::MessageBoxRequest r = decode_msgbox("text", c.flags, "title", "Program");
    EXPECT_EQ(r.buttons, c.buttons) << std::hex << c.flags;
    EXPECT_EQ(r.icon, c.icon) << std::hex << c.flags;
    EXPECT_EQ(r.default_answer, c.default_answer) << std::hex << c.flags;
    EXPECT_EQ(r.modality, c.modality) << std::hex << c.flags;
    EXPECT_EQ(r.text, "text");
    EXPECT_EQ(r.title, "title");
  }
}

TEST(MsgBoxDecode, ValuesThatNameNoButtonSetOrIconAreRejected) {
  for (int flags : {6, 7, 15, 0x50, 0x70, 0x34 | 0x50})
    EXPECT_THROW(runtime::decode_msgbox("t", flags, "", "P"), base::Error) << std::hex << flags;
}

TEST(MsgBoxDecode, ABoxWithoutATitleOfItsOwnCarriesTheProgramsTitle) {
  EXPECT_EQ(runtime::decode_msgbox("t", 0, "", "Lumenpane").title, "Lumenpane");
  EXPECT_EQ(runtime::decode_msgbox("t", 0, "屏幕标注程序", "Lumenpane").title, "屏幕标注程序");
}

struct MsgBoxSession : ::testing::Test {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<runtime_test::ProbeForm> probe{[this] { return std::make_unique<runtime_test::ProbeForm>(session); }};
};

TEST_F(MsgBoxSession, TheBoxBelongsToTheShownFormThatOpenedIt) {
  session.AppTitle("Probe program");
  probe->Show();
  EXPECT_EQ(probe->MsgBox("a"), runtime::kMsgOk);
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].owner, probe->view());
  EXPECT_EQ(sim.message_boxes[0].title, "Probe program");
  // A hidden form has no window to stand over.
  probe->Hide();
  probe->MsgBox("b");
  EXPECT_EQ(sim.message_boxes[1].owner, nullptr);
  probe->Show();
  probe->ShowOpen("打开", "a|*.a", "/d");
  ASSERT_EQ(sim.file_dialogs.size(), 1u);
  EXPECT_EQ(sim.file_dialogs[0].owner, probe->view());
}

TEST_F(MsgBoxSession, UnscriptedBoxesAnswerWithTheirDefaultButton) {
  using namespace runtime;
  EXPECT_EQ(probe->MsgBox("q", kMsgYesNoCancel | kMsgDefaultButton2), kMsgNo);
  EXPECT_EQ(probe->MsgBox("q", kMsgYesNo | kMsgInformation | kMsgSystemModal), kMsgYes);
  EXPECT_EQ(probe->MsgBox("q", kMsgRetryCancel | kMsgDefaultButton2), kMsgCancel);
}

TEST_F(MsgBoxSession, AScriptedAnswerIsPassedOnAsTheReturnValue) {
  for (MessageResult answer : {MessageResult::Yes, MessageResult::No, MessageResult::Cancel}) {
    sim.on_message_box = [answer](const platform::MessageBoxRequest&) { return answer; };
    EXPECT_EQ(probe->MsgBox("q", runtime::kMsgYesNoCancel), static_cast<int>(answer));
  }
}

using MsgBoxSessionDeathTest = MsgBoxSession;

TEST_F(MsgBoxSessionDeathTest, TheSimulationCannotGiveAnAnswerTheRealBoxCouldNot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An OK-only box has no Cancel, a Yes/No box no OK.
  sim.on_message_box = [](const platform::MessageBoxRequest&) { return MessageResult::Cancel; };
  EXPECT_DEATH(probe->MsgBox("q", runtime::kMsgOkOnly), "without that button");
  sim.on_message_box = [](const platform::MessageBoxRequest&) { return MessageResult::Ok; };
  EXPECT_DEATH(probe->MsgBox("q", runtime::kMsgYesNo), "without that button");
}

}  // namespace
