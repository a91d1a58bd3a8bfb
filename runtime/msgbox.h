#pragma once
// Message boxes as form code asks for them: the classic runtime's flag
// values, by name, and their one decoding into the platform's typed request.
#include <string>

#include "platform/platform.h"

namespace runtime {

// The buttons argument of MsgBox: one button set, plus one icon, plus one
// default button, plus the modality.
enum MsgBoxStyle : int {
  kMsgOkOnly = 0,
  kMsgOkCancel = 1,
  kMsgAbortRetryIgnore = 2,
  kMsgYesNoCancel = 3,
  kMsgYesNo = 4,
  kMsgRetryCancel = 5,
  kMsgCritical = 0x10,
  kMsgQuestion = 0x20,
  kMsgExclamation = 0x30,
  kMsgInformation = 0x40,
  kMsgDefaultButton1 = 0,
  kMsgDefaultButton2 = 0x100,
  kMsgDefaultButton3 = 0x200,
  kMsgApplicationModal = 0,
  kMsgSystemModal = 0x1000,
};

// What MsgBox returns.
enum MsgBoxResult : int { kMsgOk = 1, kMsgCancel = 2, kMsgAbort = 3, kMsgRetry = 4, kMsgIgnore = 5, kMsgYes = 6, kMsgNo = 7 };

// The typed request for a MsgBox call.  An empty title becomes
// `program_title`.  Flags outside the groups above are ignored; a button set
// or icon value that does not exist raises Error (invalid procedure call),
// and a default button beyond the set falls back to the first.
platform::MessageBoxRequest decode_msgbox(const std::string& prompt, int buttons, const std::string& title,
                                          const std::string& program_title);

}  // namespace runtime
