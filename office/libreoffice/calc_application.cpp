#include "office/libreoffice/calc_application.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <rtl/uri.hxx>
#include <rtl/ustring.hxx>

#include "office/cell_text.h"
#include "office/libreoffice/office_process.h"
#include "office/libreoffice/office_process_uno.h"
#include "office/libreoffice/uno_values.h"
#include "office/workbook_file.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xlsx_workbook.h"
#include "office/xlsx/zip_package.h"

namespace office::libreoffice {
namespace {

using namespace css;
using rtl::OUString;

OUString file_url(const std::string& path) {
  return "file://" + rtl::Uri::encode(u(path), rtl_UriCharClassUricNoSlash, rtl_UriEncodeKeepEscapes,
                                      RTL_TEXTENCODING_UTF8)
                         .replaceAll("%2F", "/");
}

// How long each kind of call may take.  A stopped or dead office fails a
// call at once whatever these say; they bound an office that is busy for
// good.
constexpr int kStartLimitMs = 60000;  // process start to its first answer
constexpr int kLoadLimitMs = 30000;   // one workbook loaded
constexpr int kStoreLimitMs = 30000;  // one workbook stored
constexpr int kCallLimitMs = 10000;   // anything else

using Remote = OfficeProcess::Remote;

// Runs job on the office; a failure becomes a SpreadsheetError: of `kind`
// saying `what` when the office refused, NotAnswering when it is gone.
// Nothing the office says in its own words reaches the error.
void on_office(OfficeProcess& office, int limit_ms, SpreadsheetErrorKind kind, const std::string& what,
               const std::function<void(Remote&)>& job) {
  try {
    office.call(limit_ms, job);
  } catch (const OfficeCallError& e) {
    if (e.failure() == OfficeFailure::Gone) {
      throw SpreadsheetError(SpreadsheetErrorKind::NotAnswering, what + "：LibreOffice 没有响应");
    }
    throw SpreadsheetError(kind, what);
  }
}

// The office's filters this engine stores a workbook back with: the others
// (Excel 5.0/95, 4.0 and the like) it can only read.
bool filter_can_write_back(const std::string& filter) { return filter == "MS Excel 97"; }

// Whether a legacy binary workbook carries an open password: a FILEPASS
// record among the first records of its Workbook stream.
bool legacy_file_is_protected(const std::string& bytes) {
  try {
    xlsx::CompoundFileReader cfb(bytes);
    auto stream = cfb.read_stream({"Workbook"});
    if (!stream) stream = cfb.read_stream({"Book"});
    if (!stream) return false;
    xlsx::ByteReader records(*stream, "工作簿流");
    std::size_t pos = 0;
    for (int i = 0; i < 64 && records.has(pos, 4); ++i) {
      unsigned type = records.u16(pos), len = records.u16(pos + 2);
      if (type == 0x002F) return true;
      if (type == 0x0085) return false;  // the first sheet record: no password record before it
      pos += 4 + len;
    }
  } catch (const SpreadsheetError&) {
  }
  return false;
}

bool same_name(const std::string& a, const std::string& b) { return xlsx::ascii_lower(a) == xlsx::ascii_lower(b); }

// A sheet of a workbook the office has open.  Each cell the office is asked
// for costs round trips to it (about a millisecond for a roster row), so
// the cells are read at the first read in one block and answered from it,
// and clears are gathered until a read, a write or a store needs them.  Cells the
// block does not answer as the office shows them are asked for one by
// one: formulas (whose shown result may depend on any write), text under a
// number format that adds to it, cells written meanwhile, and cells beyond
// the block.
class CalcSheet : public Worksheet {
 public:
  CalcSheet(OfficeProcess& office, OfficeObject sheet, OfficeObject formats)
      : office_(office), sheet_(sheet), formats_(formats) {}

  std::string cell_text(int row, int column) override {
    check_position(row, column);
    if (!block_taken_) take_block();
    if (std::optional<std::string> known = from_block(row, column)) return *known;
    flush();
    std::string text;
    on_office(office_, kCallLimitMs, SpreadsheetErrorKind::Damaged, "无法读取单元格",
              [&](Remote& r) { text = office_cell_text(r, row, column); });
    return text;
  }

  // Clears are gathered (a roster's column is cleared cell by cell); any
  // other write goes at once, after them.
  void set_cell(int row, int column, const CellValue& value) override {
    check_position(row, column);
    pending_.push_back({row, column, value});
    written_.insert(cell_key(row, column));
    if (!value.clears()) flush();
  }

  // The handles this sheet holds, for the workbook to drop.
  void release(Remote& r) {
    r.drop(sheet_);
    r.drop(formats_);
  }

  // Carries out the writes gathered so far.  A run of cleared cells in one
  // column goes in one call (the office's work for a clear grows with the
  // rows it spans), trimmed of cells known to be empty already.
  void flush() {
    if (pending_.empty()) return;
    std::vector<Edit> edits;
    edits.swap(pending_);
    on_office(office_, kCallLimitMs, SpreadsheetErrorKind::Damaged, "无法写入单元格", [&](Remote& r) {
      for (std::size_t i = 0; i < edits.size();) {
        const Edit& first = edits[i];
        std::size_t next = i + 1;
        if (first.value.clears()) {
          int top = first.row, bottom = first.row;
          while (next < edits.size() && edits[next].value.clears() && edits[next].column == first.column &&
                 edits[next].row == bottom + 1) {
            bottom = edits[next++].row;
          }
          while (top <= bottom && known_empty(top, first.column)) ++top;
          while (bottom >= top && known_empty(bottom, first.column)) --bottom;
          if (top <= bottom) clear(r, top, bottom, first.column);
          for (int row = top; row <= bottom; ++row) touched_.insert(cell_key(row, first.column));
        } else {
          uno::Reference<table::XCell> cell = cell_at(r, first.row, first.column);
          if (first.value.is_number()) {
            cell->setValue(first.value.as_number());
          } else {
            uno::Reference<text::XText> text(cell, uno::UNO_QUERY_THROW);
            text->setString(u(first.value.as_text()));
          }
          touched_.insert(cell_key(first.row, first.column));
        }
        i = next;
      }
    });
  }

 private:
  struct Edit {
    int row, column;
    CellValue value;
  };
  // Cells taken in one block at most: a roster is a few hundred rows of a
  // few columns; a sheet used far beyond that is read the slow way there.
  static constexpr int kBlockColumns = 64;
  static constexpr int kBlockCells = 1 << 16;

  static void check_position(int row, int column) {
    if (row < 1 || row > xlsx::kMaxRow || column < 1 || column > xlsx::kMaxColumn) {
      throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "单元格位置超出范围");
    }
  }
  static long long cell_key(int row, int column) { return static_cast<long long>(row) * (xlsx::kMaxColumn + 1) + column; }

  uno::Reference<table::XCell> cell_at(Remote& r, int row, int column) {
    uno::Reference<table::XCellRange> range(r.need<sheet::XSpreadsheet>(sheet_), uno::UNO_QUERY_THROW);
    return range->getCellByPosition(column - 1, row - 1);
  }

  void clear(Remote& r, int first_row, int last_row, int column) {
    uno::Reference<table::XCellRange> range(r.need<sheet::XSpreadsheet>(sheet_), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XSheetOperation> op(range->getCellRangeByPosition(column - 1, first_row - 1, column - 1, last_row - 1),
                                              uno::UNO_QUERY_THROW);
    op->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME | sheet::CellFlags::STRING |
                      sheet::CellFlags::FORMULA);
  }

  // The cell as the office shows it, asked for on its own.
  std::string office_cell_text(Remote& r, int row, int column) {
    uno::Reference<table::XCell> cell = cell_at(r, row, column);
    switch (cell->getType()) {
      case table::CellContentType_EMPTY: return {};
      case table::CellContentType_VALUE: return format_number(cell->getValue());
      case table::CellContentType_TEXT: return text_of(cell);
      case table::CellContentType_FORMULA: {
        uno::Reference<beans::XPropertySet> props(cell, uno::UNO_QUERY_THROW);
        sal_Int32 result = 0;
        props->getPropertyValue("FormulaResultType2") >>= result;
        if (result == sheet::FormulaResult::VALUE) return format_number(cell->getValue());
        return text_of(cell);
      }
      default: return text_of(cell);
    }
  }
  static std::string text_of(const uno::Reference<table::XCell>& cell) {
    uno::Reference<text::XText> text(cell, uno::UNO_QUERY_THROW);
    return s8(text->getString());
  }

  // Whether the office holds nothing in the cell: empty when the block was
  // taken and not written since.
  bool known_empty(int row, int column) const {
    if (!block_ok_ || touched_.count(cell_key(row, column))) return false;
    if (row > used_rows_ || column > used_columns_) return true;
    if (row > block_rows_ || column > block_columns_) return false;
    return empty_[index(row - 1, column - 1)];
  }

  std::size_t index(sal_Int32 row0, sal_Int32 column0) const {
    return static_cast<std::size_t>(row0) * static_cast<std::size_t>(block_columns_) + static_cast<std::size_t>(column0);
  }

  std::optional<std::string> from_block(int row, int column) const {
    if (!block_ok_ || written_.count(cell_key(row, column))) return std::nullopt;
    if (row > used_rows_ || column > used_columns_) return std::string();  // nothing is there
    if (row > block_rows_ || column > block_columns_) return std::nullopt;
    return block_[index(row - 1, column - 1)];
  }

  // The used part of the sheet (up to the limits above) in one call, and
  // which of its cells must still be asked for one by one.  Should any of
  // it fail, every cell is asked for.
  void take_block() {
    block_taken_ = true;
    try {
      on_office(office_, kCallLimitMs, SpreadsheetErrorKind::Damaged, "无法读取工作表",
                [&](Remote& r) { take_block(r); });
    } catch (const SpreadsheetError& e) {
      block_ok_ = false;
      block_.clear();
      if (e.kind() == SpreadsheetErrorKind::NotAnswering) throw;
    }
  }

  void take_block(Remote& r) {
    {
      uno::Reference<sheet::XSpreadsheet> sheet = r.need<sheet::XSpreadsheet>(sheet_);
      uno::Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
      uno::Reference<sheet::XUsedAreaCursor> used(cursor, uno::UNO_QUERY_THROW);
      used->gotoEndOfUsedArea(false);
      uno::Reference<sheet::XCellRangeAddressable> end(cursor, uno::UNO_QUERY_THROW);
      const table::CellRangeAddress last = end->getRangeAddress();
      used_rows_ = last.EndRow + 1;
      used_columns_ = last.EndColumn + 1;
      block_columns_ = std::min(used_columns_, kBlockColumns);
      block_rows_ = std::min(used_rows_, kBlockCells / block_columns_);

      uno::Reference<table::XCellRange> whole(sheet, uno::UNO_QUERY_THROW);
      uno::Reference<table::XCellRange> block = whole->getCellRangeByPosition(0, 0, block_columns_ - 1, block_rows_ - 1);
      uno::Reference<sheet::XCellRangeData> data(block, uno::UNO_QUERY_THROW);
      const uno::Sequence<uno::Sequence<uno::Any>> rows = data->getDataArray();
      if (rows.getLength() != block_rows_) return;
      block_.assign(static_cast<std::size_t>(block_rows_) * static_cast<std::size_t>(block_columns_), std::nullopt);
      for (sal_Int32 r = 0; r < block_rows_; ++r) {
        const uno::Sequence<uno::Any>& cells = rows[r];
        if (cells.getLength() != block_columns_) return;
        for (sal_Int32 c = 0; c < block_columns_; ++c) {
          double number = 0;
          OUString text;
          auto& slot = block_[index(r, c)];
          if (cells[c].getValueTypeClass() == uno::TypeClass_DOUBLE && (cells[c] >>= number)) {
            slot = format_number(number);
          } else if (cells[c] >>= text) {
            slot = s8(text);
          }  // else an error value: asked for
        }
      }

      uno::Reference<sheet::XCellRangesQuery> query(block, uno::UNO_QUERY_THROW);
      ask_office_for(query->queryContentCells(sheet::CellFlags::FORMULA));
      empty_.assign(block_.size(), false);
      for (const table::CellRangeAddress& a : query->queryEmptyCells()->getRangeAddresses()) {
        for_each_cell(a, [&](std::size_t at) { empty_[at] = true; });
      }
      uno::Reference<sheet::XUniqueCellFormatRangesSupplier> formatted(block, uno::UNO_QUERY_THROW);
      uno::Reference<container::XIndexAccess> groups = formatted->getUniqueCellFormatRanges();
      uno::Reference<util::XNumberFormats> formats = r.need<util::XNumberFormatsSupplier>(formats_)->getNumberFormats();
      std::vector<std::pair<sal_Int32, bool>> seen;  // number format: whether it adds to text
      for (sal_Int32 i = 0; i < groups->getCount(); ++i) {
        uno::Reference<sheet::XSheetCellRanges> group(groups->getByIndex(i), uno::UNO_QUERY_THROW);
        uno::Reference<beans::XPropertySet> group_props(group, uno::UNO_QUERY_THROW);
        sal_Int32 key = 0;
        if (!(group_props->getPropertyValue("NumberFormat") >>= key)) {
          ask_office_for(group);
          continue;
        }
        auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& k) { return k.first == key; });
        if (known == seen.end()) {
          OUString code;
          uno::Reference<beans::XPropertySet> format = formats->getByKey(key);
          if (format.is()) format->getPropertyValue("FormatString") >>= code;
          seen.emplace_back(key, !format.is() || (code.indexOf('@') >= 0 && code != "@"));
          known = seen.end() - 1;
        }
        if (known->second) ask_office_for(group);
      }
      block_ok_ = true;
    }
  }

  // Calls f with the index of each cell of `a` within the block.
  template <class F>
  void for_each_cell(const table::CellRangeAddress& a, F f) const {
    for (sal_Int32 r = std::max<sal_Int32>(a.StartRow, 0); r <= std::min<sal_Int32>(a.EndRow, block_rows_ - 1); ++r) {
      for (sal_Int32 c = std::max<sal_Int32>(a.StartColumn, 0); c <= std::min<sal_Int32>(a.EndColumn, block_columns_ - 1);
           ++c) {
        f(index(r, c));
      }
    }
  }

  void ask_office_for(const uno::Reference<sheet::XSheetCellRanges>& ranges) {
    for (const table::CellRangeAddress& a : ranges->getRangeAddresses()) {
      for_each_cell(a, [&](std::size_t at) { block_[at].reset(); });
    }
  }

  OfficeProcess& office_;
  OfficeObject sheet_;
  OfficeObject formats_;
  bool block_taken_ = false;
  bool block_ok_ = false;
  int used_rows_ = 0, used_columns_ = 0, block_rows_ = 0, block_columns_ = 0;
  std::vector<std::optional<std::string>> block_;  // row by row; empty: ask the office
  std::vector<bool> empty_;                        // row by row: the office held nothing there
  std::vector<Edit> pending_;
  std::unordered_set<long long> written_;  // by set_cell: read from the office
  std::unordered_set<long long> touched_;  // by flush: the block no longer tells

};

class CalcWorkbook : public Workbook {
 public:
  // package: the file is an .xlsx package (protected when password is not
  // empty), saved as one; otherwise the office's own format and password.
  // copy: the private copy of the file the office loaded, removed at close.
  CalcWorkbook(OfficeProcess& office, OfficeObject doc, WorkbookFile file, std::string password, std::string copy,
               bool package, std::string filter)
      : office_(office),
        doc_(doc),
        file_(std::move(file)),
        password_(std::move(password)),
        copy_(std::move(copy)),
        package_(package),
        filter_(std::move(filter)) {}
  ~CalcWorkbook() override { close(); }

  Worksheet& worksheets(std::string_view name) override {
    for (auto& s : sheets_) {
      if (same_name(s.first, std::string(name))) return *s.second;
    }
    OfficeObject sheet, formats;
    on_office(office_, kCallLimitMs, SpreadsheetErrorKind::Damaged, "无法读取工作表", [&](Remote& r) {
      uno::Reference<sheet::XSpreadsheetDocument> book = r.need<sheet::XSpreadsheetDocument>(doc_);
      uno::Reference<container::XNameAccess> names(book->getSheets(), uno::UNO_QUERY_THROW);
      for (const OUString& n : names->getElementNames()) {
        if (!same_name(s8(n), std::string(name))) continue;
        sheet = r.keep(uno::Reference<sheet::XSpreadsheet>(names->getByName(n), uno::UNO_QUERY_THROW));
        formats = r.keep(uno::Reference<util::XNumberFormatsSupplier>(book, uno::UNO_QUERY_THROW));
        return;
      }
    });
    if (!sheet) throw SpreadsheetError(SpreadsheetErrorKind::MissingSheet, "找不到工作表 " + std::string(name));
    sheets_.emplace_back(std::string(name), std::make_unique<CalcSheet>(office_, sheet, formats));
    return *sheets_.back().second;
  }

  // The office stores into its own private folder with the same filter and
  // password; the engine's atomic save then puts that over the original.
  // A package is stored plain and protected by the embedded engine (the
  // office would write the weaker Standard scheme).
  void save() override {
    file_.check_can_save();
    if (package_) {
      std::string written = store("Calc MS Excel 2007 XML", nullptr);
      xlsx::XlsxWorkbook::open_bytes(written, "", path());  // throws when it is not a readable workbook
      file_.save(password_.empty() ? written : xlsx::protect_package(written, password_));
      return;
    }
    // A format the office reads but cannot write (Excel 5.0/95 and older):
    // storing it would fail in the office's own words, or write another
    // format under the file's name.
    if (!filter_can_write_back(filter_)) {
      throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat,
                             "这种格式的工作簿只能读取，不能写回：" + path(), "这种旧格式的工作簿只能读取，不能写回");
    }
    std::string written = store(u(filter_), password_.empty() ? nullptr : &password_);
    if (xlsx::detect_file_kind(written) == xlsx::FileKind::Unknown) {
      throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法保存 " + path() + "：写出的文件不完整");
    }
    file_.save(written);
  }

  // An .xlsx package from the office, checked by the embedded engine and
  // protected by it (Agile, like every protected file the suite writes).
  void save_as(const std::string& new_path) override {
    std::string package = store("Calc MS Excel 2007 XML", nullptr);
    xlsx::XlsxWorkbook::open_bytes(package, "", new_path);  // throws when it is not a readable workbook
    WorkbookFile::save_copy(new_path, password_.empty() ? package : xlsx::protect_package(package, password_));
  }

  const std::string& path() const override { return file_.path(); }

  void close() {
    if (doc_ && !office_.gone()) {
      try {
        office_.call(kCallLimitMs, [&](Remote& r) {
          for (auto& s : sheets_) s.second->release(r);
          uno::Reference<util::XCloseable> closeable = r.get<util::XCloseable>(doc_);
          if (closeable.is()) {
            closeable->close(true);
          } else if (uno::Reference<lang::XComponent> c = r.get<lang::XComponent>(doc_); c.is()) {
            c->dispose();
          }
          r.drop(doc_);
        });
      } catch (const OfficeCallError&) {
        // the office ends right after; nothing of the file depends on this
      }
    }
    sheets_.clear();
    doc_ = {};
    if (!copy_.empty()) std::remove(copy_.c_str());
    copy_.clear();
  }

 private:
  // The whole stored file; nothing of it stays in the scratch folder.
  std::string store(const OUString& filter, const std::string* password) {
    for (auto& s : sheets_) s.second->flush();
    std::string temp = office_.scratch_dir() + "/store" + std::to_string(++stores_);
    struct Remover {
      const std::string& path;
      ~Remover() { std::remove(path.c_str()); }
    } remover{temp};
    on_office(office_, kStoreLimitMs, SpreadsheetErrorKind::Io, "无法保存 " + path(), [&](Remote& r) {
      std::vector<beans::PropertyValue> args = {prop("FilterName", uno::Any(filter)), prop("Overwrite", uno::Any(true))};
      if (password) args.push_back(prop("Password", uno::Any(u(*password))));
      r.need<frame::XStorable>(doc_)->storeToURL(file_url(temp),
                                                 uno::Sequence<beans::PropertyValue>(args.data(), args.size()));
    });
    std::string written = read_workbook_file(temp, xlsx::kMaxFileBytes);
    if (written.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法保存 " + path() + "：写出的文件是空的");
    return written;
  }

  OfficeProcess& office_;
  OfficeObject doc_;
  WorkbookFile file_;
  std::string password_;
  std::string copy_;
  bool package_;
  std::string filter_;
  int stores_ = 0;
  std::vector<std::pair<std::string, std::unique_ptr<CalcSheet>>> sheets_;
};

// The extension of a file name, lower case, with its dot ("" when none).
std::string extension_of(const std::string& path) {
  std::string name = base_of(path);
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return xlsx::ascii_lower(name.substr(dot));
}

}  // namespace

// What every profile of the Calc instances holds besides the lock-file
// settings: no recent-documents list and no autosave, so a profile kept as
// the template holds nothing of a teacher's files.
const std::string kCalcProfileItems = std::string(kNoLockFileItems) +
    R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="PickListSize" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
)";

struct CalcApplication::Impl {
  explicit Impl(const std::string& cache_dir)
      : profile(cache_dir, "calc-profile", office_profile_settings(kCalcProfileItems)) {}

  ProfileTemplate profile;
  std::unique_ptr<OfficeProcess> office;
  std::vector<std::unique_ptr<CalcWorkbook>> books;
  bool display_alerts = true;
  bool quit = false;
  int copies = 0;

  void check() const {
    if (quit) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "电子表格程序已经退出");
    if (office && office->gone()) {
      throw SpreadsheetError(SpreadsheetErrorKind::NotAnswering, "LibreOffice 没有响应，已被结束");
    }
  }

  // A fresh instance with a private profile: a copy of the template when a
  // sound one exists.
  void start_office() {
    if (office) return;
    OfficeOptions options;
    if (profile.sound()) options.profile_template = profile.dir();
    options.profile_settings = profile.settings();
    try {
      office = std::make_unique<OfficeProcess>(options);
      office->connect(kStartLimitMs);
    } catch (const OfficeStartError& e) {
      office.reset();
      throw SpreadsheetError(SpreadsheetErrorKind::NotAnswering, e.what(), "LibreOffice 无法启动或没有响应");
    }
  }

  // An instance that started without the template and has opened a
  // workbook has done a full run: its profile becomes the template when it
  // ends well.
  void opened() {
    if (!office->from_template()) office->keep_profile_as(profile);
  }

  // The office is given a private copy of what was read, never the
  // teacher's file: it needs no right to it (a roster in a read-only
  // folder, or one the user may only read), cannot write or lock it, and
  // loads exactly what the engine read.  Saving goes through store().
  std::string copy_for_office(const std::string& bytes, const std::string& original) {
    std::string copy = office->scratch_dir() + "/open" + std::to_string(++copies) + extension_of(original);
    std::remove(copy.c_str());
    create_file(copy, bytes);
    return copy;
  }

  // The loaded document and the filter it was loaded with; an empty handle
  // when the office could not load it.
  OfficeObject load(const std::string& copy, const std::string* password, std::string& filter) {
    // Loaded for editing (the office takes no edit of a read-only
    // document): the copy is ours to write.
    std::vector<beans::PropertyValue> args = {prop("Hidden", uno::Any(true)), prop("ReadOnly", uno::Any(false))};
    if (password) args.push_back(prop("Password", uno::Any(u(*password))));
    OfficeObject doc;
    bool not_a_sheet = false;
    try {
      on_office(*office, kLoadLimitMs, SpreadsheetErrorKind::Damaged, "LibreOffice 无法打开文件", [&](Remote& r) {
        uno::Reference<frame::XComponentLoader> loader(r.desktop, uno::UNO_QUERY_THROW);
        uno::Reference<lang::XComponent> loaded = loader->loadComponentFromURL(
            file_url(copy), "_blank", 0, uno::Sequence<beans::PropertyValue>(args.data(), args.size()));
        if (!loaded.is()) return;
        uno::Reference<sheet::XSpreadsheetDocument> book(loaded, uno::UNO_QUERY);
        if (!book.is()) {
          not_a_sheet = true;
          uno::Reference<util::XCloseable> c(loaded, uno::UNO_QUERY);
          if (c.is()) c->close(true);
          return;
        }
        uno::Reference<frame::XModel> model(loaded, uno::UNO_QUERY);
        if (model.is()) {
          for (const beans::PropertyValue& p : model->getArgs()) {
            OUString name;
            if (p.Name == "FilterName" && (p.Value >>= name)) filter = s8(name);
          }
        }
        doc = r.keep(loaded);
      });
    } catch (const SpreadsheetError& e) {
      if (e.kind() == SpreadsheetErrorKind::NotAnswering) throw;
      return {};  // refused: a file it cannot load
    }
    if (not_a_sheet) throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, "不是电子表格文件");
    return doc;
  }
};

CalcApplication::CalcApplication(const std::string& cache_dir) : impl_(std::make_unique<Impl>(cache_dir)) {}
CalcApplication::~CalcApplication() { quit(); }

Workbook& CalcApplication::workbooks_open(const std::string& filename, const std::string& password,
                                          OpenMode mode) {
  impl_->check();
  std::string path = resolve_workbook_path(filename);
  for (auto it = impl_->books.begin(); it != impl_->books.end(); ++it) {
    if ((*it)->path() != path) continue;
    std::rotate(it, it + 1, impl_->books.end());
    return *impl_->books.back();
  }
  WorkbookFile file(path, mode, WorkbookFile::Locking::Take, xlsx::kMaxFileBytes);
  std::string bytes = file.take_bytes();
  if (bytes.empty()) xlsx::damaged("文件是空的");
  xlsx::FileKind kind = xlsx::detect_file_kind(bytes);
  if (kind == xlsx::FileKind::Unknown) {
    throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, "不是电子表格文件");
  }
  impl_->start_office();
  std::string copy = impl_->copy_for_office(bytes, path);
  struct Remover {
    std::string& path;
    ~Remover() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } remover{copy};
  // A legacy file that says it is protected gets the password at once (a
  // load without it only fails); any other is tried without it first.
  const bool says_protected = legacy_file_is_protected(bytes);
  std::string used_password = says_protected ? password : "";
  std::string filter;
  OfficeObject doc = impl_->load(copy, says_protected ? &password : nullptr, filter);
  if (!doc && !says_protected) {
    doc = impl_->load(copy, &password, filter);
    used_password = password;
  }
  if (!doc) {
    bool is_protected = says_protected || kind == xlsx::FileKind::Protected;
    throw SpreadsheetError(is_protected ? SpreadsheetErrorKind::WrongPassword : SpreadsheetErrorKind::Damaged,
                           is_protected ? "打开密码不正确" : "LibreOffice 无法打开 " + path);
  }
  impl_->books.push_back(std::make_unique<CalcWorkbook>(*impl_->office, doc, std::move(file), used_password,
                                                        std::move(copy), false, filter));
  impl_->opened();
  return *impl_->books.back();
}

Workbook& CalcApplication::take_over(WorkbookFile& file, const std::string& password, bool is_protected,
                                     const std::vector<std::string>& sheet_names) {
  impl_->check();
  // What is loaded must be what the embedded engine read.
  std::string bytes = file.read_unchanged();
  impl_->start_office();
  std::string copy = impl_->copy_for_office(bytes, file.path());
  struct Remover {
    std::string& path;
    ~Remover() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } remover{copy};
  std::string filter;
  OfficeObject doc = impl_->load(copy, is_protected ? &password : nullptr, filter);
  if (!doc) xlsx::damaged("LibreOffice 无法打开 " + file.path());
  // Calc's import renames a sheet whose name differs from its own default
  // only in case ("sheet1" becomes "sheet1 -1"): the names go back to the
  // package's, so cells are found by them and a save keeps them.
  try {
    on_office(*impl_->office, kCallLimitMs, SpreadsheetErrorKind::Damaged, "无法读取工作表", [&](Remote& r) {
      uno::Reference<container::XIndexAccess> sheets(r.need<sheet::XSpreadsheetDocument>(doc)->getSheets(),
                                                     uno::UNO_QUERY_THROW);
      for (sal_Int32 i = 0; i < sheets->getCount() && i < static_cast<sal_Int32>(sheet_names.size()); ++i) {
        uno::Reference<container::XNamed> named(sheets->getByIndex(i), uno::UNO_QUERY_THROW);
        if (s8(named->getName()) != sheet_names[i]) named->setName(u(sheet_names[i]));
      }
    });
  } catch (const SpreadsheetError&) {
    CalcWorkbook(*impl_->office, doc, std::move(file), "", std::move(copy), true, filter).close();
    throw;
  }
  impl_->books.push_back(std::make_unique<CalcWorkbook>(*impl_->office, doc, std::move(file),
                                                        is_protected ? password : "", std::move(copy), true, filter));
  impl_->opened();
  return *impl_->books.back();
}

void CalcApplication::set_display_alerts(bool on) {
  impl_->check();
  impl_->display_alerts = on;
}

bool CalcApplication::display_alerts() const {
  impl_->check();
  return impl_->display_alerts;
}

Workbook& CalcApplication::active_workbook() {
  impl_->check();
  if (impl_->books.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "没有打开的工作簿");
  return *impl_->books.back();
}

void CalcApplication::quit() {
  if (!impl_) return;
  for (auto& b : impl_->books) b->close();
  impl_->books.clear();
  impl_->office.reset();
  impl_->quit = true;
}

int CalcApplication::office_pid() const { return impl_->office ? static_cast<int>(impl_->office->pid()) : -1; }

}  // namespace office::libreoffice
