// Fuzzes the package reader: zip container, relationships, workbook and
// worksheet XML, shared strings, cell reading, cell writing and the
// rebuilding of the package for a save (never written to disk).
#include <cstdint>
#include <string>

#include "fuzz_seeds.h"
#include "office/xlsx/xlsx_workbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Protected files cost a full key derivation each; the compound file and
  // the encryption header have targets of their own.
  if (office::xlsx::detect_file_kind(bytes) != office::xlsx::FileKind::Package) return 0;
  try {
    auto book = office::xlsx::XlsxWorkbook::open_bytes(bytes, "582qwt", "/nonexistent/fuzz.xlsx");
    office::Worksheet& sheet = book->worksheets("sheet1");
    for (int row = 1; row <= 8; ++row) {
      for (int col = 1; col <= 5; ++col) sheet.cell_text(row, col);
    }
    sheet.set_cell(3, 3, office::CellValue::number(7));
    sheet.set_cell(6, 3, office::CellValue::text(""));
    sheet.set_cell(9, 2, office::CellValue::text(" 张三_x0041_\r"));
    book->build_file();
  } catch (const base::Error&) {
  }
  return 0;
}
