#pragma once
// The annotation's two forms on the simulated platform, started as the
// toolbar starts them, with helpers to press hotkeys and drag the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotate/annotation_forms.h"
#include "test_toolbar.h"
#include "platform/sim/sim_platform.h"

namespace annotate_test {

using annotate::AnnotationForms;
using annotate::FScrM1;
using annotate::FScrM2;
using platform_sim::SimPlatform;
using platform_sim::SimView;

constexpr double kTw = 15;  // twips per pixel of the simulated screen

struct Annotation : ::testing::Test {
  SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<TestToolbar> toolbar{[this] { return std::make_unique<TestToolbar>(session); }};
  std::unique_ptr<AnnotationForms> forms;

  void SetUp() override {
    sim.add_picture(sim.program_folder() + "/emblem.png", 188, 120);
    session.start([this] {
      toolbar->Show();
      forms = std::make_unique<AnnotationForms>(session, *toolbar);
      launch();
    });
  }
  // What the toolbar's button does.
  void launch() {
    forms->FScrM1.Load();
    forms->FScrM2.Load();
    toolbar->ScrMarkLoaded() = 1;
  }

  FScrM1& m1() { return *forms->FScrM1.if_loaded(); }
  FScrM2& m2() { return *forms->FScrM2.if_loaded(); }
  SimView& overlay() { return *sim.find_view("SCRMARKQVN1"); }
  SimView& surface() { return *sim.find_view("SCRMARKQVN2"); }

  // Holds left Ctrl + left Alt + the letters for one polling tick.
  void hotkey(std::initializer_list<int> letters, int ticks = 1) {
    sim.set_key(annotate::kVkLeftCtrl, true);
    sim.set_key(annotate::kVkLeftAlt, true);
    for (int k : letters) sim.set_key(k, true);
    sim.advance(100 * ticks);
    sim.release_all_keys();
  }
  // Press, moves and release on the overlay, in pixels.
  void drag(double x0, double y0, double x1, double y1, int button = platform::kLeftButton) {
    sim.mouse_down(overlay(), button, x0, y0);
    sim.mouse_move(overlay(), (x0 + x1) / 2, (y0 + y1) / 2);
    sim.mouse_move(overlay(), x1, y1);
    sim.mouse_up(overlay(), button, x1, y1);
  }
  std::vector<int> visible_shapes() {
    std::vector<int> out;
    for (int i = 0; i <= m2().Shape1.UBound(); ++i)
      if (m2().Shape1(i).Visible()) out.push_back(i);
    return out;
  }
  std::vector<int> visible_lines() {
    std::vector<int> out;
    for (int i = 0; i <= m2().Line2.UBound(); ++i)
      if (m2().Line2(i).Visible()) out.push_back(i);
    return out;
  }
  std::size_t strokes() { return surface().transient().size(); }
};

}  // namespace annotate_test
