#include "rollcall/roster_rules.h"

#include <cmath>

#include "common/conversions.h"

namespace rollcall {
namespace {

constexpr const char* kSeeDemo = "请参照本软件安装文件夹下的DEMO.XLS文件格式编辑“抽签名单”再试！";

std::string framed(const std::string& text) { return "\r      " + text + "\r\n"; }

}  // namespace

std::string wrong_total_notice() { return framed(std::string("对不起，抽签“总人数”填写不正确。") + kSeeDemo); }
std::string wrong_draw_count_notice() {
  return framed(std::string("对不起，“参加抽签人数”填写不正确。") + kSeeDemo);
}
std::string empty_class_notice() { return framed(std::string("对不起，“班级名称”不能为空。") + kSeeDemo); }
std::string round_over_notice() { return "\r          本轮随机点名结束！！！        \r\n"; }

std::optional<std::int16_t> roster_count(const std::string& cell_text) {
  const double v = common::Val(cell_text);
  if (v == 0 || v > 300) return std::nullopt;
  const double rounded = common::round_half_even(v);
  if (!(rounded >= 1)) return std::nullopt;
  return common::CInt(rounded);
}

std::int16_t random_index(std::int16_t total, float r) {
  const float k = std::floor(static_cast<float>(total) * r + 1.0f);
  return static_cast<std::int16_t>(k);
}

std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string result_workbook_path(const std::string& roster_path, const runtime::DateTime& when, int attempt,
                                 const std::string& folder, const std::string& extension) {
  const auto slash = roster_path.find_last_of('/');
  std::string where = folder.empty() ? (slash == std::string::npos ? std::string() : roster_path.substr(0, slash + 1))
                                     : (folder.back() == '/' ? folder : folder + "/");
  std::string name = file_name_of(roster_path);
  // A leading dot names a hidden file, not an extension.
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  std::string out = where + name + "（点名结果 " + runtime::Format(when, "yyyy-mm-dd hh时nn分") + "）";
  if (attempt > 1) out += " (" + std::to_string(attempt) + ")";
  return out + extension;
}

std::string saved_elsewhere_notice(RosterRefused why, const std::string& roster_path, const std::string& new_path,
                                   const std::string& detail) {
  const std::string roster = "抽签名单“" + file_name_of(roster_path) + "”";
  std::string reason;
  switch (why) {
    case RosterRefused::ChangedOnDisk: reason = roster + "在点名期间已被其他程序修改，为保留这些修改，"; break;
    case RosterRefused::InUse: reason = roster + (detail.empty() ? "正被其他程序使用" : detail) + "，"; break;
    case RosterRefused::ReadOnly: reason = roster + "是只读文件，"; break;
    case RosterRefused::CannotWriteBack: reason = roster + "是旧格式的工作簿，只能读取、不能写回，"; break;
    case RosterRefused::CannotWrite: reason = roster + "无法写入（" + detail + "），"; break;
  }
  return framed(reason + "本轮点名结果已另存为“" + new_path + "”。");
}

std::string not_saved_notice(const std::string& roster_path, const std::string& reason) {
  return framed("对不起，本轮点名结果未能保存（" + reason + "），抽签名单“" + file_name_of(roster_path) + "”保持原样。");
}

std::string cannot_open_notice(RosterUnopenable why, const std::string& roster_path, const std::string& detail) {
  const std::string roster = "抽签名单“" + file_name_of(roster_path) + "”";
  switch (why) {
    case RosterUnopenable::NotFound:
      return framed("对不起，找不到文件“" + roster_path + "”。请确认抽签名单仍在原处后再试！");
    case RosterUnopenable::WrongPassword:
      return framed("对不起，" + roster + "的打开密码不正确。请确认名单的打开密码与本软件设置的密码一致后再试！");
    case RosterUnopenable::InUse:
      return framed("对不起，" + roster + (detail.empty() ? "正被其他程序使用" : detail) + "，暂时不能点名。请稍后再试！");
    case RosterUnopenable::Damaged:
      return framed("对不起，" + roster + "文件已损坏，无法打开。" + kSeeDemo);
    case RosterUnopenable::Unsupported:
      return framed("对不起，" + roster + "是不支持的文件格式。请将它另存为 .xlsx 或 .xls 格式后再试！");
    case RosterUnopenable::NoSheet:
      return framed("对不起，" + roster + "中找不到名为“sheet1”的工作表。" + kSeeDemo);
    case RosterUnopenable::TooLarge:
      return framed("对不起，" + roster + "文件太大，无法打开。" + kSeeDemo);
    case RosterUnopenable::Unreadable:
      return framed("对不起，" + roster + "无法读取（" + detail + "）。请检查后再试！");
    case RosterUnopenable::OfficeFailed:
      return framed("对不起，打开" + roster + "所需的 LibreOffice 没有响应。请稍后再试！");
    case RosterUnopenable::NoEngine:
      return framed("对不起，本软件读取抽签名单的组件无法载入，" + roster + "无法打开。请重新安装本软件后再试！");
  }
  return framed("对不起，" + roster + "无法打开。");
}

}  // namespace rollcall
