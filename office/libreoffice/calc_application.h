#pragma once
// The spreadsheet application over LibreOffice Calc.  The office instance
// starts on the first Workbooks.Open and ends at quit() (or destruction).
// It is a fresh headless office with a private profile, copied from a
// per-user profile template when there is one (see ProfileTemplate); the
// first instance that opens a workbook without it leaves its profile as
// the template when it ends.
#include <memory>
#include <string>

#include "office/legacy_engine.h"
#include "office/spreadsheet.h"

namespace office::libreoffice {

class CalcApplication : public detail::LegacyEngine {
 public:
  // Profile templates live in `cache_dir` (default: the user's cache folder).
  explicit CalcApplication(const std::string& cache_dir = {});
  ~CalcApplication() override;

  // Tries without the password first and with it only when that fails: an
  // unprotected file loaded with a password would be saved protected.
  Workbook& workbooks_open(const std::string& filename, const std::string& password,
                           OpenMode mode = OpenMode::Edit) override;
  void set_display_alerts(bool on) override;
  bool display_alerts() const override;
  Workbook& active_workbook() override;
  void quit() override;
  Workbook& take_over(WorkbookFile& file, const std::string& password, bool is_protected,
                      const std::vector<std::string>& sheet_names) override;

  // The office's process id while it runs, else -1 (for tests).
  int office_pid() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace office::libreoffice
