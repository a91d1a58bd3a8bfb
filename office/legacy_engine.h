#pragma once
// The engine for workbooks the embedded engine cannot write back (legacy
// binary .xls), chosen at build time.
#include <memory>

#include "office/spreadsheet.h"

namespace office::detail {

// A new, not yet started instance, or null when this build has none.
std::unique_ptr<Application> create_legacy_engine();

}  // namespace office::detail
