// The application the suite uses: the embedded engine for everything it can
// read and save (packages and legacy binary workbooks, each copied in its
// own format), and the legacy engine (LibreOffice Calc), started only when
// needed, for what the embedded engine refuses: binary workbooks it does
// not read (BIFF5, XOR obfuscation), and cells it cannot answer for as the
// spreadsheet application would: those workbooks are handed over at the
// first such cell, with the edits made so far.
#include <deque>
#include <future>
#include <optional>
#include <set>

#include "office/legacy_engine.h"
#include "office/settings.h"
#include "office/spreadsheet.h"
#include "office/workbook_file.h"
#include "office/xls/xls_workbook.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xlsx_application.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office {
namespace {

class DefaultApplication;

// The embedded engine's side of a workbook that may move to the legacy
// engine: a package (whose file the legacy engine takes over, lock and
// all) or a binary workbook (reopened there from its file).
class Embedded {
 public:
  virtual ~Embedded() = default;
  virtual Workbook& book() = 0;
  virtual xlsx::CellDifficulty difficulty(const std::string& sheet, int row, int column, bool for_write) = 0;
  // The same workbook in `legacy`, or null when it cannot move (opened from
  // bytes).  On success this side lets go of the workbook.  On failure
  // book() may be a new object over the same file (reopened(); the edits
  // are to be made again), or gone (alive() false).
  virtual Workbook* hand_over(detail::LegacyEngine& legacy, const std::string& password) = 0;
  virtual bool alive() const { return true; }
  virtual bool reopened() const { return false; }
  // SaveCopyAs, in the format copy_extension() names.
  virtual void save_as(const std::string& path) = 0;
  virtual std::string copy_extension() const = 0;
};

class EmbeddedPackage : public Embedded {
 public:
  EmbeddedPackage(xlsx::XlsxApplication& app, xlsx::XlsxWorkbook& book) : app_(app), book_(book) {}
  Workbook& book() override { return book_; }
  xlsx::CellDifficulty difficulty(const std::string& sheet, int row, int column, bool for_write) override {
    return book_.difficulty(sheet, row, column, for_write);
  }
  Workbook* hand_over(detail::LegacyEngine& legacy, const std::string& password) override {
    WorkbookFile* file = book_.file();
    if (!file) return nullptr;
    Workbook& moved = legacy.take_over(*file, password, book_.is_protected(), book_.sheet_names());
    app_.close(book_);
    return &moved;
  }
  void save_as(const std::string& path) override { book_.save_as(path); }
  std::string copy_extension() const override { return book_.copy_extension(); }

 private:
  xlsx::XlsxApplication& app_;
  xlsx::XlsxWorkbook& book_;
};

class EmbeddedBinary : public Embedded {
 public:
  explicit EmbeddedBinary(std::unique_ptr<xls::XlsWorkbook> book) : book_(std::move(book)) {}
  Workbook& book() override { return *book_; }
  xlsx::CellDifficulty difficulty(const std::string& sheet, int row, int column, bool for_write) override {
    return book_->difficulty(sheet, row, column, for_write);
  }
  Workbook* hand_over(detail::LegacyEngine& legacy, const std::string& password) override {
    WorkbookFile* file = book_->file();
    if (!file) return nullptr;
    // What the legacy engine loads must be what was read here.  Its open
    // takes the lock again, so ours goes first; if the move fails, the
    // workbook comes back here.
    file->check_unchanged();
    const std::string path = file->path();
    const OpenMode mode = file->mode();
    book_.reset();
    try {
      return &legacy.workbooks_open(path, password, mode);
    } catch (const SpreadsheetError&) {
      reopened_ = true;
      book_ = xls::XlsWorkbook::open(
          WorkbookFile(path, mode, WorkbookFile::Locking::Take, xlsx::kMaxBinaryFileBytes), password);
      throw;
    }
  }
  bool alive() const override { return book_ != nullptr; }
  bool reopened() const override { return reopened_; }
  // The copy is a binary workbook too, written here: no office suite is
  // needed, and every other record and stream keeps its bytes.
  void save_as(const std::string& path) override { book_->save_as(path); }
  std::string copy_extension() const override { return ".xls"; }

 private:
  std::unique_ptr<xls::XlsWorkbook> book_;
  bool reopened_ = false;
};

// A workbook that starts in the embedded engine and may move to the legacy
// engine.  References to it and its sheets stay valid either way.
class SwitchingWorkbook : public Workbook {
 public:
  SwitchingWorkbook(DefaultApplication& app, std::unique_ptr<Embedded> embedded, std::string password)
      : app_(app), embedded_(std::move(embedded)), password_(std::move(password)), path_(embedded_->book().path()) {}

  Worksheet& worksheets(std::string_view name) override;
  void save() override { current().save(); }
  void save_as(const std::string& path) override {
    if (embedded_) {
      if (!embedded_->alive()) throw *handover_failed_;
      embedded_->save_as(path);
    } else {
      legacy_->save_as(path);
    }
  }
  std::string copy_extension() const override {
    return embedded_ ? embedded_->copy_extension() : legacy_->copy_extension();
  }
  const std::string& path() const override { return path_; }

 private:
  class Sheet : public Worksheet {
   public:
    Sheet(SwitchingWorkbook& book, std::string name, Worksheet& embedded)
        : book_(book), name_(std::move(name)), current_(&embedded) {}
    std::string cell_text(int row, int column) override {
      book_.hand_over_if(name_, row, column, false);
      return current_->cell_text(row, column);
    }
    void set_cell(int row, int column, const CellValue& value) override {
      book_.hand_over_if(name_, row, column, true);
      current_->set_cell(row, column, value);
      if (book_.embedded_) edits_.push_back({row, column, value});
    }

   private:
    friend class SwitchingWorkbook;
    struct Edit {
      int row, column;
      CellValue value;
    };
    SwitchingWorkbook& book_;
    std::string name_;
    Worksheet* current_;
    std::vector<Edit> edits_;  // made in the embedded engine, for a hand-over
  };

  Workbook& current() {
    if (embedded_ && !embedded_->alive()) throw *handover_failed_;
    if (embedded_) return embedded_->book();
    return *legacy_;
  }
  void hand_over_if(const std::string& sheet, int row, int column, bool for_write);
  // Points every sheet handed out at `book` and makes the edits again.
  void attach(Workbook& book);

  DefaultApplication& app_;
  std::unique_ptr<Embedded> embedded_;  // null once handed over
  Workbook* legacy_ = nullptr;
  std::string password_;
  std::string path_;
  std::deque<Sheet> sheets_;
  std::optional<SpreadsheetError> handover_failed_;
};

class DefaultApplication : public Application {
 public:
  Workbook& workbooks_open(const std::string& filename, const std::string& password,
                           OpenMode mode = OpenMode::Edit) override {
    check_running();
    std::string path = resolve_workbook_path(filename);
    for (auto& s : switching_) {
      if (s->path() == path) return *(active_ = s.get());
    }
    if (legacy_paths_.count(path)) return *(active_ = &legacy_->workbooks_open(path, password, mode));
    if (is_legacy(path)) {
      if (binary_workbooks_to_office() && legacy()) return open_in_office(path, password, mode);
      return open_binary(path, password, mode);
    }
    std::optional<xlsx::Unlocked> ahead = take_unlocked(path, password);
    xlsx::XlsxWorkbook& book = embedded_.open(path, password, mode, ahead ? &*ahead : nullptr);
    switching_.push_back(
        std::make_unique<SwitchingWorkbook>(*this, std::make_unique<EmbeddedPackage>(embedded_, book), password));
    return *(active_ = switching_.back().get());
  }
  // A protected package's key is derived on a thread of its own meanwhile:
  // the derivation alone takes longer than the rest of the opening.
  void expect_open(const std::string& filename, const std::string& password) override {
    if (quit_) return;
    std::string path;
    try {
      path = resolve_workbook_path(filename);
    } catch (const SpreadsheetError&) {
      return;  // the open will say why
    }
    if (ahead_ && ahead_->path == path && ahead_->password == password) return;
    ahead_.emplace(Ahead{path, password,
                         std::async(std::launch::async, [path, password] { return xlsx::unlock_ahead(path, password); })});
  }
  void set_display_alerts(bool on) override {
    check_running();
    display_alerts_ = on;
    embedded_.set_display_alerts(on);
    if (legacy_) legacy_->set_display_alerts(on);
  }
  bool display_alerts() const override {
    check_running();
    return display_alerts_;
  }
  Workbook& active_workbook() override {
    check_running();
    if (!active_) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "没有打开的工作簿");
    return *active_;
  }
  void quit() override {
    if (quit_) return;
    quit_ = true;
    active_ = nullptr;
    ahead_.reset();
    switching_.clear();
    embedded_.quit();
    if (legacy_) legacy_->quit();
    legacy_.reset();
  }
  ~DefaultApplication() override { quit(); }

  // What expect_open() unlocked for path with password, once (waiting for
  // it when it is still at work); nothing when it was for another file.
  std::optional<xlsx::Unlocked> take_unlocked(const std::string& path, const std::string& password) {
    if (!ahead_) return std::nullopt;
    Ahead a = std::move(*ahead_);
    ahead_.reset();
    std::optional<xlsx::Unlocked> out = a.unlocked.get();
    if (a.path != path || a.password != password) return std::nullopt;
    return out;
  }

  // The legacy engine, started on first use; null when this build has none.
  detail::LegacyEngine* legacy() {
    if (!legacy_) {
      legacy_ = detail::create_legacy_engine();
      if (legacy_) legacy_->set_display_alerts(display_alerts_);
    }
    return legacy_.get();
  }

 private:
  // A binary workbook: the embedded engine unless it refuses the format.
  Workbook& open_binary(const std::string& path, const std::string& password, OpenMode mode) {
    std::unique_ptr<xls::XlsWorkbook> book;
    try {
      book = xls::XlsWorkbook::open(
          WorkbookFile(path, mode, WorkbookFile::Locking::Take, xlsx::kMaxBinaryFileBytes), password);
    } catch (const SpreadsheetError& e) {
      if (e.kind() != SpreadsheetErrorKind::UnsupportedFormat) throw;
      if (!legacy()) {
        throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat,
                               std::string(e.what()) + "；没有安装 LibreOffice，打不开这个工作簿");
      }
      return open_in_office(path, password, mode);
    }
    switching_.push_back(
        std::make_unique<SwitchingWorkbook>(*this, std::make_unique<EmbeddedBinary>(std::move(book)), password));
    return *(active_ = switching_.back().get());
  }
  Workbook& open_in_office(const std::string& path, const std::string& password, OpenMode mode) {
    Workbook& opened = legacy_->workbooks_open(path, password, mode);
    legacy_paths_.insert(path);
    return *(active_ = &opened);
  }
  // The setting xls_engine = libreoffice sends every binary workbook to the
  // office (where one is installed), should the embedded engine ever be the
  // wrong one for a school's files.
  static bool binary_workbooks_to_office() {
    std::optional<std::string> engine = read_setting("xls_engine");
    return engine && *engine == "libreoffice";
  }
  static bool is_legacy(const std::string& path) {
    try {
      std::string bytes = read_workbook_file(path, xlsx::kMaxFileBytes);
      return xlsx::detect_file_kind(bytes) == xlsx::FileKind::LegacyBinary;
    } catch (const SpreadsheetError&) {
      return false;
    }
  }
  void check_running() const {
    if (quit_) throw SpreadsheetError(SpreadsheetErrorKind::Closed, "电子表格程序已经退出");
  }

  struct Ahead {
    std::string path, password;
    std::future<std::optional<xlsx::Unlocked>> unlocked;
  };
  std::optional<Ahead> ahead_;
  xlsx::XlsxApplication embedded_;
  std::unique_ptr<detail::LegacyEngine> legacy_;
  std::set<std::string> legacy_paths_;  // binary workbooks opened there directly
  std::vector<std::unique_ptr<SwitchingWorkbook>> switching_;
  Workbook* active_ = nullptr;
  bool display_alerts_ = true;
  bool quit_ = false;
};

Worksheet& SwitchingWorkbook::worksheets(std::string_view name) {
  Worksheet& now = current().worksheets(name);
  for (Sheet& s : sheets_) {
    if (s.current_ == &now) return s;
  }
  sheets_.emplace_back(*this, std::string(name), now);
  return sheets_.back();
}

// The embedded engine reads a formula nobody has computed as its stored
// value (empty, or what a library wrote) and refuses to write over a
// shared formula's first cell or among records it cannot place; the
// spreadsheet application computes the one and rewrites the others.  The
// legacy engine does both, so the workbook moves there.
void SwitchingWorkbook::hand_over_if(const std::string& sheet, int row, int column, bool for_write) {
  if (!embedded_) return;
  if (embedded_->difficulty(sheet, row, column, for_write) == xlsx::CellDifficulty::None) return;
  if (handover_failed_) throw *handover_failed_;
  detail::LegacyEngine* legacy = app_.legacy();
  if (!legacy) return;  // nothing better to offer: the embedded answer stands
  Workbook* moved = nullptr;
  try {
    moved = embedded_->hand_over(*legacy, password_);
  } catch (const SpreadsheetError& e) {
    handover_failed_ = e;
    if (embedded_->alive() && embedded_->reopened()) attach(embedded_->book());
    throw;
  }
  if (!moved) return;
  legacy_ = moved;
  embedded_.reset();
  attach(*legacy_);
}

void SwitchingWorkbook::attach(Workbook& book) {
  for (Sheet& s : sheets_) {
    s.current_ = &book.worksheets(s.name_);
    for (const auto& e : s.edits_) s.current_->set_cell(e.row, e.column, e.value);
    if (!embedded_) s.edits_.clear();
  }
}

}  // namespace

std::unique_ptr<Application> create_application() { return std::make_unique<DefaultApplication>(); }

}  // namespace office
