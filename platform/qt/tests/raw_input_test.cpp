// Raw XInput 2 events as the server sends them (made up here byte for
// byte, touch events above all: no touch panel is at hand, and XTest has
// no touches), decoded; and touches as the left button.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <string>
#include <vector>

#include "platform/qt/touch_button.h"
#include "platform/qt/x11/x11_bridge.h"

namespace {

namespace x11 = platform_qt::x11;

constexpr int kXiOpcode = 131;

// A raw event of this type (all raw events share the raw key event's layout).
xcb_input_raw_touch_begin_event_t raw_event(int event_type, std::uint32_t detail, std::uint32_t time_ms,
                                            int extension = kXiOpcode) {
  xcb_input_raw_touch_begin_event_t e{};
  e.response_type = XCB_GE_GENERIC;
  e.extension = static_cast<std::uint8_t>(extension);
  e.event_type = static_cast<std::uint16_t>(event_type);
  e.deviceid = 2;
  e.time = time_ms;
  e.detail = detail;
  e.sourceid = 11;
  return e;
}

struct Case {
  const char* name;
  int event_type;
  std::uint32_t detail;
  x11::EventKind kind;
};

class RawDecoding : public ::testing::TestWithParam<Case> {};

TEST_P(RawDecoding, KindDetailAndTimeComeThrough) {
  const auto e = raw_event(GetParam().event_type, GetParam().detail, 123456);
  x11::Event out;
  ASSERT_TRUE(x11::decode_raw_input_event(&e, kXiOpcode, out));
  EXPECT_EQ(out.kind, GetParam().kind);
  EXPECT_EQ(static_cast<std::uint32_t>(out.detail), GetParam().detail);
  EXPECT_EQ(out.time_ms, 123456u);
  EXPECT_TRUE(out.swallow);  // selected by us alone: Qt never sees them
}

INSTANTIATE_TEST_SUITE_P(
    Events, RawDecoding,
    ::testing::Values(Case{"KeyPress", XCB_INPUT_RAW_KEY_PRESS, 37, x11::EventKind::RawKeyPress},
                      Case{"KeyRelease", XCB_INPUT_RAW_KEY_RELEASE, 37, x11::EventKind::RawKeyRelease},
                      Case{"ButtonPress", XCB_INPUT_RAW_BUTTON_PRESS, 1, x11::EventKind::RawButtonPress},
                      Case{"ButtonRelease", XCB_INPUT_RAW_BUTTON_RELEASE, 3, x11::EventKind::RawButtonRelease},
                      Case{"Motion", XCB_INPUT_RAW_MOTION, 0, x11::EventKind::RawMotion},
                      Case{"TouchBegin", XCB_INPUT_RAW_TOUCH_BEGIN, 0x10001, x11::EventKind::RawTouchBegin},
                      Case{"TouchUpdate", XCB_INPUT_RAW_TOUCH_UPDATE, 0x10001, x11::EventKind::RawTouchUpdate},
                      Case{"TouchEnd", XCB_INPUT_RAW_TOUCH_END, 0x10001, x11::EventKind::RawTouchEnd}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RawDecoding, OtherExtensionsAndEventsAreNotRaw) {
  x11::Event out;
  const auto other = raw_event(XCB_INPUT_RAW_TOUCH_BEGIN, 1, 0, kXiOpcode + 1);
  EXPECT_FALSE(x11::decode_raw_input_event(&other, kXiOpcode, out));
  const auto not_raw = raw_event(XCB_INPUT_TOUCH_BEGIN, 1, 0);  // a window's own touch event
  EXPECT_FALSE(x11::decode_raw_input_event(&not_raw, kXiOpcode, out));
  const auto touch = raw_event(XCB_INPUT_RAW_TOUCH_BEGIN, 1, 0);
  EXPECT_FALSE(x11::decode_raw_input_event(&touch, -1, out));  // no XInput 2 on this server
}

// The left button while fingers touch: steps of (touch id, begins?) and
// whether each changes the button.
struct Contact {
  std::uint32_t id;
  bool begins;
  bool changes;
  bool down_after;
};

TEST(TouchButton, DownWhileAnyFingerTouches) {
  const std::vector<Contact> steps{
      {7, true, true, true},     // a tap begins: the button goes down
      {7, false, true, false},   // and ends: up
      {8, true, true, true},     // two fingers: down with the first
      {9, true, false, true},    // not again with the second
      {8, false, false, true},   // the first lifts: still down
      {9, false, true, false},   // the last lifts: up
      {5, false, false, false},  // the end of a touch that began before we listened
      {6, true, true, true},
      {6, true, false, true},    // the same touch told twice
      {6, false, true, false},
  };
  platform_qt::TouchButton button;
  int n = 0;
  for (const Contact& s : steps) {
    ++n;
    EXPECT_EQ(s.begins ? button.begin(s.id) : button.end(s.id), s.changes) << "step " << n;
    EXPECT_EQ(button.down(), s.down_after) << "step " << n;
  }
}

}  // namespace
