#pragma once
// A stand-in for the toolbar program's side of the annotation: its
// keep-on-top timer and the program-wide "annotation loaded" flag.
#include <cstdint>

#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate_test {

class TestToolbar : public runtime::Form, public common::ToolbarLink {
 public:
  explicit TestToolbar(runtime::Session& s) : Form(s, "Form1") {
    Caption("toolbar");
    BorderStyle(0);
    Timer1.Interval(2500);
    Timer1.OnTimer = [this] { ++ticks; };
  }
  runtime::Timer Timer1{*this, "Timer1"};
  std::int16_t scr_mark_loaded = 0;
  int ticks = 0;

  runtime::Timer& Form1_Timer1() override { return Timer1; }
  std::int16_t& ScrMarkLoaded() override { return scr_mark_loaded; }
};

}  // namespace annotate_test
