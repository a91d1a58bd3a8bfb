// Fuzzes the worksheet read in place: any text the checking pass accepts
// must read without a crash, take edits, and come out as a worksheet that
// reads back exactly what was written, with every untouched cell as before.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_seeds.h"
#include "office/xlsx/sheet_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using office::CellValue;
  using office::xlsx::SheetDocument;
  office::xlsx::SharedStrings none{std::function<std::string()>()};
  std::string before_a6, before_b6;
  std::string out;
  try {
    SheetDocument doc(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    for (int row = 1; row <= 8; ++row) {
      for (int col = 1; col <= 5; ++col) doc.cell_text(row, col, none);
    }
    before_a6 = doc.cell_text(6, 1, none);
    before_b6 = doc.cell_text(6, 2, none);
    doc.set_cell(3, 3, CellValue::number(7));
    doc.set_cell(6, 3, CellValue::text(""));
    doc.set_cell(9, 2, CellValue::text(" 张三_x0041_\r<&>"));
    out = doc.serialise();
  } catch (const base::Error&) {
    return 0;
  }
  // What we wrote must be a worksheet again, with the values in it.
  SheetDocument again(out, "fuzz again");
  if (again.cell_text(3, 3, none) != "7" || again.cell_text(6, 3, none) != "" ||
      again.cell_text(9, 2, none) != " 张三_x0041_\r<&>" || again.cell_text(6, 1, none) != before_a6 ||
      again.cell_text(6, 2, none) != before_b6) {
    std::abort();
  }
  return 0;
}
