// The roll-call window's side of the roster workbook: opening, validating
// and reading it, marking the draw order, and saving it at the end of a
// round or clearing it when an unfinished round is left.
#include <algorithm>
#include <functional>
#include <vector>

#include "common/conversions.h"
#include "office/settings.h"
#include "platform/os/files.h"
#include "rollcall/frdraw.h"
#include "rollcall/roster_rules.h"
#include "runtime/skip.h"

namespace rollcall {

namespace {

// "正被 张老师 … 使用" out of a lock's reason ("文件正被 …").
std::string holder_part(const std::string& reason) {
  const std::string prefix = "文件";
  return reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
}

[[noreturn]] void not_set() { throw base::Error(base::ErrorNumber::kObjectVariableNotSet, "对象变量未设置"); }

}  // namespace

// A call on an empty reference fails like any automation call, so the step
// that makes it is skipped.
office::Application& FRdraw::app() {
  if (!ExcelApp) not_set();
  return *ExcelApp;
}
office::Workbook& FRdraw::book() {
  if (!RosterBook) not_set();
  return *RosterBook;
}
office::Worksheet& FRdraw::sheet() {
  if (!RosterSheet) not_set();
  return *RosterSheet;
}

void FRdraw::ExpectRoster() {
  // The engines, and a protected roster's key, are ready by the time the
  // teacher presses 动态播放: the key alone takes longer to derive than the
  // rest of the opening.  Nothing is opened, locked or shown before then.
  runtime::SkipFailingSteps skip;
  skip([&] {
    if (!ExcelApp) ExcelApp = office::create_application();
    ExcelApp->expect_open(RosterPath, office::roster_password());
  });
}

std::string FRdraw::ReadCell(int row, int column) {
  // A cell that cannot be read (no workbook, no sheet) reads as empty.
  Text4.Text("");
  runtime::SkipFailingSteps skip;
  skip([&] { Text4.Text(sheet().cell_text(row, column)); });
  return Text4.Text();
}

bool FRdraw::LoadRoster() {
  runtime::SkipFailingSteps skip;
  // A roster that cannot be opened is said to be so, with the reason: its
  // cells would only read as empty, and the notice of a wrong total would
  // send a teacher whose file is merely in use or missing to fix the total.
  std::string cannot_open;
  try {
    if (!ExcelApp) ExcelApp = office::create_application();
  } catch (const base::Error&) {
    cannot_open = cannot_open_notice(RosterUnopenable::NoEngine, RosterPath);
  }
  auto open_step = [&](const std::function<void()>& step) {
    if (!cannot_open.empty()) return;
    try {
      step();
    } catch (const office::SpreadsheetError& e) {
      cannot_open = CannotOpenNotice(e);
    } catch (const base::Error& e) {
      cannot_open = cannot_open_notice(RosterUnopenable::Unreadable, RosterPath, e.description());
    }
  };
  open_step([&] { RosterBook = &app().workbooks_open(RosterPath, office::roster_password()); });
  open_step([&] { RosterSheet = &book().worksheets("sheet1"); });
  skip([&] { RosterClosed = 0; });
  skip([&] { app().set_display_alerts(false); });
  if (!cannot_open.empty()) {
    CloseRoster();
    skip([&] { Hide(); });
    skip([&] { MsgBox(cannot_open, kNoticeButtons, kNoticeTitle); });
    skip([&] { Unload(); });
    return false;
  }

  const std::optional<std::int16_t> total = roster_count(ReadCell(2, 3));
  const std::optional<std::int16_t> draws = roster_count(ReadCell(3, 3));
  const std::string class_name = common::Trim(ReadCell(4, 3));
  if (!total || !draws || class_name.empty()) {
    CloseRoster();
    skip([&] { Hide(); });
    const std::string text = !total ? wrong_total_notice() : !draws ? wrong_draw_count_notice() : empty_class_notice();
    skip([&] { MsgBox(text, kNoticeButtons, kNoticeTitle); });
    skip([&] { Unload(); });
    return false;
  }
  TotalCount = *total;
  DrawCount = *draws;
  ClassName = class_name;
  skip([&] { Text3.Text(ClassName); });
  if (TotalCount > kRosterCapacity) TotalCount = kRosterCapacity;
  if (TotalCount < DrawCount) DrawCount = TotalCount;

  for (int i = 1; i <= TotalCount; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    StudentNo[at] = ReadCell(i + 5, 1);
    StudentName[at] = ReadCell(i + 5, 2);
    skip([&] { sheet().set_cell(i + 5, 3, office::CellValue::text("")); });
    Undrawn[at] = 1;
  }
  DrawSeq = 0;
  skip([&] { DoEvents(); });
  return true;
}

void FRdraw::MarkDraw() { sheet().set_cell(Pick + 5, 3, office::CellValue::number(DrawSeq)); }

void FRdraw::EndOfRound() {
  SaveRound();
  CloseRoster();
}

void FRdraw::LeaveRoster() {
  runtime::SkipFailingSteps skip;
  for (int i = 1; i <= TotalCount; ++i) skip([&] { sheet().set_cell(i + 5, 3, office::CellValue::text("")); });
  DrawSeq = 0;
  // Changed on disk or held by another program: their version stays; an
  // unfinished round has no draw order worth keeping elsewhere.
  skip([&] { app().active_workbook().save(); });
  CloseRoster();
}

std::string FRdraw::CannotOpenNotice(const office::SpreadsheetError& e) const {
  using Kind = office::SpreadsheetErrorKind;
  switch (e.kind()) {
    case Kind::NotFound: return cannot_open_notice(RosterUnopenable::NotFound, RosterPath);
    case Kind::WrongPassword: return cannot_open_notice(RosterUnopenable::WrongPassword, RosterPath);
    case Kind::Locked: return cannot_open_notice(RosterUnopenable::InUse, RosterPath, holder_part(e.reason()));
    case Kind::Damaged: return cannot_open_notice(RosterUnopenable::Damaged, RosterPath);
    case Kind::UnsupportedFormat: return cannot_open_notice(RosterUnopenable::Unsupported, RosterPath);
    case Kind::MissingSheet: return cannot_open_notice(RosterUnopenable::NoSheet, RosterPath);
    case Kind::TooLarge: return cannot_open_notice(RosterUnopenable::TooLarge, RosterPath);
    case Kind::NotAnswering: return cannot_open_notice(RosterUnopenable::OfficeFailed, RosterPath);
    default: return cannot_open_notice(RosterUnopenable::Unreadable, RosterPath, e.reason());
  }
}

void FRdraw::SaveRound() {
  save_notice_.clear();
  ResultElsewhere.clear();
  RosterRefused why = RosterRefused::CannotWrite;
  std::string detail;
  try {
    app().active_workbook().save();
    return;
  } catch (const office::SpreadsheetError& e) {
    // The roster stays as it is; the round's draw order goes into a new
    // workbook, beside it when its folder takes one.
    using Kind = office::SpreadsheetErrorKind;
    switch (e.kind()) {
      case Kind::ChangedOnDisk: why = RosterRefused::ChangedOnDisk; break;
      case Kind::Locked:
        why = RosterRefused::InUse;
        detail = holder_part(e.reason());
        break;
      case Kind::ReadOnly: why = RosterRefused::ReadOnly; break;
      case Kind::UnsupportedFormat: why = RosterRefused::CannotWriteBack; break;
      default: detail = e.reason(); break;  // a full disk, a folder we may not write, ...
    }
  } catch (const base::Error& e) {
    save_notice_ = not_saved_notice(RosterPath, e.description());
    return;
  }
  SaveRoundElsewhere(why, detail);
}

void FRdraw::SaveRoundElsewhere(RosterRefused why, const std::string& detail) {
  const runtime::DateTime when = Now();
  office::Workbook* workbook = nullptr;
  try {
    workbook = &app().active_workbook();
  } catch (const base::Error& e) {
    save_notice_ = not_saved_notice(RosterPath, e.description());
    return;
  }
  // In the roster's own format where the engine writes it (a legacy .xls
  // is copied as .xls, without an office suite), else as .xlsx.
  const std::string extension = workbook->copy_extension();
  // Beside the roster, else on the desktop, else in the home folder.
  std::vector<std::string> folders = {""};
  const std::string roster_folder = RosterPath.substr(0, RosterPath.find_last_of('/') + 1);
  for (const std::string& f : {DesktopDir, platform::os::home_folder()}) {
    if (f.empty()) continue;
    const std::string with_slash = f.back() == '/' ? f : f + "/";
    if (with_slash == roster_folder) continue;
    if (std::find(folders.begin(), folders.end(), with_slash) == folders.end()) folders.push_back(with_slash);
  }
  std::vector<std::string> reasons;
  auto note = [&](const std::string& reason) {
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
  };
  bool office_gone = false;
  for (const std::string& folder : folders) {
    if (office_gone) break;
    bool next_folder = false;
    for (int attempt = 1; attempt <= 99 && !next_folder && !office_gone; ++attempt) {
      const std::string target = result_workbook_path(RosterPath, when, attempt, folder, extension);
      try {
        workbook->save_as(target);
        ResultElsewhere = target;
        save_notice_ = saved_elsewhere_notice(why, RosterPath, target, detail);
        return;
      } catch (const office::SpreadsheetError& e) {
        // Another round of the same minute took this name: the next one.
        if (e.kind() == office::SpreadsheetErrorKind::AlreadyExists) {
          if (attempt == 99) note(e.reason());
          continue;
        }
        note(e.reason());
        // The office that holds the round is gone: nowhere else can help.
        office_gone = e.kind() == office::SpreadsheetErrorKind::NotAnswering;
        next_folder = true;
      } catch (const base::Error& e) {
        note(e.description());
        next_folder = true;
      }
    }
  }
  std::string all;
  for (const std::string& r : reasons) all += (all.empty() ? "" : "；") + r;
  save_notice_ = not_saved_notice(RosterPath, all);
}

void FRdraw::CloseRoster() {
  runtime::SkipFailingSteps skip;
  skip([&] { app().quit(); });
  RosterSheet = nullptr;
  RosterBook = nullptr;
  ExcelApp.reset();
  RosterClosed = 1;
}

}  // namespace rollcall
