#pragma once
// A plain window of one colour for real-window tests: it sits under the
// see-through clock and counts the button presses that reach it.  Its own X
// connection; no X headers leak out of here.
#include <memory>
#include <string>

namespace reminder_test {

class BeneathWindow {
 public:
  // Asks for the client area at root (x, y), width x height, colour 0xRRGGBB.
  BeneathWindow(int x, int y, int width, int height, unsigned rgb, const std::string& title);
  ~BeneathWindow();
  BeneathWindow(const BeneathWindow&) = delete;
  BeneathWindow& operator=(const BeneathWindow&) = delete;

  unsigned long id() const;
  // Button presses received so far (reads what has arrived).
  int presses();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace reminder_test
