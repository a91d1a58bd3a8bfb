#pragma once
// A legacy binary workbook (.xls, BIFF8) in the embedded engine: read from
// its compound file, plain or with an open password (RC4 or RC4
// CryptoAPI), cells read and written in memory, and saved in place: the
// written sheets' cell tables are laid out again, every other record and
// every other stream of the file keeps its bytes.  What this engine does
// not read (BIFF5 and older, XOR obfuscation) is UnsupportedFormat.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/spreadsheet.h"
#include "office/workbook_file.h"
#include "office/xls/biff_encryption.h"
#include "office/xls/biff_sheet.h"
#include "office/xls/shared_string_table.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/secret.h"
#include "office/xlsx/sheet_document.h"

namespace office::xls {

class XlsWorkbook : public Workbook {
 public:
  // Reads filename without taking its lock (for tools and tests).
  static std::unique_ptr<XlsWorkbook> open_file(const std::string& filename, const std::string& password);
  // The workbook in file, which the caller has opened (and locked).
  static std::unique_ptr<XlsWorkbook> open(WorkbookFile file, const std::string& password);
  // The same from bytes in memory; path is where save() writes (without
  // the checks against changes on disk).
  static std::unique_ptr<XlsWorkbook> open_bytes(std::string bytes, const std::string& password, std::string path);
  ~XlsWorkbook() override;

  Worksheet& worksheets(std::string_view name) override;
  void save() override;
  // A copy in the same format (the path must end in ".xls"): the file
  // save() would write, as a new file; the workbook stays bound to its own.
  void save_as(const std::string& path) override;
  std::string copy_extension() const override { return ".xls"; }
  const std::string& path() const override { return path_; }

  // The file save() would write, re-read and checked in memory: every cell
  // of each written sheet reads as before but the written ones, which read
  // what was written.
  std::string build_file();
  bool is_protected() const { return encryption_.has_value(); }
  bool modified() const;

  // For handing the workbook to another engine, as the package engine's
  // workbook offers them.
  xlsx::CellDifficulty difficulty(std::string_view sheet, int row, int column, bool for_write);
  std::vector<std::string> sheet_names() const;
  WorkbookFile* file() { return file_ ? &*file_ : nullptr; }

 private:
  class Sheet;
  struct Edit {
    std::size_t sheet;  // index in sheets_
    int row, column;
    CellValue value;
  };
  struct SheetEntry {
    std::string name;
    bool worksheet = false;          // not a chart, macro or module sheet
    std::size_t boundsheet_at = 0;   // the BOUNDSHEET record's offset in the stream
    std::size_t start = 0, end = 0;  // the substream
  };
  XlsWorkbook() = default;
  void load(std::string bytes, const std::string& password);
  void parse_stream();
  Sheet& sheet(std::string_view name);
  std::string build_stream() const;
  // The workbook read back from the new file (which is its original_).
  std::unique_ptr<XlsWorkbook> build_checked();
  void check_against(XlsWorkbook& again);
  void adopt(XlsWorkbook&& again);

  std::string path_;
  std::optional<WorkbookFile> file_;
  std::string original_;      // the file as read, written back when nothing changed
  xlsx::CompoundNode tree_;   // every stream of the file; the workbook stream's data left out
  // The workbook stream, decrypted.  Held by pointer: the sheets read it in
  // place, and a save hands them over with it.
  std::unique_ptr<std::string> stream_ = std::make_unique<std::string>();
  std::optional<BiffEncryption> encryption_;
  xlsx::SecretBytes password_;
  bool keep_key_ = false;     // encrypted streams beside the workbook's need the same key
  bool formulas_computed_ = true;
  std::size_t filepass_at_ = 0;  // the FILEPASS record's offset in the stream
  std::vector<SheetEntry> sheets_;  // in the workbook's order
  std::vector<std::size_t> layout_;  // indexes of sheets_ in stream order
  std::unique_ptr<SharedStringTable> strings_;
  std::map<std::size_t, std::unique_ptr<Sheet>> loaded_;  // by index in sheets_
  std::vector<Edit> edits_;
};

}  // namespace office::xls
