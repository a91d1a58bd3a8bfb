// The application the suite uses: the embedded engine for everything it can
// read and save, the legacy engine (LibreOffice Calc) for binary workbooks,
// started only when such a file is opened.
#include "office/legacy_engine.h"
#include "office/spreadsheet.h"
#include "office/workbook_file.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xlsx_application.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office {
namespace {

class DefaultApplication : public Application {
 public:
  Workbook& workbooks_open(const std::string& filename, const std::string& password,
                           OpenMode mode = OpenMode::Edit) override {
    check_running();
    try {
      active_ = &embedded_.workbooks_open(filename, password, mode);
      return *active_;
    } catch (const SpreadsheetError& e) {
      if (e.kind() != SpreadsheetErrorKind::UnsupportedFormat || !is_legacy(filename)) throw;
      if (!legacy_) legacy_ = detail::create_legacy_engine();
      if (!legacy_) throw;
      legacy_->set_display_alerts(display_alerts_);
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
    embedded_.quit();
    if (legacy_) legacy_->quit();
    legacy_.reset();
  }
  ~DefaultApplication() override { quit(); }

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
  std::unique_ptr<Application> legacy_;
  Workbook* active_ = nullptr;
  bool display_alerts_ = true;
  bool quit_ = false;
};

}  // namespace

std::unique_ptr<Application> create_application() { return std::make_unique<DefaultApplication>(); }

}  // namespace office
