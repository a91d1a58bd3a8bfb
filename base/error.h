#pragma once
// The suite's own error.  Property writes the runtime rejects, failed
// platform operations that a handler must see, and engine failures (the roster
// workbook) are reported with this type, so that a "skip every failing step"
// sequence can swallow exactly these and nothing else.  It lives below both
// the form runtime and the office engines, which throw it alike.
#include <stdexcept>
#include <string>

namespace base {

// Error numbers follow the classic runtime's numbering where one exists, so
// that handlers which look at the number keep their meaning.
enum class ErrorNumber : int {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
  kObjectVariableNotSet = 91,
  kInvalidPropertyValue = 380,
  kCannotLoadPicture = 481,
  kAutomation = 440,
};

class Error : public std::runtime_error {
 public:
  Error(ErrorNumber number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  ErrorNumber number() const noexcept { return number_; }
  const char* description() const noexcept { return what(); }

 private:
  ErrorNumber number_;
};

}  // namespace base
