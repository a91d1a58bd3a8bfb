// The Writer session on a real LibreOffice under Xvfb + openbox, hosted in
// plain windows of the test's own, on documents LibreOffice makes at test
// time.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "office/libreoffice/writer_file_type.h"
#include "office/libreoffice/writer_session.h"
#include "office/tests/office_probe.h"
#include "office/tests/test_support.h"
#include "platform/qt/testing/x11_testkit.h"

namespace office {
namespace {

using libreoffice::OfficeOptions;
using libreoffice::OfficeScreen;
using libreoffice::WriterLoadResult;
using libreoffice::WriterSession;
using Clock = std::chrono::steady_clock;
namespace kit = x11_testkit;

class WriterSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    docs_ = new test::TempDir;
    auto r = test::run({test::python(), test::tool("make_writer_docs.py"), docs_->path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete docs_;
    docs_ = nullptr;
  }
  void SetUp() override {
    if (!kit::display_available()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(std::filesystem::exists(docs_->file("two_pages.docx")));
  }
  static OfficeOptions on_screen() {
    OfficeOptions o;
    o.screen = OfficeScreen::X11;
    return o;
  }
  static test::TempDir* docs_;
};
test::TempDir* WriterSessionTest::docs_ = nullptr;

bool dark(kit::Rgb c) { return c.r < 80 && c.g < 80 && c.b < 80; }

// The first row of `img` holding a dark pixel, or -1.
int first_dark_row(const kit::Image& img) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (dark(img.at(x, y))) return y;
  return -1;
}

// The share of pure white pixels in a row.
double white_share(const kit::Image& img, int row) {
  int white = 0;
  for (int x = 0; x < img.width; ++x) white += img.at(x, row) == kit::Rgb{255, 255, 255};
  return static_cast<double>(white) / img.width;
}

// Viewable top-level windows: a dialog of the office would add one.
int viewable_top_levels() {
  int n = 0;
  for (auto w : kit::stacking_order())
    if (kit::window_viewable(w)) ++n;
  return n;
}

bool process_gone(pid_t pid) { return pid <= 0 || ::kill(pid, 0) != 0; }

TEST_F(WriterSessionTest, HostsTheDocumentPageFromItsFirstLineWithoutChrome) {
  // A "frame" window and, inside it, the "picture box" the office goes
  // into, shifted as the viewer shifts it: the frame shows the picture box
  // from (240, 207) on.
  const kit::Rect frame_rect{100, 100, 700, 330};
  kit::Window frame = kit::create_window(frame_rect, {128, 128, 128});
  kit::Window picture = kit::create_window({-240, -207, 1200, 540}, {255, 255, 255}, frame);
  int top_levels_before = viewable_top_levels();

  WriterSession session(on_screen());
  ASSERT_TRUE(session.connect());
  pid_t pid = session.office_pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(session.host(picture, 1365, 827));
  ASSERT_EQ(session.load(docs_->file("two_pages.docx")), WriterLoadResult::Loaded);
  ASSERT_TRUE(session.strip_chrome());
  ASSERT_TRUE(session.set_zoom(102));
  ASSERT_TRUE(session.jump_to_first_page());
  ASSERT_TRUE(session.cursor_to_start());
  auto view = session.view_data();
  auto page = session.first_page();
  ASSERT_TRUE(view && page);
  EXPECT_EQ(page->width_twips, 11906);  // A4
  long margin = page->left_margin_twips;
  EXPECT_EQ(view->zoom_percent, 102);
  // The first text line at the frame's top, the page's left edge at its left.
  int y = 207 - static_cast<int>((view->cursor_top_twips - view->visible_top_twips) * 102 / 100 / 15);
  int x = 240 - static_cast<int>((view->cursor_left_twips - margin - view->visible_left_twips) * 102 / 100 / 15);
  ASSERT_TRUE(session.show_slot(x, y));

  kit::Image shot;
  ASSERT_TRUE(kit::wait_until(
      [&] {
        shot = kit::grab_rect(frame_rect);
        return first_dark_row(shot) >= 0;
      },
      10000))
      << "no text shown in the frame";
  // The large first line's letters start a few pixels below the frame's
  // top (its line height has some air above the capitals), never above it.
  int first = first_dark_row(shot);
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 24);
  // No menu bar, toolbar or ruler: the rows above the text are the page's
  // white across the whole frame (but for the letters' soft edges).
  for (int row = 0; row < first; ++row) EXPECT_GE(white_share(shot, row), 0.95) << "row " << row;
  EXPECT_EQ(viewable_top_levels(), top_levels_before);

  // Zoom reads back, and the view follows.
  ASSERT_TRUE(session.set_zoom(120));
  EXPECT_EQ(session.zoom(), 120);
  auto zoomed = session.view_data();
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->zoom_percent, 120);
  EXPECT_TRUE(session.refresh());

  // Closing leaves no document; the file is untouched.
  std::string before = test::read_file(docs_->file("two_pages.docx"));
  ASSERT_TRUE(session.close_document());
  EXPECT_EQ(session.document_count(), 0);
  EXPECT_EQ(test::read_file(docs_->file("two_pages.docx")), before);

  // Damaged files, files that are no documents and a document that asks
  // for its password fail to load, each for its reason, quickly and
  // without any window of the office.
  test::write_file(docs_->file("empty.docx"), "");
  const struct {
    const char* name;
    WriterLoadResult result;
  } failing[] = {
      {"damaged.docx", WriterLoadResult::Damaged},
      {"not_a_document.docx", WriterLoadResult::NotADocument},
      {"password.doc", WriterLoadResult::PasswordProtected},
      {"empty.docx", WriterLoadResult::Damaged},
      {"missing.docx", WriterLoadResult::Missing},
  };
  for (const auto& f : failing) {
    auto t0 = Clock::now();
    EXPECT_EQ(session.load(docs_->file(f.name)), f.result) << f.name;
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5)) << f.name;
    EXPECT_EQ(viewable_top_levels(), top_levels_before) << f.name;
    EXPECT_TRUE(session.alive()) << f.name;
  }

  // A document with a macro opens without the macro warning (the macro never
  // runs).
  ASSERT_EQ(session.load(docs_->file("macro.odt")), WriterLoadResult::Loaded);
  EXPECT_EQ(viewable_top_levels(), top_levels_before);
  ASSERT_TRUE(session.close_document());

  // A path with blanks, quotes and Chinese characters, of a .doc, beside a
  // lock file of another user: it opens, read-only, without a question.
  std::string odd = docs_->file("教学 素材 \"引号\" 'x'.doc");
  std::filesystem::copy_file(docs_->file("two_pages.doc"), odd);
  test::write_file(docs_->file(".~lock.教学 素材 \"引号\" 'x'.doc#"), "其他用户,otherhost,otherhost,01.01.2024 08:00,file:///home/other/.config/libreoffice/4;");
  ASSERT_EQ(session.load(odd), WriterLoadResult::Loaded);
  EXPECT_EQ(session.document_count(), 1);
  EXPECT_EQ(viewable_top_levels(), top_levels_before);

  session.terminate();
  EXPECT_TRUE(process_gone(pid));
  EXPECT_FALSE(session.alive());
  EXPECT_FALSE(session.refresh());
  kit::destroy_window(frame);
}

TEST_F(WriterSessionTest, AStoppedOfficeCostsAtMostASecondAndIsEnded) {
  kit::Window frame = kit::create_window({50, 50, 600, 300}, {128, 128, 128});
  WriterSession session(on_screen());
  ASSERT_TRUE(session.connect());
  ASSERT_TRUE(session.host(frame, 1365, 827));
  ASSERT_EQ(session.load(docs_->file("two_pages.docx")), WriterLoadResult::Loaded);
  pid_t pid = session.office_pid();
  ASSERT_TRUE(test::stop_process(pid));
  auto t0 = Clock::now();
  EXPECT_FALSE(session.refresh());
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
  EXPECT_FALSE(session.alive());
  // Every later call fails at once; the office is gone.
  t0 = Clock::now();
  EXPECT_FALSE(session.set_zoom(100));
  EXPECT_FALSE(session.document_count());
  EXPECT_FALSE(session.close_document());
  session.terminate();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(200));
  EXPECT_TRUE(process_gone(pid));
  kit::destroy_window(frame);
}

TEST(WriterFileType, ToldByTheContentWhateverTheName) {
  test::TempDir dir;
  const std::string zip_head("PK\x03\x04", 4);
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string{c, '\0'};
    return out;
  };
  // A stored first part named "mimetype" holding `type`, as OpenDocument
  // packages begin.
  auto odf = [&](const std::string& type) {
    std::string h = zip_head + std::string(14, '\0');
    for (int i = 0; i < 4; ++i) h += static_cast<char>((type.size() >> (8 * i)) & 0xFF);
    h += std::string(4, '\0') + std::string{8, 0, 0, 0} + "mimetype" + type + zip_head;
    return h;
  };
  const struct {
    const char* name;
    std::string bytes;
    libreoffice::WriterFileKind kind;
    const char* filter;
  } cases[] = {
      {"a.docx", zip_head + "[Content_Types].xml word/document.xml", libreoffice::WriterFileKind::WordXml, "MS Word 2007 XML"},
      {"from_a_web_page.doc", "{\\rtf1\\ansi hello}", libreoffice::WriterFileKind::Rtf, "Rich Text Format"},
      {"saved_page.doc", "<html><body><img src=\"http://127.0.0.1/x.png\"></body></html>",
       libreoffice::WriterFileKind::NotADocument, ""},
      {"b.doc", compound + utf16("Root Entry") + utf16("WordDocument"), libreoffice::WriterFileKind::Word97, "MS Word 97"},
      {"protected.docx", compound + utf16("EncryptedPackage"), libreoffice::WriterFileKind::WordXml, "MS Word 2007 XML"},
      {"sheet.doc", compound + utf16("Workbook"), libreoffice::WriterFileKind::NotADocument, ""},
      {"sheet.docx", zip_head + "xl/workbook.xml", libreoffice::WriterFileKind::NotADocument, ""},
      {"c.docx", odf("application/vnd.oasis.opendocument.text"), libreoffice::WriterFileKind::OpenDocument, "writer8"},
      {"drawing.odt", odf("application/vnd.oasis.opendocument.graphics"), libreoffice::WriterFileKind::NotADocument, ""},
      {"notes.docx", "just some text", libreoffice::WriterFileKind::NotADocument, ""},
      {"empty.doc", "", libreoffice::WriterFileKind::Empty, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(dir.file(c.name), c.bytes);
    const auto type = libreoffice::writer_file_type(dir.file(c.name));
    EXPECT_EQ(type.kind, c.kind);
    EXPECT_EQ(type.filter, c.filter);
  }
  EXPECT_EQ(libreoffice::writer_file_type(dir.file("missing.docx")).kind, libreoffice::WriterFileKind::Missing);
  EXPECT_EQ(libreoffice::writer_file_type(dir.path()).kind, libreoffice::WriterFileKind::Unreadable);
}

}  // namespace
}  // namespace office
