#pragma once
// Shared by the bad-input tests of every system and the POSIX ones.
#include <optional>
#include <string>

#include "office/spreadsheet_error.h"

namespace office::xlsx {

// Edits the roster in path and tries to save; the error kind, or nothing
// when the save worked.
std::optional<SpreadsheetErrorKind> edit_and_save(const std::string& path);

}  // namespace office::xlsx
