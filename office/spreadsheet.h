#pragma once
// The spreadsheet application as the roll call drives it, one operation per
// member it uses: a new instance, Workbooks.Open with the open password,
// Worksheets(name), DisplayAlerts, Cells(row, column) read and written,
// ActiveWorkbook.Save and Quit.  Every failure is a SpreadsheetError (a
// base::Error), so a step sequence can skip it and go on.
//
// Rows and columns count from 1, as in the workbook's own addressing.  Text
// is UTF-8.  References returned stay valid until quit() or the end of the
// Application object; nothing else invalidates them.
//
// Sharing a workbook file with other programs (every engine behind
// create_application() keeps to this):
// - Opening for editing takes the lock of the workbook: a lock file
//   ".~lock.NAME#" beside it in the form the office suites write (so they
//   show the file as in use), held under an advisory lock (flock) of ours.
//   Another program of ours that opens the same file for editing waits for
//   the lock (up to kLockWaitMs, then Locked), so writers of one workbook
//   take turns.  The lock ends with quit() or the Application object;
//   the lock file is removed then.  Our own lock never stops our own save.
//   A lock file of ours whose holder has died (nobody holds its flock) is
//   stale and is taken over at once.
// - A lock file of another program (".~lock.NAME#" not of ours, "~$NAME")
//   does not stop the open: cells read as usual, save() fails with Locked
//   and save_as() still works.
// - save() writes only if the file on disk is still the one that was opened
//   (same content; a mere touch does not count as a change).  Otherwise it
//   fails with ChangedOnDisk and the file on disk is left as it is; the
//   edits are still in memory and save_as() can put them in a new file.
// - Every write is atomic: the new content goes into an unnamed temporary
//   file in the target folder and is linked in only when complete, so a
//   program killed mid-save leaves the old file (or, for an instant, one
//   ".chalkwise-*" name, which the next save in that folder removes).
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "office/spreadsheet_error.h"

namespace office {

// How long workbooks_open() waits for another program of ours that holds
// the workbook open for editing.
inline constexpr int kLockWaitMs = 5000;

// Workbooks.Open's ReadOnly argument.
enum class OpenMode {
  Edit,      // takes the lock; save() writes the file back
  ReadOnly,  // no lock, no lock file; save() fails (Io), save_as() works
};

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
  // file is replaced whole or not at all.  Locked when another program's
  // lock file is beside it; ChangedOnDisk when the file is no longer the
  // one that was opened (the file is then left as it is).
  virtual void save() = 0;
  // SaveCopyAs into a new file: the workbook as it is in memory (with its
  // edits), in the format copy_extension() names (the path must end in it;
  // UnsupportedFormat otherwise), protected with the same open password
  // when the opened file was protected.  Written atomically and never over
  // an existing file (AlreadyExists; nothing is written).  The workbook
  // stays bound to its own file: path(), the lock and later save() calls
  // are unchanged.
  virtual void save_as(const std::string& path) = 0;
  // The extension of the file save_as() writes: ".xlsx" (a package), or
  // ".xls" for a legacy binary workbook the embedded engine writes itself
  // (its copy then needs no office suite, and keeps every other record).
  virtual std::string copy_extension() const { return ".xlsx"; }
  virtual const std::string& path() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Workbooks.Open(Filename, , ReadOnly, , Password).  A protected workbook
  // needs the password; an unprotected one opens whatever password is
  // given.  The opened workbook becomes the active one.  Opening a file this
  // instance already has open returns that workbook (edits included).
  // Edit takes the workbook's lock first (see above).
  virtual Workbook& workbooks_open(const std::string& filename, const std::string& password,
                                   OpenMode mode = OpenMode::Edit) = 0;
  // DisplayAlerts.  No engine here ever asks the user anything; the flag is
  // kept so that the calls stay the same as the application's.
  virtual void set_display_alerts(bool on) = 0;
  virtual bool display_alerts() const = 0;
  // ActiveWorkbook: the workbook opened last.
  virtual Workbook& active_workbook() = 0;
  // A hint that workbooks_open(filename, password) is coming: an engine may
  // read and unlock the file meanwhile, on a thread of its own (a
  // protected workbook's key takes tens of milliseconds to derive).
  // Nothing is locked, written or reported; the open itself checks that
  // the file is still what was read, and does all the work when it is not.
  virtual void expect_open(const std::string& filename, const std::string& password) {}
  // Quit: closes every workbook without saving, releases their locks and
  // ends the instance.  Every later call fails with
  // SpreadsheetErrorKind::Closed.  Safe to call twice.
  virtual void quit() = 0;
};

// A new application instance on the suite's default engines: the embedded
// engine for .xlsx and .xls (BIFF8, saved and copied as .xls), LibreOffice
// Calc (when installed) for the binary workbooks the embedded engine does
// not read (BIFF5 and older, XOR obfuscation; every .xls with the setting
// xls_engine = libreoffice), and for a workbook at the first cell the
// embedded engine cannot answer for as the spreadsheet application would
// (a formula nobody has computed, a write over a shared formula's first
// cell): that workbook then moves to Calc with its edits and file, and is
// saved in the format it was.  Defined in the office_default library.
std::unique_ptr<Application> create_application();

}  // namespace office
