#include "roster_commands.h"

#include "office/cell_address.h"
#include "office/cell_text.h"

namespace rostertool {

void show(office::Application& app, const std::string& file, const std::string& password, std::ostream& out) {
  // Looking does not need the lock: show works while the roll call has the
  // roster open.
  office::Workbook& book = app.workbooks_open(file, password, office::OpenMode::ReadOnly);
  office::Worksheet& sheet = book.worksheets("sheet1");
  out << "总人数=" << sheet.cell_text(2, 3) << "\n";
  out << "参加抽签人数=" << sheet.cell_text(3, 3) << "\n";
  out << "班级名称=" << sheet.cell_text(4, 3) << "\n";
  for (int row = 6; row <= 305; ++row) {
    std::string a = sheet.cell_text(row, 1), b = sheet.cell_text(row, 2), c = sheet.cell_text(row, 3);
    if (a.empty() && b.empty() && c.empty()) continue;
    out << row << "\t" << a << "\t" << b << "\t" << c << "\n";
  }
}

void set(office::Application& app, const std::string& file, const std::string& password, const std::string& cell,
         const std::string& value) {
  auto address = office::parse_cell_address(cell);
  if (!address) {
    throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "单元格“" + cell + "”的写法不对（应当像 C7 这样）");
  }
  office::Workbook& book = app.workbooks_open(file, password);
  office::Worksheet& sheet = book.worksheets("sheet1");
  auto number = office::whole_text_number(value);
  sheet.set_cell(address->row, address->column,
                 number ? office::CellValue::number(*number) : office::CellValue::text(value));
  book.save();
}

std::string failure_message(const std::exception& e) {
  std::string line;
  if (const auto* s = dynamic_cast<const office::SpreadsheetError*>(&e)) {
    // The reason in plain words first ("磁盘空间不足", not only that a write
    // failed).
    line = s->reason();
    // The engine's detail names the file or the part; the password never
    // appears in it.
    std::string detail = s->what();
    if (!detail.empty() && detail != line) line += "（" + detail + "）";
  } else {
    line = e.what();
  }
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "rostertool：" + line + "，文件没有改动。";
}

}  // namespace rostertool
