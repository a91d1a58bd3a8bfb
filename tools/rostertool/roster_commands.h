#pragma once
// The commands of rostertool, over any spreadsheet application.
#include <ostream>
#include <string>

#include "office/spreadsheet.h"

namespace rostertool {

// show: the three header cells, then every student row (6 to 305) that has
// anything in A, B or C, tab-separated.
void show(office::Application& app, const std::string& file, const std::string& password, std::ostream& out);

// set: writes value into cell (like "C7") of sheet1 and saves.  The value
// is a number when the whole text is one, clears the cell when empty, and is
// text otherwise.  Throws base::Error for a bad cell reference.
void set(office::Application& app, const std::string& file, const std::string& password, const std::string& cell,
         const std::string& value);

// The one-line Chinese message for a failure.
std::string failure_message(const std::exception& e);

}  // namespace rostertool
