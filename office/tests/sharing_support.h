#pragma once
// Helpers of the sharing tests of every system and of the POSIX ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "office/tests/test_support.h"
#include "office/workbook_lock.h"
#include "office/xlsx/xlsx_application.h"

namespace office::sharing {

inline std::string lock_of(const std::string& path) {
  return WorkbookLock::lock_file_path(test::utf8_of(std::filesystem::canonical(test::fs_path(path))));
}

inline std::string cell(const std::string& path, int row, int column, const std::string& password = "582qwt") {
  xlsx::XlsxApplication app;
  return app.workbooks_open(path, password, OpenMode::ReadOnly).worksheets("sheet1").cell_text(row, column);
}

inline SpreadsheetErrorKind kind_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SpreadsheetError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return SpreadsheetErrorKind::Closed;
}

}  // namespace office::sharing
