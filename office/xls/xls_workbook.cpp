#include "office/xls/xls_workbook.h"

#include <algorithm>
#include <map>

#include "office/cell_address.h"
#include "office/cell_text.h"
#include "office/spreadsheet_error.h"
#include "office/xls/biff_records.h"
#include "office/xls/biff_strings.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/zip_package.h"

namespace office::xls {
namespace {

constexpr char kStream[] = "工作簿流";

bool same_name(std::string_view a, std::string_view b) { return xlsx::ascii_lower(a) == xlsx::ascii_lower(b); }

std::string text_of(const CellValue& v) { return v.is_number() ? format_number(v.as_number()) : v.as_text(); }

}  // namespace

class XlsWorkbook::Sheet : public Worksheet {
 public:
  Sheet(XlsWorkbook& book, std::size_t index) : book_(book), index_(index) { reload(); }
  std::string cell_text(int row, int column) override { return doc_->cell_text(row, column); }
  void set_cell(int row, int column, const CellValue& value) override {
    doc_->set_cell(row, column, value);
    book_.edits_.push_back({index_, row, column, value});
  }
  BiffSheet& doc() { return *doc_; }
  std::size_t index() const { return index_; }
  void take_doc(Sheet& from) { doc_ = std::move(from.doc_); }
  // Over the book's stream as it is now.
  void reload() {
    const SheetEntry& e = book_.sheets_[index_];
    doc_ = std::make_unique<BiffSheet>(std::string_view(*book_.stream_).substr(e.start, e.end - e.start), e.start,
                                       *book_.strings_);
  }

 private:
  XlsWorkbook& book_;
  std::size_t index_;
  std::unique_ptr<BiffSheet> doc_;
};

XlsWorkbook::~XlsWorkbook() = default;

std::unique_ptr<XlsWorkbook> XlsWorkbook::open_file(const std::string& filename, const std::string& password) {
  return open(WorkbookFile(filename, OpenMode::Edit, WorkbookFile::Locking::None, xlsx::kMaxBinaryFileBytes),
              password);
}

std::unique_ptr<XlsWorkbook> XlsWorkbook::open(WorkbookFile file, const std::string& password) {
  std::string bytes = file.take_bytes();
  std::string path = file.path();
  auto book = open_bytes(std::move(bytes), password, std::move(path));
  book->file_.emplace(std::move(file));
  return book;
}

std::unique_ptr<XlsWorkbook> XlsWorkbook::open_bytes(std::string bytes, const std::string& password,
                                                     std::string path) {
  std::unique_ptr<XlsWorkbook> book(new XlsWorkbook());
  book->path_ = std::move(path);
  book->load(std::move(bytes), password);
  return book;
}

void XlsWorkbook::load(std::string bytes, const std::string& password) {
  if (bytes.empty()) xlsx::damaged("文件是空的");
  if (bytes.size() > xlsx::kMaxBinaryFileBytes) xlsx::too_large("文件太大");
  if (!xlsx::looks_like_compound_file(bytes)) xlsx::unsupported("不是电子表格文件");
  {
    xlsx::CompoundFileReader cfb(bytes);
    tree_ = cfb.tree();
  }
  xlsx::CompoundNode* workbook = xlsx::find_stream(tree_, {"Workbook"});
  if (!workbook) {
    if (xlsx::find_stream(tree_, {"Book"})) {
      xlsx::unsupported("这是 Excel 5.0/95 或更早的工作簿（BIFF5），内置引擎只读写 Excel 97–2003 的 .xls");
    }
    xlsx::unsupported("不是电子表格文件");
  }
  *stream_ = std::move(workbook->data);
  workbook->data.clear();
  keep_key_ = xlsx::find_stream(tree_, {"encryption"}) != nullptr;

  RecordWalker walk(*stream_);
  Record r;
  if (!walk.next(r) || r.type != rt::kBof) xlsx::damaged(kStream, "没有以 BOF 记录开始");
  xlsx::ByteReader bof(r.body, kStream);
  if (bof.u16(0) != kBiff8) {
    xlsx::unsupported("这是 Excel 5.0/95 或更早的工作簿（BIFF5），内置引擎只读写 Excel 97–2003 的 .xls");
  }
  if (bof.u16(2) != kGlobalsSubstream) xlsx::damaged(kStream, "没有工作簿的全局区");
  while (walk.next(r) && r.type != rt::kEof) {
    if (r.type != rt::kFilePass) continue;
    BiffEncryption enc = parse_file_pass(r.body);
    std::string used = password;
    std::optional<BiffKey> key = BiffKey::unlock(enc, password);
    if (!key) {
      // Encrypted only so that it opens read-only for those without the
      // password to modify: the applications' fixed password opens it.
      used = kDefaultOpenPassword;
      key = BiffKey::unlock(enc, used);
    }
    if (!key) throw SpreadsheetError(SpreadsheetErrorKind::WrongPassword, "打开密码不正确");
    crypt_workbook_stream(*stream_, *key);
    filepass_at_ = r.offset;
    encryption_ = std::move(enc);
    password_ = xlsx::SecretBytes(used);
    xlsx::wipe(used);
    break;
  }
  original_ = std::move(bytes);
  parse_stream();
}

void XlsWorkbook::parse_stream() {
  sheets_.clear();
  layout_.clear();
  formulas_computed_ = false;
  RecordWalker walk(*stream_);
  Record r;
  walk.next(r);  // the BOF, checked at load
  std::vector<std::string_view> sst;
  bool in_sst = false, ended = false;
  std::size_t globals_end = 0;
  while (walk.next(r)) {
    if (r.type == rt::kEof) {
      ended = true;
      globals_end = r.end();
      break;
    }
    if (r.type == rt::kContinue && in_sst) {
      sst.push_back(r.body);
      continue;
    }
    in_sst = false;
    xlsx::ByteReader in(r.body, kStream);
    switch (r.type) {
      case rt::kBoundSheet: {
        SheetEntry e;
        e.start = in.u32(0);
        e.worksheet = in.u8(5) == 0;
        e.name = short_unicode_string_at(r.body, 6, kStream);
        e.boundsheet_at = r.offset;
        sheets_.push_back(std::move(e));
        break;
      }
      case rt::kSst:
        if (!sst.empty()) xlsx::damaged(kStream, "有两个共享字符串表");
        sst.push_back(r.body);
        in_sst = true;
        break;
      case rt::kRecalcId:
        formulas_computed_ = true;
        break;
      case rt::kBof:
        xlsx::damaged(kStream, "全局区里有 BOF 记录");
      default:
        break;
    }
  }
  if (!ended) xlsx::damaged(kStream, "全局区没有结束");
  strings_ = sst.empty() ? std::make_unique<SharedStringTable>() : std::make_unique<SharedStringTable>(std::move(sst));

  // Each sheet's substream starts at a record boundary past the globals
  // and runs to the next one (or to the end of the stream).
  for (std::size_t i = 0; i < sheets_.size(); ++i) layout_.push_back(i);
  std::sort(layout_.begin(), layout_.end(), [&](std::size_t a, std::size_t b) { return sheets_[a].start < sheets_[b].start; });
  const std::string& stream = *stream_;
  RecordWalker rest(stream, globals_end, stream.size());
  bool have = rest.next(r);
  for (std::size_t k = 0; k < layout_.size(); ++k) {
    SheetEntry& e = sheets_[layout_[k]];
    if (k > 0 && e.start == sheets_[layout_[k - 1]].start) xlsx::damaged(kStream, "两个工作表的位置相同");
    while (have && r.offset < e.start) have = rest.next(r);
    if (!have || r.offset != e.start || r.type != rt::kBof) xlsx::damaged(kStream, "工作表的位置不对");
    e.end = k + 1 < layout_.size() ? sheets_[layout_[k + 1]].start : stream.size();
  }
  while (have) have = rest.next(r);  // every record of the stream checked
}

Worksheet& XlsWorkbook::worksheets(std::string_view name) { return sheet(name); }

XlsWorkbook::Sheet& XlsWorkbook::sheet(std::string_view name) {
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (!sheets_[i].worksheet || !same_name(sheets_[i].name, name)) continue;
    auto it = loaded_.find(i);
    if (it == loaded_.end()) it = loaded_.emplace(i, std::make_unique<Sheet>(*this, i)).first;
    return *it->second;
  }
  throw SpreadsheetError(SpreadsheetErrorKind::MissingSheet, "找不到工作表 " + std::string(name));
}

xlsx::CellDifficulty XlsWorkbook::difficulty(std::string_view name, int row, int column, bool for_write) {
  return sheet(name).doc().difficulty(row, column, for_write, formulas_computed_);
}

std::vector<std::string> XlsWorkbook::sheet_names() const {
  std::vector<std::string> out;
  for (const SheetEntry& e : sheets_) out.push_back(e.name);
  return out;
}

bool XlsWorkbook::modified() const {
  return std::any_of(loaded_.begin(), loaded_.end(), [](const auto& s) { return s.second->doc().modified(); });
}

std::string XlsWorkbook::build_stream() const {
  const std::string& stream_in = *stream_;
  const std::size_t first = layout_.empty() ? stream_in.size() : sheets_[layout_.front()].start;
  // Written sheets grow by a few records: one buffer for all of it.
  std::string stream;
  stream.reserve(stream_in.size() + stream_in.size() / 16 + 4096);
  stream.append(stream_in, 0, first);
  std::vector<std::pair<std::size_t, std::size_t>> offsets;  // BOUNDSHEET record, new start
  for (std::size_t index : layout_) {
    const SheetEntry& e = sheets_[index];
    const std::size_t start = stream.size();
    offsets.emplace_back(e.boundsheet_at, start);
    auto it = loaded_.find(index);
    if (it != loaded_.end()) {
      it->second->doc().serialise_into(stream, start);
    } else {
      stream.append(moved_substream(std::string_view(stream_in).substr(e.start, e.end - e.start),
                                    static_cast<std::int64_t>(start) - static_cast<std::int64_t>(e.start)));
    }
  }
  {
    xlsx::ByteWriter w(std::move(stream));
    for (const auto& [at, start] : offsets) w.set_u32(at + 4, static_cast<std::uint32_t>(start));
    stream = w.take();
  }
  if (!encryption_) return stream;

  // A new salt for every save, unless other streams were encrypted with
  // the file's key (they are kept as they are, so the key must stay).
  BiffEncryption enc = *encryption_;
  std::optional<BiffKey> key;
  if (keep_key_) {
    key = BiffKey::unlock(enc, password_.view());
  } else {
    key = BiffKey::reseal(enc, password_.view());
  }
  if (!key) xlsx::damaged("加密失败");
  stream.replace(filepass_at_ + 4, enc.body.size(), enc.body);
  crypt_workbook_stream(stream, *key);
  return stream;
}

std::unique_ptr<XlsWorkbook> XlsWorkbook::build_checked() {
  // The file as it was read is only written back while nothing changed;
  // its memory is better spent on the check.
  std::string().swap(original_);
  xlsx::CompoundNode* workbook = xlsx::find_stream(tree_, {"Workbook"});
  workbook->data = build_stream();
  std::string file;
  try {
    file = xlsx::write_compound_file(tree_);
  } catch (...) {
    workbook->data = std::string();
    throw;
  }
  workbook->data = std::string();
  auto again = open_bytes(std::move(file), std::string(password_.view()), path_);
  check_against(*again);
  return again;
}

// The sheets in memory hold every cell's records as the file had them, but
// the written ones: each written sheet of the new file must have exactly
// those records, and its written cells must read what was written.
void XlsWorkbook::check_against(XlsWorkbook& again) {
  if (again.sheet_names() != sheet_names()) xlsx::damaged("保存前的校验失败：工作表变了");
  for (const auto& [index, sheet] : loaded_) {
    BiffSheet& mine = sheet->doc();
    if (!mine.modified()) continue;
    auto it = again.loaded_.find(index);
    if (it == again.loaded_.end()) it = again.loaded_.emplace(index, std::make_unique<Sheet>(again, index)).first;
    BiffSheet& after = it->second->doc();
    if (!after.same_records(mine)) xlsx::damaged("保存前的校验失败：单元格记录变了");
    std::map<std::pair<int, int>, std::string> written;
    for (const Edit& edit : edits_) {
      if (edit.sheet == index) written[{edit.row, edit.column}] = text_of(edit.value);
    }
    for (const auto& [cell, text] : written) {
      if (after.cell_text(cell.first, cell.second) != text) {
        xlsx::damaged("保存前的校验失败：" + format_cell_address(cell.first, cell.second) + " 写得不对");
      }
    }
  }
}

void XlsWorkbook::adopt(XlsWorkbook&& again) {
  original_ = std::move(again.original_);
  tree_ = std::move(again.tree_);
  stream_ = std::move(again.stream_);
  encryption_ = std::move(again.encryption_);
  filepass_at_ = again.filepass_at_;
  formulas_computed_ = again.formulas_computed_;
  sheets_ = std::move(again.sheets_);
  layout_ = std::move(again.layout_);
  strings_ = std::move(again.strings_);
  edits_.clear();
  // The sheets the check read are read already: they go over with the
  // stream and strings they read from.
  for (auto& [index, sheet] : loaded_) {
    auto it = again.loaded_.find(index);
    if (it != again.loaded_.end()) {
      sheet->take_doc(*it->second);
    } else {
      sheet->reload();
    }
  }
}

std::string XlsWorkbook::build_file() {
  if (!modified()) return original_;
  return std::move(build_checked()->original_);
}

void XlsWorkbook::save() {
  if (file_) {
    file_->check_can_save();
  } else {
    check_not_locked(path_);
  }
  if (!modified()) {
    if (file_) {
      file_->save(original_);
    } else {
      replace_file(path_, original_);
    }
    return;
  }
  std::unique_ptr<XlsWorkbook> again = build_checked();
  if (file_) {
    file_->save(again->original_);
  } else {
    replace_file(path_, again->original_);
  }
  // Later edits and saves start from what is now on disk.
  adopt(std::move(*again));
}

void XlsWorkbook::save_as(const std::string& path) { WorkbookFile::save_copy(path, build_file(), ".xls"); }

}  // namespace office::xls
