// The roll-call window's side of the roster workbook: opening, validating
// and reading it, marking the draw order, and saving it at the end of a
// round or clearing it when an unfinished round is left.
#include "common/conversions.h"
#include "office/settings.h"
#include "rollcall/frdraw.h"
#include "rollcall/roster_rules.h"
#include "runtime/skip.h"

namespace rollcall {

namespace {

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

std::string FRdraw::ReadCell(int row, int column) {
  // A cell that cannot be read (no workbook, no sheet) reads as empty.
  Text4.Text("");
  runtime::SkipFailingSteps skip;
  skip([&] { Text4.Text(sheet().cell_text(row, column)); });
  return Text4.Text();
}

bool FRdraw::LoadRoster() {
  runtime::SkipFailingSteps skip;
  skip([&] {
    if (!ExcelApp) ExcelApp = office::create_application();
  });
  skip([&] { RosterBook = &app().workbooks_open(RosterPath, office::roster_password()); });
  skip([&] { RosterSheet = &book().worksheets("sheet1"); });
  skip([&] { RosterClosed = 0; });
  skip([&] { app().set_display_alerts(false); });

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

void FRdraw::SaveRound() {
  save_notice_.clear();
  ResultElsewhere.clear();
  try {
    app().active_workbook().save();
  } catch (const office::SpreadsheetError& e) {
    // The roster stays as the other program left it; the round's draw
    // order goes into a new workbook beside it.
    if (e.kind() == office::SpreadsheetErrorKind::ChangedOnDisk) {
      SaveRoundElsewhere(RosterRefused::ChangedOnDisk);
    } else if (e.kind() == office::SpreadsheetErrorKind::Locked) {
      SaveRoundElsewhere(RosterRefused::InUse);
    } else {
      save_notice_ = not_saved_notice(RosterPath, office::reason_text(e.kind()));
    }
  } catch (const base::Error& e) {
    save_notice_ = not_saved_notice(RosterPath, e.description());
  }
}

void FRdraw::SaveRoundElsewhere(RosterRefused why) {
  const runtime::DateTime when = Now();
  for (int attempt = 1; attempt <= 99; ++attempt) {
    const std::string target = result_workbook_path(RosterPath, when, attempt);
    try {
      app().active_workbook().save_as(target);
      ResultElsewhere = target;
      save_notice_ = saved_elsewhere_notice(why, RosterPath, target);
      return;
    } catch (const office::SpreadsheetError& e) {
      // Another round of the same minute took this name: the next one.
      if (e.kind() == office::SpreadsheetErrorKind::AlreadyExists) continue;
      save_notice_ = not_saved_notice(RosterPath, office::reason_text(e.kind()));
      return;
    } catch (const base::Error& e) {
      save_notice_ = not_saved_notice(RosterPath, e.description());
      return;
    }
  }
  save_notice_ = not_saved_notice(RosterPath, office::reason_text(office::SpreadsheetErrorKind::AlreadyExists));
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
