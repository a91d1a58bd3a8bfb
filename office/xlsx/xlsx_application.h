#pragma once
// The embedded engine as an application instance.
#include <memory>
#include <vector>

#include "office/spreadsheet.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office::xlsx {

class XlsxApplication : public Application {
 public:
  Workbook& workbooks_open(const std::string& filename, const std::string& password,
                           OpenMode mode = OpenMode::Edit) override;
  void set_display_alerts(bool on) override;
  bool display_alerts() const override;
  Workbook& active_workbook() override;
  void quit() override;

  // workbooks_open with the engine's own type; ahead: the file unlocked
  // ahead of time (used only when it is still what was unlocked).
  XlsxWorkbook& open(const std::string& filename, const std::string& password, OpenMode mode,
                     const Unlocked* ahead = nullptr);
  // Closes one workbook without saving (after another engine took it over).
  void close(XlsxWorkbook& book);

 private:
  void check_running() const;
  bool quit_ = false;
  bool display_alerts_ = true;
  std::vector<std::unique_ptr<XlsxWorkbook>> books_;
};

}  // namespace office::xlsx
