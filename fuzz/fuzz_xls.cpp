// Fuzzes the legacy binary workbook reader: compound file, workbook stream
// records, the open password (the older RC4 and RC4 CryptoAPI keys are
// cheap to derive), globals, shared strings, a worksheet's cells read and
// written, and the rebuilding of the file for a save (never written to
// disk), which re-reads it and compares every cell.
#include <cstdint>
#include <string>

#include "fuzz_seeds.h"
#include "office/xls/xls_workbook.h"
#include "office/xlsx/xlsx_workbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (office::xlsx::detect_file_kind(bytes) != office::xlsx::FileKind::LegacyBinary) return 0;
  try {
    auto book = office::xls::XlsWorkbook::open_bytes(bytes, "582qwt", "/nonexistent/fuzz.xls");
    office::Worksheet& sheet = book->worksheets("sheet1");
    for (int row = 1; row <= 8; ++row) {
      for (int col = 1; col <= 5; ++col) sheet.cell_text(row, col);
    }
    sheet.set_cell(3, 3, office::CellValue::number(7));
    sheet.set_cell(6, 3, office::CellValue::text(""));
    sheet.set_cell(5, 2, office::CellValue::number(1));
    sheet.set_cell(40, 3, office::CellValue::text("张三"));
    book->build_file();
  } catch (const base::Error&) {
  }
  return 0;
}
