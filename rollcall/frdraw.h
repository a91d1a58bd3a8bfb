#pragma once
// The random roll-call window.  The teacher chooses a roster workbook
// (学生名单), starts the animation that flashes random students (动态播放),
// stops it on one student who has not been drawn yet (随机点名), and leaves
// (退出点名).  The draw order goes into column C of the roster, which is
// saved once when the round ends; leaving an unfinished round clears it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/toolbar_link.h"
#include "office/spreadsheet.h"
#include "rollcall/roster_rules.h"
#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace rollcall {

// What the common open dialog holds between uses.
struct OpenDialogState {
  std::string FileName;
  std::string Filter;
  std::string InitDir;
};

inline constexpr int kRosterCapacity = 300;

class FRdraw : public runtime::Form {
 public:
  FRdraw(runtime::Session& session, common::ToolbarLink& toolbar);
  ~FRdraw() override;

  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;

  // ---- controls, in design order
  runtime::Frame Frame1{*this, "Frame1"};
  runtime::Label Label1{*this, "Label1"};
  runtime::Label Label2{*this, "Label2"};
  runtime::Label Label3{*this, "Label3"};
  runtime::TextBox Text1{*this, "Text1"};
  runtime::TextBox Text2{*this, "Text2"};
  runtime::TextBox Text3{*this, "Text3"};
  runtime::CommandButton Command7{*this, "Command7"};
  runtime::CommandButton Command3{*this, "Command3"};
  runtime::CommandButton Command4{*this, "Command4"};
  runtime::CommandButton Command1{*this, "Command1"};
  runtime::TextBox Text4{*this, "Text4"};
  OpenDialogState CommonDialog1;
  runtime::Timer Timer1{*this, "Timer1"};

  // ---- window state
  std::string RosterPath;
  std::string DesktopDir;
  std::int16_t PlayCount = 0;
  std::int16_t RosterClosed = 1;
  std::int16_t TickCount = 0;
  std::int16_t DrawnCount = 0;
  // The spreadsheet instance, the opened roster and its sheet "sheet1";
  // empty when not in use.  The book and sheet belong to the instance.
  std::unique_ptr<office::Application> ExcelApp;
  office::Workbook* RosterBook = nullptr;
  office::Worksheet* RosterSheet = nullptr;

  // ---- the roster table
  std::int16_t TotalCount = 0;
  std::int16_t DrawCount = 0;
  std::string ClassName;
  std::array<std::string, kRosterCapacity> StudentNo;
  std::array<std::string, kRosterCapacity> StudentName;
  std::array<std::int16_t, kRosterCapacity> Undrawn{};
  std::int16_t DrawSeq = 0;
  std::int16_t Pick = 0;
  std::int16_t AnyLeft = 0;

  // Where the last round's draw order went when the roster itself could not
  // take it (changed on disk, held by another program, read-only, a format
  // that cannot be written back, no room or no right to write there): a new
  // workbook beside it, else on the desktop, else in the home folder; empty
  // when it went into the roster or nowhere.
  std::string ResultElsewhere;

  // ---- event procedures
  void Command7_Click();  // 学生名单
  void Command3_Click();  // 动态播放
  void Command4_Click();  // 随机点名
  void Command1_Click();  // 退出点名
  void Timer1_Timer();

 private:
  void design();
  // The roster workbook (frdraw_roster.cpp).
  // Opens, validates and reads the roster; false when a wrong value ended
  // the roll call (the window is then unloaded).
  bool LoadRoster();
  // After the roster is chosen: the engines started and the file looked at
  // ahead of 动态播放.
  void ExpectRoster();
  std::string ReadCell(int row, int column);
  void MarkDraw();
  void EndOfRound();
  void LeaveRoster();
  void SaveRound();
  void SaveRoundElsewhere(RosterRefused why, const std::string& detail);
  std::string CannotOpenNotice(const office::SpreadsheetError& e) const;
  void CloseRoster();
  office::Application& app();
  office::Workbook& book();
  office::Worksheet& sheet();
  // One random student index, 1 .. TotalCount.
  std::int16_t RandomIndex();

  common::ToolbarLink& toolbar_;
  bool seeded_ = false;
  // What the teacher is told after the end of a round when its draw order
  // did not go into the roster; empty when it did.
  std::string save_notice_;
};

}  // namespace rollcall
