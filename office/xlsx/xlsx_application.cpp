#include "office/xlsx/xlsx_application.h"

#include <algorithm>

#include "office/xlsx/limits.h"

namespace office::xlsx {

void XlsxApplication::check_running() const {
  if (quit_) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "电子表格程序已经退出");
}

Workbook& XlsxApplication::workbooks_open(const std::string& filename, const std::string& password,
                                          OpenMode mode) {
  return open(filename, password, mode);
}

void XlsxApplication::close(XlsxWorkbook& book) {
  std::erase_if(books_, [&](const std::unique_ptr<XlsxWorkbook>& b) { return b.get() == &book; });
}

XlsxWorkbook& XlsxApplication::open(const std::string& filename, const std::string& password, OpenMode mode,
                                    const Unlocked* ahead) {
  check_running();
  std::string path = resolve_workbook_path(filename);
  for (auto it = books_.begin(); it != books_.end(); ++it) {
    if ((*it)->path() != path) continue;
    // Already open here: that workbook becomes the active one again.
    std::rotate(it, it + 1, books_.end());
    return *books_.back();
  }
  books_.push_back(
      XlsxWorkbook::open(WorkbookFile(path, mode, WorkbookFile::Locking::Take, kMaxFileBytes), password, ahead));
  return *books_.back();
}

void XlsxApplication::set_display_alerts(bool on) {
  check_running();
  display_alerts_ = on;
}

bool XlsxApplication::display_alerts() const {
  check_running();
  return display_alerts_;
}

Workbook& XlsxApplication::active_workbook() {
  check_running();
  if (books_.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "没有打开的工作簿");
  return *books_.back();
}

void XlsxApplication::quit() {
  books_.clear();
  quit_ = true;
}

}  // namespace office::xlsx
