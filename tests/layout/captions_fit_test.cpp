// Every form of every program, in the states that show its texts: each
// caption fits its control in its font (the fonts the programs ship their
// aliases for, measured as the real backend lays the text out), and each
// control with a text lies inside what its container shows.  The forms
// run on the simulated platform; only the fonts are real.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include <unistd.h>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "document_viewer/form1.h"
#include "office/simulated_word_processor.h"
#include "picture_viewer/form1.h"
#include "platform/qt/display_painter.h"
#include "platform/sim/sim_platform.h"
#include "runtime/session.h"
#include "toolbar/tutorbar_app.h"

namespace {

using namespace platform;

// The fonts and their aliases as the programs have them; no window system.
void ensure_fonts() {
  static std::unique_ptr<QGuiApplication> app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A runtime folder of its own when the session has none (Qt warns).
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      static std::string dir = "/tmp/captions-fit-XXXXXX";
      if (::mkdtemp(dir.data())) {
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        std::atexit([] { ::rmdir(dir.c_str()); });
      }
    }
    if (const char* bin = std::getenv("SUITE_BIN_DIR"); bin && !std::getenv("FONTCONFIG_FILE"))
      ::setenv("FONTCONFIG_FILE", (std::string(bin) + "/fonts.conf").c_str(), 1);
    static int argc = 1;
    static char name[] = "captions_fit_test";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

QString display_text(const std::string& utf8) {
  QString s = QString::fromStdString(utf8);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

QRect qrect(const RectPx& r) { return QRect(r.x, r.y, r.width, r.height); }

int align_flag(Align a) {
  switch (a) {
    case Align::Left: return Qt::AlignLeft;
    case Align::Right: return Qt::AlignRight;
    case Align::Center: return Qt::AlignHCenter;
  }
  return Qt::AlignLeft;
}

// The height a text's ink needs: every line but the last at the face's
// line spacing, the last down to the lowest ink of the text (a face's line
// may be taller than its glyphs: the clock's digits stand in a label just
// big enough for them).
int ink_height(const QFontMetrics& fm, const QString& text, int lines) {
  const QRect ink = fm.tightBoundingRect(text);
  return (lines - 1) * fm.lineSpacing() + fm.ascent() + std::max(0, ink.bottom() + 1);
}

// Captions of the design that do not fit even in faces metric-compatible
// with the design's own, with why they are let through.
struct KnownMisfit {
  const char* text;
  const char* why;
};
constexpr KnownMisfit kKnownMisfits[] = {
    {"5. 点击“退出”按钮退出程序。",
     "155 px of Times New Roman (Liberation Serif has its metrics) and Chinese in a label the design makes 152 px wide"},
};

bool known_misfit(const std::string& text) {
  for (const KnownMisfit& k : kKnownMisfits)
    if (text == k.text) return true;
  return false;
}

// What does not fit in one view's picture, one line each.
std::vector<std::string> misfits(const platform_sim::SimView& view) {
  std::vector<std::string> out;
  const RectPx client{0, 0, view.geometry().width - view.frame_extents().left - view.frame_extents().right,
                      view.geometry().height - view.frame_extents().top - view.frame_extents().bottom};
  auto fits = [&](const std::string& what, const std::string& text, const QSize& need, const RectPx& have) {
    if (known_misfit(text) || (need.width() <= have.width && need.height() <= have.height)) return;
    out.push_back(what + " \"" + text + "\" needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) +
                  " px, has " + std::to_string(have.width) + "x" + std::to_string(have.height));
  };
  // The text lies inside what its container shows (the item's clip) and
  // inside the client area: the design may let a control overhang, never
  // its text.
  auto inside = [&](const std::string& text, const QRect& r, const RectPx& clip) {
    RectPx shown = client;
    if (!clip.empty()) shown = shown.intersected(clip);
    const RectPx t{r.x(), r.y(), r.width(), r.height()};
    if (known_misfit(text) || t.intersected(shown) == t) return;
    out.push_back("\"" + text + "\" at " + std::to_string(t.x) + "," + std::to_string(t.y) + " " + std::to_string(t.width) +
                  "x" + std::to_string(t.height) + " is not inside what its container shows");
  };
  for (const DisplayItem& item : view.content()) {
    std::visit(
        [&](const auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, TextItem>) {
            if (blank(it.text)) return;
            const QFontMetrics fm(platform_qt::to_qfont(it.font, 15));
            const QString text = display_text(it.text);
            const int flags = Qt::AlignTop | align_flag(it.align) | (it.word_wrap ? Qt::TextWordWrap : 0);
            const QRect laid = fm.boundingRect(qrect(it.rect), flags, text);
            const int lines = std::max(1, (laid.height() + fm.lineSpacing() / 2) / fm.lineSpacing());
            const QSize need(laid.width(), ink_height(fm, text, lines));
            fits("label", it.text, need, it.rect);
            inside(it.text, QRect(laid.x(), it.rect.y, laid.width(), need.height()), item.clip);
          } else if constexpr (std::is_same_v<T, ButtonItem>) {
            if (blank(it.caption)) return;
            const QFontMetrics fm(platform_qt::to_qfont(it.font, 15));
            const QString text = display_text(it.caption);
            // Within the button's raised edges (2 px each side).
            fits("button", it.caption, QSize(fm.horizontalAdvance(text) + 4, fm.tightBoundingRect(text).height() + 4), it.rect);
            inside(it.caption, qrect(it.rect), item.clip);
          } else if constexpr (std::is_same_v<T, TextBoxItem>) {
            if (blank(it.text)) return;
            const QFontMetrics fm(platform_qt::to_qfont(it.font, 15));
            const QString text = display_text(it.text);
            const int edge = (it.border ? 2 : 0) + 1;  // the sunken edge and the text margin
            fits("text box", it.text, QSize(fm.horizontalAdvance(text) + 2 * edge, ink_height(fm, text, 1) + 2 * edge), it.rect);
            inside(it.text, qrect(it.rect), item.clip);
          } else if constexpr (std::is_same_v<T, FrameItem>) {
            if (blank(it.caption)) return;
            const QFontMetrics fm(platform_qt::to_qfont(it.font, 15));
            const QString text = display_text(it.caption);
            const QSize need(8 + fm.horizontalAdvance(text) + 2, ink_height(fm, text, 1));
            fits("frame", it.caption, need, it.rect);
            inside(it.caption, QRect(it.rect.x, it.rect.y, need.width(), need.height()), item.clip);
          }
        },
        item.body);
  }
  return out;
}

// The visible views of a simulated platform, each checked.
void expect_every_view_fits(const platform_sim::SimPlatform& sim, const std::string& state) {
  int checked = 0;
  for (const platform_sim::SimView* v : sim.views()) {
    if (!v->visible()) continue;
    ++checked;
    for (const std::string& m : misfits(*v)) ADD_FAILURE() << state << ", " << v->caption() << ": " << m;
  }
  EXPECT_GT(checked, 0) << state << ": no form shown";
}

struct State {
  std::string name;
  // Brings a program into the state on a fresh simulated platform, then
  // checks every view it shows.
  std::function<void(platform_sim::SimPlatform&)> run;
};

class CaptionsFit : public ::testing::TestWithParam<State> {
 protected:
  void SetUp() override { ensure_fonts(); }
};

TEST_P(CaptionsFit, EveryCaptionFitsItsControlAndEveryControlItsContainer) {
  platform_sim::SimPlatform sim;
  sim.set_cursor_px(683, 600);
  GetParam().run(sim);
}

// The toolbar's seven buttons and its status line, in its states.
void tutorbar(platform_sim::SimPlatform& sim, int open_button, int advance_ms) {
  runtime::Session session{sim};
  toolbar::TutorbarApp app{session};
  app.start();
  sim.advance(advance_ms);
  if (open_button >= 0) {
    auto* bar = sim.find_view("Chalkwise");
    ASSERT_NE(bar, nullptr);
    sim.click(*bar, (270 + 180 + 1700 * open_button + 180) / 15.0, (480 + 285 + 180) / 15.0);
    sim.advance(100);
  }
  expect_every_view_fits(sim, "Tutorbar");
}

void pagewell(platform_sim::SimPlatform& sim, bool loading) {
  office::SimulatedWordProcessors word;
  runtime::Session session{sim};
  session.AppTitle(document_viewer::kProgramTitle);
  if (loading) sim.add_file(sim.desktop_folder() + "/JXSC.docx");
  runtime::FormRef<document_viewer::Form1> form{[&] { return std::make_unique<document_viewer::Form1>(session, word); }};
  session.start([&] { form->Show(); });
  sim.advance(100);
  expect_every_view_fits(sim, loading ? "Pagewell loading" : "Pagewell prompt");
  form.Unload();
}

// 0: as started; 1: the help panel (帮助); 2: frame marking (画框) with its palette.
void lumenpane(platform_sim::SimPlatform& sim, int panel) {
  runtime::Session session{sim};
  session.AppTitle(picture_viewer::kProgramTitle);
  sim.add_picture(sim.program_folder() + "/" + picture_viewer::kSampleFile, 418, 260);
  sim.add_file(sim.desktop_folder());
  runtime::FormRef<picture_viewer::FORM1> form{[&] { return std::make_unique<picture_viewer::FORM1>(session); }};
  session.start([&] { form.Load(); });
  if (panel > 0) {
    runtime::CommandButton& b = panel == 1 ? form->Command6 : form->Command5;
    auto* v = sim.find_view(picture_viewer::kCaption);
    ASSERT_NE(v, nullptr);
    sim.click(*v, (b.abs_left() + b.Width() / 2) / 15, (b.abs_top() + b.Height() / 2) / 15);
  }
  expect_every_view_fits(sim, panel == 0 ? "Lumenpane" : panel == 1 ? "Lumenpane help" : "Lumenpane marking");
  form.Unload();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CaptionsFit,
    ::testing::Values(State{"ToolbarLoading", [](auto& sim) { tutorbar(sim, -1, 0); }},
                      State{"ToolbarSliding", [](auto& sim) { tutorbar(sim, -1, 600); }},
                      State{"ToolbarDocked", [](auto& sim) { tutorbar(sim, -1, 2000); }},
                      State{"RollCall", [](auto& sim) { tutorbar(sim, 3, 2000); }},
                      State{"TimeReminder", [](auto& sim) { tutorbar(sim, 4, 2000); }},
                      State{"PagewellPrompt", [](auto& sim) { pagewell(sim, false); }},
                      State{"PagewellLoading", [](auto& sim) { pagewell(sim, true); }},
                      State{"Lumenpane", [](auto& sim) { lumenpane(sim, 0); }},
                      State{"LumenpaneHelp", [](auto& sim) { lumenpane(sim, 1); }},
                      State{"LumenpaneMarking", [](auto& sim) { lumenpane(sim, 2); }}),
    [](const ::testing::TestParamInfo<State>& info) { return info.param.name; });

}  // namespace
