// The platform contract the runtime relies on, checked on one backend per
// binary (the simulated one, and the real one under Xvfb + openbox).
#include <gtest/gtest.h>

#include "backend.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

// One backend for the whole binary: the real one owns the application object.
contract::Backend& backend() {
  static std::unique_ptr<contract::Backend> b = contract::make_backend();
  return *b;
}

class Plain : public runtime::Form {
 public:
  Plain(runtime::Session& s, int border) : Form(s, "Plain") {
    BorderStyle(border);
    Caption("contract");
  }
  void Form_Resize() override {
    resizes.push_back(Width());
    if (grow && Width() < 6000) Width(Width() + 1500);
  }
  runtime::Timer Timer1{*this, "Timer1"};
  std::vector<double> resizes;
  bool grow = false;
};

struct Contract : ::testing::Test {
  Contract() : session(backend().platform()) {}
  runtime::Session session;
  runtime::FormRef<Plain> form{[this] { return std::make_unique<Plain>(session, 0); }};
};

TEST_F(Contract, TwipsPerPixelAt96Dpi) {
  EXPECT_EQ(backend().platform().twips_per_pixel_x(), 15) << backend().name();
  EXPECT_EQ(backend().platform().twips_per_pixel_y(), 15);
}

TEST_F(Contract, FramelessGeometryReadsBackExactly) {
  form->Move(100 * 15, 50 * 15, 300 * 15, 200 * 15);
  form->Show();
  const platform::RectPx want{100, 50, 300, 200};
  EXPECT_TRUE(backend().wait_for([&] { return backend().system_geometry(*form->view()) == want; }, 3000))
      << backend().name();
  EXPECT_EQ(form->view()->geometry(), want);
  form->Move(123 * 15, 77 * 15);
  const platform::RectPx moved{123, 77, 300, 200};
  EXPECT_TRUE(backend().wait_for([&] { return backend().system_geometry(*form->view()) == moved; }, 3000));
}

TEST_F(Contract, ResizeRunsSynchronouslyAndNested) {
  form->Move(0, 0, 3000, 3000);
  form->Show();
  form->resizes.clear();
  form->grow = true;
  form->Width(3015);
  EXPECT_EQ(form->resizes, (std::vector<double>{3015, 4515, 6015}));
  EXPECT_EQ(form->Width(), 6015);
}

TEST_F(Contract, TimersNeverFireEarlyAndStopFromTheirOwnCallback) {
  form->Show();
  const std::int64_t t0 = backend().platform().monotonic_ms();
  std::vector<std::int64_t> at;
  form->Timer1.Interval(50);
  form->Timer1.OnTimer = [&] {
    at.push_back(backend().platform().monotonic_ms() - t0);
    if (at.size() == 3) form->Timer1.Enabled(false);
  };
  form->Timer1.Enabled(true);
  backend().let_time_pass(400);
  ASSERT_EQ(at.size(), 3u) << backend().name();
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], static_cast<std::int64_t>(50 * (i + 1))) << i;
}

TEST_F(Contract, CaptionsRoundTrip) {
  const std::string caption = "  时间提醒　Prismly \t";
  form->Caption(caption);
  form->Show();
  EXPECT_EQ(form->Caption(), caption);
  EXPECT_TRUE(backend().wait_for([&] { return backend().system_caption(*form->view()) == caption; }, 3000))
      << backend().name() << ": " << backend().system_caption(*form->view()).value_or("(none)");
}

// A shown window reads back from the screen exactly as painted, and the
// picture is the screen's size.
TEST_F(Contract, ScreenCaptureShowsAWindowAsPainted) {
  constexpr std::uint32_t kColour = 0x00336699;
  const platform::RectPx at{40, 30, 200, 100};
  form->BackColor(kColour);
  form->Move(at.x * 15, at.y * 15, at.width * 15, at.height * 15);
  form->Show();
  platform::Platform& p = backend().platform();
  auto inside_is_painted = [&](const platform::ScreenPixels& shot) {
    for (int y = at.y; y < at.y + at.height; ++y)
      for (int x = at.x; x < at.x + at.width; ++x)
        if (shot.pixels[static_cast<std::size_t>(y) * shot.width_px + x] != kColour) return false;
    return true;
  };
  std::optional<platform::ScreenPixels> shot;
  EXPECT_TRUE(backend().wait_for([&] {
    shot = p.capture_screen_px();
    return shot && inside_is_painted(*shot);
  }, 5000)) << backend().name();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width_px, p.screen_size_px().width);
  EXPECT_EQ(shot->height_px, p.screen_size_px().height);
  EXPECT_EQ(shot->pixels.size(), static_cast<std::size_t>(shot->width_px) * shot->height_px);
}

// A poller that ticks every 100 ms, as the hotkey timer does: a tap between
// two ticks is seen by exactly one, a held key by every tick while it is
// held, and left and right Ctrl stay apart.
TEST_F(Contract, KeyPollsSeeATapOnceAndAHeldKeyAtEveryPoll) {
  form->Show();
  struct Tick {
    bool k, left_ctrl, right_ctrl;
  };
  std::vector<Tick> ticks;
  platform::Platform& p = backend().platform();
  form->Timer1.Interval(100);
  form->Timer1.OnTimer = [&] { ticks.push_back({p.key_down('K'), p.key_down(0xA2), p.key_down(0xA3)}); };
  form->Timer1.Enabled(true);
  backend().let_time_pass(150);
  backend().press_key('K');
  backend().let_time_pass(30);
  backend().release_key('K');
  backend().let_time_pass(250);
  const std::size_t after_tap = ticks.size();
  backend().press_key(0xA2);
  backend().let_time_pass(350);
  backend().release_key(0xA2);
  const std::size_t held_until = ticks.size();
  backend().let_time_pass(250);
  form->Timer1.Enabled(false);

  int k_seen = 0;
  for (const Tick& t : ticks) k_seen += t.k;
  EXPECT_EQ(k_seen, 1) << backend().name() << ": the 30 ms tap must be seen by one poll";
  ASSERT_GE(held_until, after_tap + 3) << "too few polls while Ctrl was held";
  // The tick the press arrived in may have asked just before it.
  for (std::size_t i = after_tap + 1; i < held_until; ++i) EXPECT_TRUE(ticks[i].left_ctrl) << "poll " << i;
  for (std::size_t i = held_until + 1; i < ticks.size(); ++i) EXPECT_FALSE(ticks[i].left_ctrl) << "poll " << i;
  for (const Tick& t : ticks) EXPECT_FALSE(t.right_ctrl) << "left Ctrl taken for right Ctrl";
}

// Each press counts once: two taps between two polls are two presses, a
// key held over many polls is one, and the right-hand Ctrl is not the left.
TEST_F(Contract, KeyPressesCountEveryPressOnce) {
  form->Show();
  platform::Platform& p = backend().platform();
  const std::uint64_t k0 = p.key_presses('K'), ctrl0 = p.key_presses(0xA2);
  for (int i = 0; i < 2; ++i) {
    backend().press_key('K');
    backend().release_key('K');
  }
  EXPECT_EQ(p.key_presses('K'), k0 + 2) << backend().name();
  backend().press_key('K');
  backend().let_time_pass(350);
  EXPECT_EQ(p.key_presses('K'), k0 + 3) << "a held key is one press";
  backend().release_key('K');
  backend().press_key(0xA3);
  backend().release_key(0xA3);
  if (backend().right_modifier_presses_left_too()) {
    GTEST_SKIP() << backend().name() << ": the system below reports a right Ctrl press as a left one too";
  }
  EXPECT_EQ(p.key_presses(0xA2), ctrl0) << "right Ctrl taken for left Ctrl";
}

}  // namespace
