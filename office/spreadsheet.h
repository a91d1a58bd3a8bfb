#pragma once
// The spreadsheet application as the roll call drives it, one operation per
// member it uses: a new instance, Workbooks.Open with the open password,
// Worksheets(name), DisplayAlerts, Cells(row, column) read and written,
// ActiveWorkbook.Save and Quit.  Every failure is a SpreadsheetError (a
// runtime::Error), so a step sequence can skip it and go on.
//
// Rows and columns count from 1, as in the workbook's own addressing.  Text
// is UTF-8.  References returned stay valid until quit() or the end of the
// Application object; nothing else invalidates them.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "office/spreadsheet_error.h"

namespace office {

// What is written into a cell: a number, or text.  Empty text clears the cell
// (its formatting stays).
class CellValue {
 public:
  static CellValue number(double value) { return CellValue(value); }
  static CellValue text(std::string utf8) { return CellValue(std::move(utf8)); }

  bool is_number() const { return std::holds_alternative<double>(value_); }
  double as_number() const { return std::get<double>(value_); }
  const std::string& as_text() const { return std::get<std::string>(value_); }
  bool clears() const { return !is_number() && as_text().empty(); }

 private:
  explicit CellValue(double v) : value_(v) {}
  explicit CellValue(std::string s) : value_(std::move(s)) {}
  std::variant<double, std::string> value_;
};

class Worksheet {
 public:
  virtual ~Worksheet() = default;
  // Cells(row, column) read: the value converted to text, the way the
  // original runtime converts it (numbers with up to 15 significant digits,
  // booleans TRUE/FALSE, error values such as #N/A, formulas by their last
  // computed value).  An empty cell reads "".
  virtual std::string cell_text(int row, int column) = 0;
  // Cells(row, column) = value.  Changes stay in memory until save().
  virtual void set_cell(int row, int column, const CellValue& value) = 0;
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  // Worksheets(name): the sheet whose name matches without regard to case.
  virtual Worksheet& worksheets(std::string_view name) = 0;
  // Save: writes the workbook back to the file it was opened from, in its
  // own format and, if it was protected, with the same open password.  The
  // file is replaced whole or not at all.
  virtual void save() = 0;
  virtual const std::string& path() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Workbooks.Open(Filename, , , , Password).  A protected workbook needs the
  // password; an unprotected one opens whatever password is given.  The
  // opened workbook becomes the active one.
  virtual Workbook& workbooks_open(const std::string& filename, const std::string& password) = 0;
  // DisplayAlerts.  No engine here ever asks the user anything; the flag is
  // kept so that the calls stay the same as the application's.
  virtual void set_display_alerts(bool on) = 0;
  virtual bool display_alerts() const = 0;
  // ActiveWorkbook: the workbook opened last.
  virtual Workbook& active_workbook() = 0;
  // Quit: closes every workbook without saving and ends the instance.  Every
  // later call fails with SpreadsheetErrorKind::Closed.  Safe to call twice.
  virtual void quit() = 0;
};

// A new application instance on the suite's default engines: the embedded
// engine for .xlsx, LibreOffice Calc (when installed) for what the embedded
// engine cannot save.  Defined in the office_default library.
std::unique_ptr<Application> create_application();

}  // namespace office
