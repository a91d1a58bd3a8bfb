#pragma once
// The toolbar window: slides to the top edge, hides there leaving a 30-twip
// strip, and launches every tool.
#include <cstdint>
#include <string>

#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace toolbar {

class TutorbarApp;

// Texts the toolbar shows.
inline constexpr const char* kDesignStatus = "本程序将贴边隐藏,程序正在载入，请稍候...";
inline constexpr const char* kSlidingStatus = "  本程序将贴边隐藏";
std::string already_running_notice();

class Form1 : public runtime::Form {
 public:
  Form1(runtime::Session& session, TutorbarApp& app);

  void Form_Load() override;

  // Hide now: the same place as the auto-hide's hidden position.
  void HideNow();

  // ---- design
  runtime::Image Image6{*this, "Image6"};
  runtime::Label Label6{*this, "Label6"};
  runtime::Label Label7{*this, "Label7"};
  runtime::Frame Frame1{*this, "Frame1"};
  runtime::Image Image1{*this, "Image1"};
  runtime::Label Label1{*this, "Label1"};
  runtime::Image Image2{*this, "Image2"};
  runtime::Label Label2{*this, "Label2"};
  runtime::Image Image3{*this, "Image3"};
  runtime::Label Label3{*this, "Label3"};
  runtime::Image Image4{*this, "Image4"};
  runtime::Label Label4{*this, "Label4"};
  runtime::Image Image5{*this, "Image5"};
  runtime::Label Label5{*this, "Label5"};
  runtime::Image Image7{*this, "Image7"};
  runtime::Label Label8{*this, "Label8"};
  runtime::Image Image8{*this, "Image8"};
  runtime::Label Label9{*this, "Label9"};
  runtime::Timer Timer1{*this, "Timer1"};
  runtime::Timer Timer2{*this, "Timer2"};
  runtime::Timer Timer3{*this, "Timer3"};

  // ---- state
  std::int16_t StartTicks = 0;  // a variant holding a 16-bit integer
  std::int16_t SlideTicks = 0;
  std::int16_t SlideStep = 0;
  std::string StatusText;

  // ---- event procedures
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Image1_Click();
  void Label1_Click();
  void Image2_Click();
  void Label2_Click();
  void Image3_Click();
  void Label3_Click();
  void Image4_Click();
  void Label4_Click();
  void Image5_Click();
  void Label5_Click();
  void Image7_Click();
  void Label8_Click();
  void Image8_Click();
  void Label9_Click();

 private:
  void design();
  // Where the auto-hide puts the toolbar now: at the top edge while the
  // cursor is over it, hidden above the edge otherwise.
  double auto_hide_top() const;
  void start_program(const std::string& file_name, const std::string& tool_caption);
  void annotation_button(bool from_caption);
  void roll_call_button(int keep_on_top_interval_ms);
  void reminder_button();
  void help_button(bool hide_after);
  void exit_button();

  TutorbarApp& app_;
};

}  // namespace toolbar
