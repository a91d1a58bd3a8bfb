#pragma once
// Small forms for the runtime's own tests.
#include <string>
#include <vector>

#include "runtime/form.h"
#include "runtime/session.h"

namespace runtime_test {

class ProbeForm : public runtime::Form {
 public:
  explicit ProbeForm(runtime::Session& s) : Form(s, "ProbeForm") {
    BorderStyle(0);
    Caption("probe");
    Move(1500, 1500, 6000, 4500);
    Label1.Move(300, 300, 1200, 300);
    Frame1.Move(2000, 1000, 3000, 2000);
    Image1.Container(Frame1);
    Image1.Move(150, 150, 600, 600);
    Timer1.Interval(100);
    Timer1.Enabled(false);
    Label1.OnMouseDown = [this](int b, int s, float x, float y) { log.push_back("L down " + fmt(b, s, x, y)); };
    Label1.OnMouseMove = [this](int b, int s, float x, float y) { log.push_back("L move " + fmt(b, s, x, y)); };
    Label1.OnMouseUp = [this](int b, int s, float x, float y) { log.push_back("L up " + fmt(b, s, x, y)); };
    Label1.OnClick = [this] { log.push_back("L click"); };
    Label1.OnDblClick = [this] { log.push_back("L dblclick"); };
    Image1.OnMouseDown = [this](int b, int s, float x, float y) { log.push_back("I down " + fmt(b, s, x, y)); };
    Image1.OnClick = [this] { log.push_back("I click"); };
  }
  static std::string fmt(int b, int s, float x, float y) {
    return std::to_string(b) + "," + std::to_string(s) + " " + std::to_string(static_cast<int>(x)) + "," +
           std::to_string(static_cast<int>(y));
  }
  void Form_Load() override {
    loads++;
    counter = 0;
    log.push_back("load");
  }
  void Form_Resize() override {
    log.push_back("resize " + std::to_string(static_cast<int>(Width())) + "x" + std::to_string(static_cast<int>(Height())));
    if (grow_on_resize && Width() < 9000) Width(Width() + 1500);
  }
  void Form_Unload(int& Cancel) override {
    log.push_back("unload");
    if (refuse_unload) Cancel = 1;
  }
  void Form_MouseDown(int b, int s, float x, float y) override { log.push_back("F down " + fmt(b, s, x, y)); }
  void Form_MouseMove(int b, int s, float x, float y) override { log.push_back("F move " + fmt(b, s, x, y)); }
  void Form_MouseUp(int b, int s, float x, float y) override { log.push_back("F up " + fmt(b, s, x, y)); }
  void Form_Click() override { log.push_back("F click"); }
  void Form_DblClick() override { log.push_back("F dblclick"); }
  bool Form_HasDblClick() const override { return form_dblclick; }

  runtime::Label Label1{*this, "Label1"};
  runtime::Frame Frame1{*this, "Frame1"};
  runtime::Image Image1{*this, "Image1"};
  runtime::Timer Timer1{*this, "Timer1"};
  std::vector<std::string> log;
  int loads = 0;
  int counter = 0;
  bool grow_on_resize = false;
  bool refuse_unload = false;
  bool form_dblclick = false;  // the form handles DblClick
};

}  // namespace runtime_test
