#include "office/xlsx/errors.h"

#include "office/spreadsheet_error.h"

namespace office::xlsx {

void damaged(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::Damaged, why); }
void damaged(std::string_view part, const std::string& why) { damaged(std::string(part) + "损坏：" + why); }
void too_large(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, why); }
void unsupported(const std::string& why) { throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, why); }

}  // namespace office::xlsx
