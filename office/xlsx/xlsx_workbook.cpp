#include "office/xlsx/xlsx_workbook.h"

#include <cstring>
#include <set>

#include "office/spreadsheet_error.h"
#include "office/workbook_file.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

bool same_name(std::string_view a, std::string_view b) { return ascii_lower(a) == ascii_lower(b); }

// The workbook rels and content types without the calculation chain, which
// names formula cells that a write may have removed.
void drop_calc_chain(ZipPackage& zip, const PackageParts& parts, std::map<std::string, std::string>& replace,
                     std::set<std::string>& remove) {
  remove.insert(parts.calc_chain);
  if (zip.contains(parts.workbook_rels)) {
    pugi::xml_document rels;
    parse_xml(rels, zip.read(parts.workbook_rels), parts.workbook_rels);
    pugi::xml_node root = rels.document_element();
    for (pugi::xml_node r = root.first_child(); r;) {
      pugi::xml_node next = r.next_sibling();
      std::string_view type = r.attribute("Type").value();
      if (type.size() >= 10 && type.substr(type.size() - 10) == "/calcChain") root.remove_child(r);
      r = next;
    }
    replace[parts.workbook_rels] = serialise_xml(rels);
  }
  pugi::xml_document types;
  parse_xml(types, zip.read("[Content_Types].xml"), "[Content_Types].xml");
  pugi::xml_node root = types.document_element();
  std::string target = "/" + ascii_lower(parts.calc_chain);
  for (pugi::xml_node o = root.first_child(); o;) {
    pugi::xml_node next = o.next_sibling();
    if (local_name(o.name()) == "Override" && ascii_lower(o.attribute("PartName").value()) == target) {
      root.remove_child(o);
    }
    o = next;
  }
  replace[*zip.find("[Content_Types].xml")] = serialise_xml(types);
}

}  // namespace

FileKind detect_file_kind(std::string_view bytes) {
  if (looks_like_zip(bytes)) return FileKind::Package;
  if (!looks_like_compound_file(bytes)) return FileKind::Unknown;
  try {
    CompoundFileReader cfb(bytes);
    if (cfb.has_stream({"EncryptionInfo"}) && cfb.has_stream({"EncryptedPackage"})) return FileKind::Protected;
    if (cfb.has_stream({"Workbook"}) || cfb.has_stream({"Book"})) return FileKind::LegacyBinary;
  } catch (const SpreadsheetError&) {
  }
  return FileKind::Unknown;
}

class XlsxWorkbook::Sheet : public Worksheet {
 public:
  Sheet(XlsxWorkbook& book, std::string part)
      : book_(book), part_(std::move(part)), doc_(book.zip_->read(part_), part_) {}
  std::string cell_text(int row, int column) override { return doc_.cell_text(row, column, *book_.strings_); }
  CellDifficulty difficulty(int row, int column, bool for_write) { return doc_.difficulty(row, column, for_write); }
  void set_cell(int row, int column, const CellValue& value) override { doc_.set_cell(row, column, value); }
  SheetDocument& doc() { return doc_; }
  const std::string& part() const { return part_; }

 private:
  XlsxWorkbook& book_;
  std::string part_;
  SheetDocument doc_;
};

XlsxWorkbook::~XlsxWorkbook() { wipe(password_); }

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open_file(const std::string& filename, const std::string& password) {
  return open(WorkbookFile(filename, OpenMode::Edit, WorkbookFile::Locking::None, kMaxFileBytes), password);
}

namespace {

struct Unlocking {
  std::string plain;
  std::optional<AgileProtection> protection;
};

// The plain package of a protected file's bytes.
Unlocking unlock_file(const std::string& bytes, const std::string& password) {
  CompoundFileReader cfb(bytes);
  auto info = cfb.read_stream({"EncryptionInfo"});
  auto package = cfb.read_stream({"EncryptedPackage"});
  if (!info || !package) {
    unsupported(cfb.has_stream({"Workbook"}) || cfb.has_stream({"Book"}) ? "旧版二进制工作簿（.xls）内置引擎不能保存"
                                                                        : "不是电子表格文件");
  }
  EncryptionInfo parsed = parse_encryption_info(*info);
  Unlocking out;
  AgileProtection reseal;
  out.plain = unlock_package(parsed, *package, password, &reseal);
  if (std::holds_alternative<AgileInfo>(parsed)) out.protection.emplace(std::move(reseal));
  return out;
}

}  // namespace

Unlocked::~Unlocked() { wipe(package); }

std::optional<Unlocked> unlock_ahead(const std::string& path, const std::string& password) {
  try {
    FileStamp stamp;
    const std::string bytes = read_workbook_file(path, kMaxFileBytes, &stamp);
    if (looks_like_zip(bytes) || !looks_like_compound_file(bytes)) return std::nullopt;
    Unlocking u = unlock_file(bytes, password);
    std::optional<Unlocked> out(std::in_place);
    out->digest = stamp.digest;
    out->package = std::move(u.plain);
    out->protection = std::move(u.protection);
    return out;
  } catch (const base::Error&) {
    return std::nullopt;  // the open itself will say what is wrong
  }
}

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open(WorkbookFile file, const std::string& password,
                                                 const Unlocked* ahead) {
  if (ahead && ahead->digest != file.digest()) ahead = nullptr;  // not what was unlocked
  std::string bytes = file.take_bytes();
  std::string path = file.path();
  auto book = open_bytes(std::move(bytes), password, std::move(path), ahead);
  book->file_.emplace(std::move(file));
  return book;
}

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open_bytes(std::string bytes, const std::string& password,
                                                       std::string path, const Unlocked* ahead) {
  std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook());
  book->path_ = std::move(path);
  if (bytes.empty()) damaged("文件是空的");
  if (bytes.size() > kMaxFileBytes) too_large("文件太大");
  if (looks_like_zip(bytes)) {
    book->load_package(std::move(bytes));
    return book;
  }
  if (!looks_like_compound_file(bytes)) {
    unsupported("不是电子表格文件");
  }
  Unlocking u;
  if (ahead) {
    u.plain = ahead->package;
    if (ahead->protection) u.protection.emplace(AgileProtection{ahead->protection->info, ahead->protection->package_key});
  } else {
    u = unlock_file(bytes, password);
  }
  std::string plain = std::move(u.plain);
  book->protected_ = true;
  if (u.protection) {
    book->protection_ = std::move(u.protection);
  } else {
    book->password_ = password;  // Standard files get new Agile keys at save
  }
  if (!looks_like_zip(plain)) damaged("解密后的内容不是文件包");
  book->load_package(std::move(plain));
  return book;
}

void XlsxWorkbook::load_package(std::string package) {
  zip_ = std::make_unique<ZipPackage>(std::move(package));
  parts_ = find_package_parts(*zip_);
  std::string ss = parts_.shared_strings;
  strings_ = std::make_unique<SharedStrings>(
      ss.empty() ? std::function<std::string()>() : [this, ss] { return zip_->read(ss, kMaxSharedStringBytes); });
}

Worksheet& XlsxWorkbook::worksheets(std::string_view name) { return sheet(name); }

CellDifficulty XlsxWorkbook::difficulty(std::string_view name, int row, int column, bool for_write) {
  return sheet(name).difficulty(row, column, for_write);
}

std::vector<std::string> XlsxWorkbook::sheet_names() const {
  std::vector<std::string> out;
  for (const SheetPart& s : parts_.sheets) out.push_back(s.name);
  return out;
}

XlsxWorkbook::Sheet& XlsxWorkbook::sheet(std::string_view name) {
  for (const SheetPart& s : parts_.sheets) {
    if (!same_name(s.name, name)) continue;
    auto it = sheets_.find(s.part);
    if (it == sheets_.end()) it = sheets_.emplace(s.part, std::make_unique<Sheet>(*this, s.part)).first;
    return *it->second;
  }
  throw SpreadsheetError(SpreadsheetErrorKind::MissingSheet, "找不到工作表 " + std::string(name));
}

std::string XlsxWorkbook::build_file() {
  std::string package;
  return build(package);
}

std::string XlsxWorkbook::build(std::string& package) {
  std::set<std::string> modified;
  {
    std::map<std::string, std::string> replace;
    std::set<std::string> remove;
    bool removed_formula = false;
    for (auto& [part, sheet] : sheets_) {
      if (!sheet->doc().modified()) continue;
      replace[part] = sheet->doc().serialise();
      modified.insert(part);
      removed_formula = removed_formula || sheet->doc().removed_formula();
    }
    if (removed_formula && !parts_.calc_chain.empty()) drop_calc_chain(*zip_, parts_, replace, remove);
    package = replace.empty() && remove.empty() ? std::string(zip_->bytes()) : zip_->rewrite(replace, remove);
  }

  // Re-read what will be written, the way an open would.
  {
    ZipPackage check = ZipPackage::over(package);
    PackageParts parts = find_package_parts(check);
    for (const SheetPart& s : parts.sheets) {
      if (modified.count(s.part)) SheetDocument(check.read(s.part), s.part);
    }
  }
  if (!protected_) return package;

  if (!protection_) protection_.emplace(new_agile_protection(password_));
  std::string file = seal_package(*protection_, package);
  CompoundFileReader cfb(file);
  auto info = cfb.read_stream({"EncryptionInfo"});
  auto enc = cfb.read_stream({"EncryptedPackage"});
  if (!info || !enc || !unlocks_to(*protection_, *info, *enc, package)) {
    damaged("加密后的文件校验失败");
  }
  return file;
}

void XlsxWorkbook::save() {
  if (file_) {
    file_->check_can_save();
  } else {
    check_not_locked(path_);
  }
  std::string package;
  std::string file = build(package);
  if (file_) {
    file_->save(file);
  } else {
    replace_file(path_, file);
  }
  // Later edits and saves start from what is now on disk.  The shared
  // strings part never changes, so items already loaded stay valid.
  zip_ = std::make_unique<ZipPackage>(std::move(package));
  parts_ = find_package_parts(*zip_);
}

void XlsxWorkbook::save_as(const std::string& path) {
  std::string package;
  WorkbookFile::save_copy(path, build(package));
}

std::string protect_package(std::string_view package, const std::string& password) {
  AgileProtection p = new_agile_protection(password);
  return seal_package(p, package);
}

}  // namespace office::xlsx
