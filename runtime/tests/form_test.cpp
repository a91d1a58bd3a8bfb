#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "test_forms.h"

using runtime::FormRef;
using runtime_test::ProbeForm;

namespace {

struct FormTest : ::testing::Test {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[this] { return std::make_unique<ProbeForm>(session); }};
};

TEST_F(FormTest, ReferenceLoadsAndUnloadFreesState) {
  EXPECT_FALSE(probe.Loaded());
  probe->counter = 7;  // a reference to an unloaded form loads it
  EXPECT_TRUE(probe.Loaded());
  EXPECT_EQ(probe->loads, 1);
  probe.Load();  // loading a loaded form does nothing
  EXPECT_EQ(probe->loads, 1);
  session.dispatch([&] { probe.Unload(); });
  EXPECT_FALSE(probe.Loaded());
  session.dispatch([&] { probe.Unload(); });  // not loaded: nothing happens
  EXPECT_EQ(probe->counter, 0);               // a fresh load initialised the state again
  EXPECT_EQ(probe->loads, 1);
}

TEST_F(FormTest, UnloadFromOwnHandlerIsSafeAndCancelKeepsForm) {
  probe->refuse_unload = true;
  session.dispatch([&] { probe.Unload(); });
  EXPECT_TRUE(probe.Loaded());
  probe->refuse_unload = false;
  probe->Label1.OnClick = [this] {
    probe.Unload();
    probe.if_loaded();  // the object is still valid until the event returns
  };
  probe->Show();
  auto* v = sim.find_view("probe");
  ASSERT_NE(v, nullptr);
  sim.click(*v, 25, 25);
  EXPECT_FALSE(probe.Loaded());
  EXPECT_EQ(sim.find_view("probe"), nullptr);
}

TEST_F(FormTest, WidthWriteRunsResizeSynchronouslyAndNested) {
  probe->log.clear();
  probe->grow_on_resize = true;
  probe->Width(6000 + 15);
  // Each resize writes Width again before the outer write returns.
  const std::vector<std::string> want{"resize 6015x4500", "resize 7515x4500", "resize 9015x4500"};
  EXPECT_EQ(probe->log, want);
  EXPECT_EQ(probe->Width(), 9015);
  probe->log.clear();
  probe->Width(9015);  // the same size is no resize
  EXPECT_TRUE(probe->log.empty());
}

TEST_F(FormTest, ControlRefreshRepaintsItsAreaNowAndNothingElse) {
  probe->Show();
  auto* view = sim.find_view("probe");
  ASSERT_NE(view, nullptr);
  // Label1 covers (20, 20)-(100, 40) px.  Two strokes that are not retained:
  // one across the label, one well away from it.
  probe->Line(900, 450, 1200, 450, 0xFF);
  probe->Line(4500, 3000, 4800, 3000, 0xFF);
  ASSERT_EQ(view->transient().size(), 2u);
  const int updates = view->content_updates();
  probe->Label1.Refresh();
  EXPECT_EQ(view->content_updates(), updates + 1);
  EXPECT_EQ(view->transient().size(), 1u) << "only the stroke over the label is wiped";
  // A change made outside any event is pushed by it too.
  probe->Label1.Caption("now");
  probe->Label1.Refresh();
  const auto texts = view->texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "now"), texts.end());
}

// Where each transient line on the view starts (x, pixels), in paint order.
std::vector<int> transient_starts(const platform_sim::SimView& view) {
  std::vector<int> out;
  for (const auto& item : view.transient()) out.push_back(std::get<platform::LineItem>(item.body).from.x);
  return out;
}

TEST_F(FormTest, TakingBackTransientDrawingLeavesTheRestAsItWas) {
  probe->Show();
  auto& view = *sim.find_view("probe");
  probe->Line(4500, 3000, 4800, 3000, 0xFF);  // A at x 300 px
  const std::uint64_t from = probe->transient_mark();
  probe->Label1.Move(4400, 2900);  // over A: the repaint wipes it
  probe->Line(3000, 1500, 3300, 1500, 0xFF);  // B at x 200 px
  const std::uint64_t to = probe->transient_mark();
  probe->Line(1500, 2400, 1800, 2400, 0xFF);  // C at x 100 px
  ASSERT_EQ(transient_starts(view), (std::vector<int>{200, 100}));
  EXPECT_TRUE(probe->transient_drawn_between(from, to));

  probe->Label1.Move(300, 300);
  probe->take_back_transient(from, to);
  EXPECT_EQ(transient_starts(view), (std::vector<int>{300, 100})) << "A back, B gone, C kept";
  EXPECT_FALSE(probe->transient_drawn_between(from, to));
  probe->redraw_transient();
  EXPECT_EQ(transient_starts(view), (std::vector<int>{300, 100}));

  // Hidden and shown, the window is repainted whole: nothing comes back.
  probe->Hide();
  probe->Show();
  probe->redraw_transient();
  EXPECT_TRUE(view.transient().empty());
  EXPECT_FALSE(probe->transient_drawn_between(0, probe->transient_mark()));
}

TEST_F(FormTest, GeometryKeepsTwipsAndTheViewGetsWholePixels) {
  probe->Move(100, -1530, 12450, 1560);
  EXPECT_EQ(probe->Left(), 100);  // 100 twips is 6.67 px: the window is at 7 px
  for (int i = 0; i < 3; ++i) probe->Left(probe->Left() + 20);
  EXPECT_EQ(probe->Left(), 160);  // no pixel rounding creeps into the arithmetic
  probe->Left(100);
  EXPECT_EQ(probe->Top(), -1530);
  EXPECT_EQ(probe->view()->geometry(), (platform::RectPx{7, -102, 830, 104}));
}

TEST_F(FormTest, FramedFormTakesClientSizeFromFrame) {
  struct Framed : runtime::Form {
    explicit Framed(runtime::Session& s) : Form(s, "Framed") {
      BorderStyle(2);
      ClientSize(12450, 1560);
    }
  };
  sim.set_frame_for_framed_views({8, 31, 8, 8});
  FormRef<Framed> f{[this] { return std::make_unique<Framed>(session); }};
  f.Load();
  EXPECT_EQ(f->Width(), 12450 + 16 * 15);
  EXPECT_EQ(f->Height(), 1560 + 39 * 15);
  EXPECT_EQ(f->ScaleWidth(), 12450);
  EXPECT_EQ(f->ScaleHeight(), 1560);
}

TEST_F(FormTest, CaptionsRoundTripExactly) {
  const std::string text = "      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n　　";
  probe->Label1.Caption(text);
  probe->Caption(text);
  probe->Show();
  EXPECT_EQ(probe->Label1.Caption(), text);
  auto texts = sim.views().back()->texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], text);
  EXPECT_EQ(sim.views().back()->caption(), text);
}

TEST_F(FormTest, ContainersClipAndOffsetChildren) {
  probe->Show();
  const auto& content = sim.views().back()->content();
  // Frame1 at (2000,1000) twips, Image1 at (150,150) inside; no picture, so
  // check the frame and the label positions instead.
  bool saw_frame = false;
  for (const auto& item : content) {
    if (auto* fr = std::get_if<platform::FrameItem>(&item.body)) {
      EXPECT_EQ(fr->rect, (platform::RectPx{133, 67, 200, 133}));
      saw_frame = true;
    }
  }
  EXPECT_TRUE(saw_frame);
  EXPECT_DOUBLE_EQ(probe->Image1.abs_left(), 2150);
}

TEST_F(FormTest, ControlArraysAreBoundsChecked) {
  struct Arr : runtime::Form {
    explicit Arr(runtime::Session& s) : Form(s, "Arr") {}
    runtime::ControlArray<runtime::Shape> Shape1{*this, "Shape1", 0, 16};
  };
  Arr a(session);
  EXPECT_EQ(a.Shape1.UBound(), 16);
  EXPECT_EQ(a.Shape1(16).Index(), 16);
  EXPECT_THROW(a.Shape1(17), base::Error);
}

}  // namespace

TEST(FormHiddenContent, AHiddenFormPaintsNothingUntilItIsShown) {
  // A viewer lays out a huge picture at its natural size while hidden; the
  // view must not be asked to draw that.
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[&] { return std::make_unique<ProbeForm>(session); }};
  session.start([&] { probe.Load(); });
  auto* v = sim.find_view("probe");
  ASSERT_NE(v, nullptr);
  const int before = v->content_updates();
  session.dispatch([&] {
    probe->Label1.Move(600, 600, 1800, 300);
    probe->DoEvents();
  });
  EXPECT_EQ(v->content_updates(), before);
  session.dispatch([&] { probe->Show(); });
  EXPECT_EQ(v->content_updates(), before + 1);
  EXPECT_TRUE(v->visible());
  session.dispatch([&] { probe->Label1.Move(900, 600, 1800, 300); });
  EXPECT_EQ(v->content_updates(), before + 2);
}

namespace {

class Host : public runtime::Form {
 public:
  explicit Host(runtime::Session& s) : Form(s, "Host") {
    BorderStyle(0);
    Caption("host");
    Move(0, 0, 9000, 6000);
    Picture1.Move(600, 300, 3000, 1500);
  }
  runtime::PictureBox Picture1{*this, "Picture1"};
};

TEST(PictureBoxHandle, NativeChildFollowsTheBoxAndGoesWithTheForm) {
  platform_sim::SimPlatform sim;
  runtime::Session session(sim);
  runtime::FormRef<Host> host{[&] { return std::make_unique<Host>(session); }};
  host->Show();
  const std::uintptr_t h = host->Picture1.hWnd();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(host->Picture1.hWnd(), h);  // one window, made once
  auto* view = sim.find_view("host");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->children().at(h).rect, (platform::RectPx{40, 20, 200, 100}));
  session.dispatch([&] {
    host->Picture1.Move(1500, 1500);
    host->Picture1.Visible(false);
  });
  EXPECT_EQ(view->children().at(h).rect, (platform::RectPx{100, 100, 200, 100}));
  EXPECT_FALSE(view->children().at(h).visible);
  session.dispatch([&] { host.Unload(); });
  EXPECT_EQ(sim.find_view("host"), nullptr);
}

// A box larger than the frame it lies in, shifted up and left inside it (as
// the document viewer's host box is): its window keeps its full size and
// place, and shows only where the frame is.
class FramedHost : public runtime::Form {
 public:
  explicit FramedHost(runtime::Session& s) : Form(s, "FramedHost") {
    BorderStyle(0);
    Caption("framed");
    Move(0, 0, 9000, 6000);
    Frame2.Move(150, 300, 3000, 1500);
    Picture1.Container(Frame2);
    Picture1.Move(-1500, -750, 9000, 4500);
  }
  runtime::Frame Frame2{*this, "Frame2"};
  runtime::PictureBox Picture1{*this, "Picture1"};
};

TEST(PictureBoxHandle, NativeChildIsClippedByItsContainers) {
  platform_sim::SimPlatform sim;
  runtime::Session session(sim);
  runtime::FormRef<FramedHost> host{[&] { return std::make_unique<FramedHost>(session); }};
  host->Show();
  const std::uintptr_t h = host->Picture1.hWnd();
  auto* view = sim.find_view("framed");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->children().at(h).rect, (platform::RectPx{-90, -30, 600, 300}));
  EXPECT_EQ(view->children().at(h).clip, (platform::RectPx{10, 20, 200, 100}));
  // Moving the frame moves the clip with it; a frame moved off the box
  // leaves nothing of it.
  session.dispatch([&] { host->Frame2.Top(-8000); });
  EXPECT_EQ(view->children().at(h).rect, (platform::RectPx{-90, -583, 600, 300}));
  EXPECT_TRUE(view->children().at(h).clip.empty());
  session.dispatch([&] {
    host->Frame2.Top(300);
    host->Picture1.Left(0);
  });
  EXPECT_EQ(view->children().at(h).rect, (platform::RectPx{10, -30, 600, 300}));
  EXPECT_EQ(view->children().at(h).clip, (platform::RectPx{10, 20, 200, 100}));
}

// A windowed control stacked above the frame (a title strip across the
// frame's top) covers the box's window too; one below it does not.
class StripHost : public FramedHost {
 public:
  explicit StripHost(runtime::Session& s) : FramedHost(s) {
    Strip.Move(0, 0, 9000, 420);
    Below.Move(0, 1500, 9000, 600);
    Below.ZOrder(1);
  }
  runtime::PictureBox Strip{*this, "Strip"};
  runtime::PictureBox Below{*this, "Below"};
};

TEST(PictureBoxHandle, NativeChildIsCoveredByWindowedControlsAbove) {
  platform_sim::SimPlatform sim;
  runtime::Session session(sim);
  runtime::FormRef<StripHost> host{[&] { return std::make_unique<StripHost>(session); }};
  host->Show();
  const std::uintptr_t h = host->Picture1.hWnd();
  auto* view = sim.find_view("framed");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->children().at(h).clip, (platform::RectPx{10, 28, 200, 92}));
  session.dispatch([&] { host->Strip.Visible(false); });
  EXPECT_EQ(view->children().at(h).clip, (platform::RectPx{10, 20, 200, 100}));
}

}  // namespace

namespace {

class ButtonRow : public runtime::Form {
 public:
  explicit ButtonRow(runtime::Session& s) : Form(s, "ButtonRow") {
    BorderStyle(0);
    Caption("buttons");
    Move(0, 0, 9000, 3000);
    double left = 100;
    for (runtime::CommandButton* b : {&Command1, &Command2, &Command3, &Command4}) {
      b->Move(left, 100, 900, 400);
      b->Caption(b->Name());
      left += 1000;
    }
    Label1.Move(100, 1000, 900, 300);
  }
  runtime::CommandButton Command1{*this, "Command1"};
  runtime::Label Label1{*this, "Label1"};  // never takes the focus
  runtime::CommandButton Command2{*this, "Command2"};
  runtime::CommandButton Command3{*this, "Command3"};
  runtime::CommandButton Command4{*this, "Command4"};
};

// Which button the form draws with the focus rectangle.
std::string focus_drawn(const platform_sim::SimView& v) {
  std::string out;
  for (const platform::DisplayItem& item : v.content())
    if (const auto* b = std::get_if<platform::ButtonItem>(&item.body); b && b->focused) out += b->caption;
  return out;
}

}  // namespace

TEST(FocusMovesOn, ADisabledOrHiddenButtonHandsTheFocusToTheNextThatCanTakeIt) {
  struct Case {
    const char* what;
    std::function<void(ButtonRow&)> before;  // the other buttons' state
    std::function<void(ButtonRow&)> act;     // done to the focused Command2
    const char* focus_after;
  };
  const Case cases[] = {
      {"disabled: the next in design order", [](ButtonRow&) {}, [](ButtonRow& f) { f.Command2.Enabled(false); },
       "Command3"},
      {"hidden: likewise", [](ButtonRow&) {}, [](ButtonRow& f) { f.Command2.Visible(false); }, "Command3"},
      {"skips disabled and hidden ones", [](ButtonRow& f) { f.Command3.Enabled(false); f.Command4.Visible(false); },
       [](ButtonRow& f) { f.Command2.Enabled(false); }, "Command1"},
      {"none left: nowhere",
       [](ButtonRow& f) {
         for (auto* b : {&f.Command1, &f.Command3, &f.Command4}) b->Enabled(false);
       },
       [](ButtonRow& f) { f.Command2.Enabled(false); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_sim::SimPlatform sim;
    runtime::Session session{sim};
    FormRef<ButtonRow> form{[&] { return std::make_unique<ButtonRow>(session); }};
    session.start([&] {
      form.Load();
      form->Show();
      c.before(*form);
      form->Command2.SetFocus();
    });
    auto* v = sim.find_view("buttons");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(focus_drawn(*v), "Command2");
    sim.clear_calls();
    session.dispatch([&] { c.act(*form); });
    EXPECT_EQ(focus_drawn(*v), c.focus_after);
    EXPECT_FALSE(form->Command2.has_focus());
    // A move within the form does not bring its window forward.
    EXPECT_TRUE(sim.calls_of("activate").empty());
  }
}
