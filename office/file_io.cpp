#include "office/file_io.h"

#include "office/spreadsheet_error.h"

namespace office {

std::string failure_reason(const platform::os::Failure& failure) {
  using platform::os::FailureKind;
  switch (failure.kind) {
    case FailureKind::NotFound: return "找不到文件";
    case FailureKind::Denied: return "没有访问权限";
    case FailureKind::ReadOnlyPlace: return "所在位置是只读的";
    case FailureKind::NoSpace: return "磁盘空间不足";
    case FailureKind::TooLarge: return "超过了文件大小限制";
    case FailureKind::IsFolder: return "这是一个文件夹";
    case FailureKind::TooManyOpen: return "打开的文件太多";
    case FailureKind::Loop: return "符号链接绕成了圈";
    case FailureKind::NameTooLong: return "路径太长";
    case FailureKind::NotAFolder: return "路径中的一段不是文件夹";
    case FailureKind::DeviceError: return "读写设备出错";
    case FailureKind::OutOfMemory: return "内存不足";
    case FailureKind::Busy: return "文件正被占用";
    case FailureKind::Exists: return "同名文件已经存在";
    case FailureKind::Other: break;
  }
  return "系统错误 " + std::to_string(failure.code);
}

void io_error(const std::string& what, const platform::os::Failure& failure) {
  const std::string why = failure_reason(failure);
  throw SpreadsheetError(SpreadsheetErrorKind::Io, what + "：" + why, why);
}

}  // namespace office
