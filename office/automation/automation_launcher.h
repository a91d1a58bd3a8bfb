#pragma once
// The word processor of the document viewer on Windows, through its
// automation object (IDispatch, late bound), hosted as the viewer was made
// for: the instance's main window becomes a child of the picture box.
//
// - An instance is a fresh local server of the first ProgID that gives one,
//   "Word.Application", then "KWps.Application" (the Word-compatible object
//   of WPS Office); one that already holds documents is someone's own and is
//   left alone.
// - Each WordProcessor call is the member of the object model it is named
//   after (word_processor.h), with the argument types of the model: Long
//   numbers as VT_I4, the line count of a go-to as VT_I2, flags as VT_BOOL,
//   the path of an opening as a string by reference, omitted arguments as
//   missing values (or left off at the end).  An opening is read-only, not
//   among the recent files, and gives a password that opens nothing, so
//   that no question shows; what is not a document (by its first bytes)
//   is refused before the word processor sees it.
// - set_frame_area() moves nothing: the viewer's numbers were made for this
//   word processor's window, whose title bar and toolbars they hide.
// - Every call runs under a deadline on the instance's automation thread
//   (automation_server.h); one that misses it ends the instance's process.
// - The main window is the instance's own (main_window.h), found by its
//   process; hosting is SetParent, the window then placed inside the host
//   where the viewer's Left and Top put it (0, 0).
// - The launcher may start the next instance in advance, and ends every
//   instance it started when it ends.
//
// No Windows word processor could be run where this was written: the
// object model is followed as it is published, and the adapter is tested
// against an automation server of our own that records every call.
#include <memory>
#include <string>
#include <vector>

#include "office/word_processor.h"

namespace office::automation {

struct AutomationOptions {
  // Tried in this order.
  std::vector<std::wstring> prog_ids{L"Word.Application", L"KWps.Application"};
  int start_ms = kWordStartDeadlineMs;
  int open_ms = kWordOpenDeadlineMs;
  // Any other call.  Longer than kWordCallDeadlineMs: a word processor that
  // has died fails a call at once (its connection is cut), so this only
  // ever waits for one that is slow, and a slow one on a loaded classroom
  // computer is not ended for being slow.
  int call_ms = 5000;
  // One search for the main window: it may appear a moment after the
  // instance (two searches stay within kWordStartDeadlineMs).
  int window_search_ms = 8000;
  // Ending the instances at the launcher's end: Quit answered, then the
  // process gone, before it is ended by force.
  int quit_ms = 3000;
};

class AutomationLauncher : public WordProcessorLauncher {
 public:
  explicit AutomationLauncher(AutomationOptions options = {});
  ~AutomationLauncher() override;

  std::unique_ptr<WordProcessor> new_instance() override;
  void expect_instance_soon() override;
  void expect_no_instance() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace office::automation
