#include "annotate/screen_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "annotate/png_file.h"

namespace annotate {

namespace fs = std::filesystem;

namespace {

fs::path path_of(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8_of(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string reason_of(std::error_code ec, const std::string& folder) {
  if (ec == std::errc::no_such_file_or_directory) return "找不到文件夹“" + folder + "”";
  if (ec == std::errc::not_a_directory) return "“" + folder + "”不是文件夹";
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
    return "没有在“" + folder + "”中写入文件的权限";
  if (ec == std::errc::read_only_file_system) return "“" + folder + "”所在的磁盘是只读的";
  if (ec == std::errc::no_space_on_device) return "磁盘空间不足";
  if (ec == std::errc::file_too_large) return "超过了文件大小的限制";
  if (ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system)
    return "打开的文件太多";
  return "写入文件时出错（错误代码 " + std::to_string(ec.value()) + "）";
}

std::error_code errno_code(int err) { return std::error_code(err ? err : EIO, std::generic_category()); }

void write_file(const fs::path& path, const std::string& bytes, const std::string& folder) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw SaveRefused(reason_of(errno_code(errno), folder));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  const int err = errno;
  const bool written = static_cast<bool>(out);
  out.close();
  if (!written || out.fail()) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw SaveRefused(reason_of(errno_code(written ? errno : err), folder));
  }
}

}  // namespace

std::string screen_picture_name(const runtime::DateTime& when, int attempt) {
  std::string name = "屏幕批注 " + runtime::Format(when, "yyyy-mm-dd hh时nn分ss秒");
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  return name + ".png";
}

std::string save_screen_picture(const platform::ScreenPixels& picture, const std::string& folder,
                                const runtime::DateTime& when) {
  const std::string bytes = png_bytes(picture);
  const fs::path dir = path_of(folder);
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) throw SaveRefused(reason_of(std::make_error_code(std::errc::no_such_file_or_directory), folder));
  if (!fs::is_directory(status)) throw SaveRefused(reason_of(std::make_error_code(std::errc::not_a_directory), folder));
  // Hidden beside its final place, so naming it is a link, not a copy.
  const fs::path temp = dir / path_of("." + screen_picture_name(when, 1) + ".part");
  write_file(temp, bytes, folder);
  std::error_code ignored;
  for (int attempt = 1; attempt <= 99; ++attempt) {
    const fs::path target = dir / path_of(screen_picture_name(when, attempt));
    if (fs::exists(fs::symlink_status(target, ignored))) continue;
    // A link fails where the name is taken, however late it was taken.
    fs::create_hard_link(temp, target, ec);
    if (ec == std::errc::file_exists) continue;
    if (ec) {
      // A file system without hard links: the temporary file is renamed.
      ec.clear();
      fs::rename(temp, target, ec);
    }
    if (ec) break;
    fs::remove(temp, ignored);
    return utf8_of(target);
  }
  fs::remove(temp, ignored);
  if (ec) throw SaveRefused(reason_of(ec, folder));
  throw SaveRefused("“" + folder + "”中同一时刻的截图太多");
}

std::string saved_notice(const std::string& path) { return "   屏幕画面已连同所画图形保存为“" + path + "”。     "; }

std::string not_saved_notice(const std::string& reason) {
  return "   对不起，屏幕画面未能保存（" + reason + "），所画图形保持原样。     ";
}

}  // namespace annotate
