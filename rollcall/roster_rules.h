#pragma once
// The roll call's rules that need no window: reading the counts of the
// roster, the random index, the result workbook's name, and the texts the
// roll call shows.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/datetime.h"
#include "runtime/form.h"

namespace rollcall {

// Every notice of the roll call: OK only, system-modal.
inline constexpr int kNoticeButtons = runtime::kMsgOkOnly | runtime::kMsgSystemModal;
inline constexpr const char* kNoticeTitle = "随机点名程序提示：";

inline constexpr const char* kDialogFilter = "ExcelFile(*.xls;*.xlsx)|*.xls;*.xlsx";
inline constexpr const char* kNoRosterText = "         请先选取抽签名单（需按指定格式）！    ";
inline constexpr const char* kNoRosterTitle = "提示：没有选择抽签名单！     ";

// The three validation messages and the end of a round, exactly as shown
// (CR, the text with its blanks, CR LF).
std::string wrong_total_notice();
std::string wrong_draw_count_notice();
std::string empty_class_notice();
std::string round_over_notice();

// The count in C2 or C3, read from the cell's text by the leading-number
// rule and rounded to a 16-bit integer (halves to even); nothing when the
// value is wrong: 0, above 300, or below 1 once rounded (a negative total,
// or 0.4, leaves nobody to draw).
std::optional<std::int16_t> roster_count(const std::string& cell_text);

// k = Int(total x r + 1) in single precision: 1 .. total for 0 <= r < 1.
std::int16_t random_index(std::int16_t total, float r);

// The new workbook that takes a round's draw order when the roster cannot:
// "<name>（点名结果 2026-12-24 10时05分）.xlsx" in `folder` (the roster's own
// folder when empty), with " (2)", " (3)" ... before the extension for the
// second and later try.  `extension`: the format the copy is written in
// (".xls" for a legacy roster the engine writes itself).
std::string result_workbook_path(const std::string& roster_path, const runtime::DateTime& when, int attempt,
                                 const std::string& folder = "", const std::string& extension = ".xlsx");

// Why the roster could not take the draw order, for the notice below;
// `detail` completes InUse (who holds it: "正被 张老师（PC-3）自 … 起使用")
// and CannotWrite (the reason in plain words: "磁盘空间不足").
enum class RosterRefused { ChangedOnDisk, InUse, ReadOnly, CannotWriteBack, CannotWrite };
std::string saved_elsewhere_notice(RosterRefused why, const std::string& roster_path, const std::string& new_path,
                                   const std::string& detail = "");
// The round's draw order could not be saved anywhere; the roster is as it
// was.  `reason`: why, in plain words.
std::string not_saved_notice(const std::string& roster_path, const std::string& reason);

// Why a roster could not be opened at all, for the notice below; `detail`
// completes InUse (who holds it) and Unreadable (the reason in plain words).
enum class RosterUnopenable {
  NotFound, WrongPassword, InUse, Damaged, Unsupported, NoSheet, TooLarge, Unreadable, OfficeFailed,
  NoEngine,  // the program's own engines could not be loaded
};
std::string cannot_open_notice(RosterUnopenable why, const std::string& roster_path, const std::string& detail = "");

// The file name of a path (after the last '/').
std::string file_name_of(const std::string& path);

}  // namespace rollcall
