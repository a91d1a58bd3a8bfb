// The application the suite uses: the embedded engine for everything it can
// read and save, the legacy engine (LibreOffice Calc) for binary workbooks,
// started only when such a file is opened, and for package workbooks the
// embedded engine cannot answer for as the spreadsheet application would:
// those are handed over at the first cell that needs it, with the edits made
// so far.
#include <deque>
#include <optional>

#include "office/legacy_engine.h"
#include "office/spreadsheet.h"
#include "office/workbook_file.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xlsx_application.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office {
namespace {

class DefaultApplication;

// A package workbook that starts in the embedded engine and may move to
// the legacy engine.  References to it and its sheets stay valid either way.
class SwitchingWorkbook : public Workbook {
 public:
  SwitchingWorkbook(DefaultApplication& app, xlsx::XlsxWorkbook& embedded, std::string password)
      : app_(app), embedded_(&embedded), password_(std::move(password)), path_(embedded.path()) {}

  Worksheet& worksheets(std::string_view name) override;
  void save() override { current().save(); }
  void save_as(const std::string& path) override { current().save_as(path); }
  const std::string& path() const override { return path_; }

 private:
  class Sheet : public Worksheet {
   public:
    Sheet(SwitchingWorkbook& book, std::string name, Worksheet& embedded)
        : book_(book), name_(std::move(name)), current_(&embedded) {}
    std::string cell_text(int row, int column) override {
      book_.hand_over_if(name_, row, column, false);
      return current_->cell_text(row, column);
    }
    void set_cell(int row, int column, const CellValue& value) override {
      book_.hand_over_if(name_, row, column, true);
      current_->set_cell(row, column, value);
      if (book_.embedded_) edits_.push_back({row, column, value});
    }

   private:
    friend class SwitchingWorkbook;
    struct Edit {
      int row, column;
      CellValue value;
    };
    SwitchingWorkbook& book_;
    std::string name_;
    Worksheet* current_;
    std::vector<Edit> edits_;  // made in the embedded engine, for a hand-over
  };

  Workbook& current() {
    if (embedded_) return *embedded_;
    return *legacy_;
  }
  void hand_over_if(const std::string& sheet, int row, int column, bool for_write);

  DefaultApplication& app_;
  xlsx::XlsxWorkbook* embedded_;  // null once handed over
  Workbook* legacy_ = nullptr;
  std::string password_;
  std::string path_;
  std::deque<Sheet> sheets_;
  std::optional<SpreadsheetError> handover_failed_;
};

class DefaultApplication : public Application {
 public:
  Workbook& workbooks_open(const std::string& filename, const std::string& password,
                           OpenMode mode = OpenMode::Edit) override {
    check_running();
    std::string path = resolve_workbook_path(filename);
    for (auto& s : switching_) {
      if (s->path() == path) return *(active_ = s.get());
    }
    try {
      xlsx::XlsxWorkbook& book = embedded_.open(path, password, mode);
      switching_.push_back(std::make_unique<SwitchingWorkbook>(*this, book, password));
      return *(active_ = switching_.back().get());
    } catch (const SpreadsheetError& e) {
      if (e.kind() != SpreadsheetErrorKind::UnsupportedFormat || !is_legacy(filename)) throw;
      if (!legacy()) throw;
      active_ = &legacy_->workbooks_open(filename, password, mode);
      return *active_;
    }
  }
  void set_display_alerts(bool on) override {
    check_running();
    display_alerts_ = on;
    embedded_.set_display_alerts(on);
    if (legacy_) legacy_->set_display_alerts(on);
  }
  bool display_alerts() const override {
    check_running();
    return display_alerts_;
  }
  Workbook& active_workbook() override {
    check_running();
    if (!active_) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "没有打开的工作簿");
    return *active_;
  }
  void quit() override {
    if (quit_) return;
    quit_ = true;
    active_ = nullptr;
    switching_.clear();
    embedded_.quit();
    if (legacy_) legacy_->quit();
    legacy_.reset();
  }
  ~DefaultApplication() override { quit(); }

  xlsx::XlsxApplication& embedded() { return embedded_; }
  // The legacy engine, started on first use; null when this build has none.
  detail::LegacyEngine* legacy() {
    if (!legacy_) {
      legacy_ = detail::create_legacy_engine();
      if (legacy_) legacy_->set_display_alerts(display_alerts_);
    }
    return legacy_.get();
  }

 private:
  static bool is_legacy(const std::string& filename) {
    try {
      std::string bytes = read_workbook_file(resolve_workbook_path(filename), xlsx::kMaxFileBytes);
      return xlsx::detect_file_kind(bytes) == xlsx::FileKind::LegacyBinary;
    } catch (const SpreadsheetError&) {
      return false;
    }
  }
  void check_running() const {
    if (quit_) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "电子表格程序已经退出");
  }

  xlsx::XlsxApplication embedded_;
  std::unique_ptr<detail::LegacyEngine> legacy_;
  std::vector<std::unique_ptr<SwitchingWorkbook>> switching_;
  Workbook* active_ = nullptr;
  bool display_alerts_ = true;
  bool quit_ = false;
};

Worksheet& SwitchingWorkbook::worksheets(std::string_view name) {
  Worksheet& now = current().worksheets(name);
  for (Sheet& s : sheets_) {
    if (s.current_ == &now) return s;
  }
  sheets_.emplace_back(*this, std::string(name), now);
  return sheets_.back();
}

// The embedded engine reads a formula nobody has computed as empty and
// refuses to write over a shared formula's first cell; the spreadsheet
// application computes the one and rewrites the other.  The legacy engine
// does both, so the workbook moves there.
void SwitchingWorkbook::hand_over_if(const std::string& sheet, int row, int column, bool for_write) {
  if (!embedded_) return;
  if (embedded_->difficulty(sheet, row, column, for_write) == xlsx::CellDifficulty::None) return;
  if (handover_failed_) throw *handover_failed_;
  detail::LegacyEngine* legacy = app_.legacy();
  WorkbookFile* file = embedded_->file();
  if (!legacy || !file) return;  // nothing better to offer: the embedded answer stands
  try {
    legacy_ = &legacy->take_over(*file, password_, embedded_->is_protected(), embedded_->sheet_names());
  } catch (const SpreadsheetError& e) {
    handover_failed_ = e;
    throw;
  }
  app_.embedded().close(*embedded_);
  embedded_ = nullptr;
  for (Sheet& s : sheets_) {
    s.current_ = &legacy_->worksheets(s.name_);
    for (const auto& e : s.edits_) s.current_->set_cell(e.row, e.column, e.value);
    s.edits_.clear();
  }
}

}  // namespace

std::unique_ptr<Application> create_application() { return std::make_unique<DefaultApplication>(); }

}  // namespace office
