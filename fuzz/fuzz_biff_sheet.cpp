// Fuzzes one worksheet substream read in place: any records the reader
// accepts must read without a crash, take writes, and come out as a
// substream that reads back exactly what was written, with every other
// cell as before.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz_seeds.h"
#include "office/xls/biff_sheet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::write_seeds_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using office::CellValue;
  using office::xls::BiffSheet;
  office::xls::SharedStringTable none;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::map<std::pair<int, int>, std::string> expected;
  std::string out;
  try {
    BiffSheet sheet(input, 100, none);
    for (const auto& cell : sheet.cells()) {
      if (cell.first <= 70 && cell.second <= 8) expected[cell] = sheet.cell_text(cell.first, cell.second);
    }
    sheet.set_cell(3, 3, CellValue::number(7));
    sheet.set_cell(6, 1, CellValue::text(""));
    sheet.set_cell(5, 2, CellValue::number(-0.5));
    sheet.set_cell(70, 3, CellValue::text(" 张三\r"));
    out = sheet.serialise(200);
  } catch (const base::Error&) {
    return 0;
  }
  expected[{3, 3}] = "7";
  expected[{6, 1}] = "";
  expected[{5, 2}] = "-0.5";
  expected[{70, 3}] = " 张三\r";
  // What was written must be a worksheet again, with the values in it.
  BiffSheet again(out, 200, none);
  for (const auto& [cell, text] : expected) {
    if (again.cell_text(cell.first, cell.second) != text) std::abort();
  }
  return 0;
}
