#include "office/spreadsheet_error.h"

namespace office {

base::ErrorNumber error_number_for(SpreadsheetErrorKind kind) {
  using base::ErrorNumber;
  switch (kind) {
    case SpreadsheetErrorKind::WrongPassword: return ErrorNumber::kPermissionDenied;
    case SpreadsheetErrorKind::UnsupportedFormat: return ErrorNumber::kAutomation;
    case SpreadsheetErrorKind::Damaged: return ErrorNumber::kAutomation;
    case SpreadsheetErrorKind::MissingSheet: return ErrorNumber::kSubscriptOutOfRange;
    case SpreadsheetErrorKind::TooLarge: return ErrorNumber::kOutOfMemory;
    case SpreadsheetErrorKind::Io: return ErrorNumber::kPathFileAccess;
    case SpreadsheetErrorKind::Locked: return ErrorNumber::kFileAlreadyOpen;
    case SpreadsheetErrorKind::Closed: return ErrorNumber::kObjectVariableNotSet;
    case SpreadsheetErrorKind::ChangedOnDisk: return ErrorNumber::kPathFileAccess;
    case SpreadsheetErrorKind::AlreadyExists: return ErrorNumber::kPathFileAccess;
    case SpreadsheetErrorKind::ReadOnly: return ErrorNumber::kPermissionDenied;
    case SpreadsheetErrorKind::NotAnswering: return ErrorNumber::kAutomation;
    case SpreadsheetErrorKind::NotFound: return ErrorNumber::kFileNotFound;
  }
  return ErrorNumber::kAutomation;
}

const char* reason_text(SpreadsheetErrorKind kind) {
  switch (kind) {
    case SpreadsheetErrorKind::WrongPassword: return "打开密码不正确";
    case SpreadsheetErrorKind::UnsupportedFormat: return "不支持的文件格式";
    case SpreadsheetErrorKind::Damaged: return "文件已损坏";
    case SpreadsheetErrorKind::MissingSheet: return "找不到工作表“sheet1”";
    case SpreadsheetErrorKind::TooLarge: return "文件太大";
    case SpreadsheetErrorKind::Io: return "读写文件失败";
    case SpreadsheetErrorKind::Locked: return "文件正被其他程序使用";
    case SpreadsheetErrorKind::Closed: return "工作簿没有打开";
    case SpreadsheetErrorKind::ChangedOnDisk: return "文件在打开之后已被其他程序改动";
    case SpreadsheetErrorKind::AlreadyExists: return "同名文件已经存在";
    case SpreadsheetErrorKind::ReadOnly: return "文件是只读的";
    case SpreadsheetErrorKind::NotAnswering: return "LibreOffice 没有响应";
    case SpreadsheetErrorKind::NotFound: return "找不到文件";
  }
  return "未知错误";
}

SpreadsheetError::SpreadsheetError(SpreadsheetErrorKind kind, const std::string& detail)
    : SpreadsheetError(kind, detail, reason_text(kind)) {}

SpreadsheetError::SpreadsheetError(SpreadsheetErrorKind kind, const std::string& detail, std::string reason)
    : base::Error(error_number_for(kind), detail), kind_(kind), reason_(std::move(reason)) {}

}  // namespace office
