#pragma once
// The engine for workbooks the embedded engine does not read (legacy
// binary workbooks before BIFF8, XOR obfuscation) or cannot answer for as
// the spreadsheet application would (formulas nobody has computed, writes
// over shared formulas), chosen at build time.
#include <memory>
#include <string>
#include <vector>

#include "office/spreadsheet.h"
#include "office/workbook_file.h"

namespace office::detail {

class LegacyEngine : public Application {
 public:
  // Takes over a package workbook the embedded engine has open: loads it
  // from its file, gives its sheets the names the package gives them, and
  // on success takes file (lock and all) from the caller.  A protected one
  // is saved protected again by the embedded engine's own encryption.
  virtual Workbook& take_over(WorkbookFile& file, const std::string& password, bool is_protected,
                              const std::vector<std::string>& sheet_names) = 0;
};

// A new, not yet started instance, or null when this build has none.
std::unique_ptr<LegacyEngine> create_legacy_engine();

}  // namespace office::detail
