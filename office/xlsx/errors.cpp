#include "office/xlsx/errors.h"

#include "office/spreadsheet_error.h"

namespace office::xlsx {

void damaged(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::Damaged, why); }
void too_large(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, why); }
void unsupported(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, why); }

}  // namespace office::xlsx
