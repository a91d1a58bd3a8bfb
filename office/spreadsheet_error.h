#pragma once
// Failures of a spreadsheet engine.  They derive from the suite's own error
// so that a "skip every failing step" sequence swallows them like any other
// failing automation call, while tools that care can tell the reasons apart.
#include <string>

#include "base/error.h"

namespace office {

enum class SpreadsheetErrorKind {
  WrongPassword,      // the file is protected and the password does not open it
  UnsupportedFormat,  // not a workbook this engine can read (or write back)
  Damaged,            // the file claims a known format but its content is broken
  MissingSheet,       // no worksheet of the asked name
  TooLarge,           // beyond the sizes the engine accepts
  Io,                 // the file system refused a read or a write
  Locked,             // another program holds the workbook open
  Closed,             // the application instance has quit or no workbook is open
  ChangedOnDisk,      // another program changed the file since it was opened; it is left as it is
  AlreadyExists,      // a new file was asked for where a file already is
  ReadOnly,           // the file may be read but not written by this user (mode, owner, flag, mount)
  NotAnswering,       // the office that was to do the work stopped, hung or died
  NotFound,           // there is no file at the path given
};

// what(): the detail, naming the file or the part.  reason(): what went
// wrong in a few plain words for a person ("磁盘空间不足", "打开密码不正确"),
// reason_text(kind) unless the engine knows better.
class SpreadsheetError : public base::Error {
 public:
  SpreadsheetError(SpreadsheetErrorKind kind, const std::string& detail);
  SpreadsheetError(SpreadsheetErrorKind kind, const std::string& detail, std::string reason);
  SpreadsheetErrorKind kind() const noexcept { return kind_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  SpreadsheetErrorKind kind_;
  std::string reason_;
};

// The runtime error number that goes with each kind.
base::ErrorNumber error_number_for(SpreadsheetErrorKind kind);

// A short Chinese phrase naming the reason, for messages shown to a person.
const char* reason_text(SpreadsheetErrorKind kind);

}  // namespace office
