#pragma once
// The embedded engine's workbook: a package read from a plain or
// password-protected file, worksheets edited in memory, and a save that
// rewrites only the edited worksheet parts.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/spreadsheet.h"
#include "office/workbook_file.h"
#include "office/xlsx/encryption.h"
#include "office/xlsx/package_parts.h"
#include "office/xlsx/sheet_document.h"
#include "office/xlsx/zip_package.h"

namespace office::xlsx {

enum class FileKind {
  Package,       // a zip package
  Protected,     // a compound file holding an encrypted package
  LegacyBinary,  // a compound file holding a binary workbook (.xls)
  Unknown,
};
// What kind of file bytes is, from its first bytes and, for compound files,
// its streams.  Never throws.
FileKind detect_file_kind(std::string_view bytes);

// A protected file unlocked ahead of its opening (Application::expect_open):
// the plain package and what a save reuses, for the file's bytes as read.
struct Unlocked {
  std::array<unsigned char, 32> digest{};  // SHA-256 of the file's bytes
  std::string package;
  std::optional<AgileProtection> protection;  // Agile files only
  ~Unlocked();
};
// Reads and unlocks the protected file at path; nothing when it is not a
// protected package or does not unlock.  Never throws.
std::optional<Unlocked> unlock_ahead(const std::string& path, const std::string& password);

class XlsxWorkbook : public Workbook {
 public:
  // Reads filename (symbolic links resolved) without taking its lock (the
  // application takes it; this is for tools and tests).  The password is
  // used only when the file is protected.
  static std::unique_ptr<XlsxWorkbook> open_file(const std::string& filename, const std::string& password);
  // The workbook in file, which the caller has opened (and locked); with
  // ahead, unlocked already when the file is still what ahead was made of.
  static std::unique_ptr<XlsxWorkbook> open(WorkbookFile file, const std::string& password,
                                            const Unlocked* ahead = nullptr);
  // The same from bytes already in memory; path is where save() writes
  // (without the checks against changes on disk).
  static std::unique_ptr<XlsxWorkbook> open_bytes(std::string bytes, const std::string& password,
                                                  std::string path, const Unlocked* ahead = nullptr);
  ~XlsxWorkbook() override;

  Worksheet& worksheets(std::string_view name) override;
  void save() override;
  void save_as(const std::string& path) override;
  const std::string& path() const override { return path_; }

  // The file save() would write, already re-read and checked in memory.
  std::string build_file();
  bool is_protected() const { return protected_; }

  // For handing the workbook to another engine: why this engine would not
  // give the spreadsheet application's answer for a cell of a sheet, the
  // sheets' names in order, and the file it holds (null when opened from
  // bytes).
  CellDifficulty difficulty(std::string_view sheet, int row, int column, bool for_write);
  std::vector<std::string> sheet_names() const;
  WorkbookFile* file() { return file_ ? &*file_ : nullptr; }

 private:
  class Sheet;
  XlsxWorkbook() = default;
  Sheet& sheet(std::string_view name);
  void load_package(std::string package);
  std::string build(std::string& package);

  std::string path_;
  std::optional<WorkbookFile> file_;
  bool protected_ = false;
  std::string password_;  // kept only for protected files that need new keys
  std::optional<AgileProtection> protection_;
  std::unique_ptr<ZipPackage> zip_;
  PackageParts parts_;
  std::unique_ptr<SharedStrings> strings_;
  std::map<std::string, std::unique_ptr<Sheet>> sheets_;  // by part name
};

// The protected form of a plain package (fresh keys), for preparing files.
std::string protect_package(std::string_view package, const std::string& password);

}  // namespace office::xlsx
