#pragma once
// The word processor as the document viewer drives it: one operation per call
// the viewer makes, in the viewer's own units (the word processor's points
// for its window, percent for the zoom, native window ids for hosting).
//
// How a backend maps the calls:
// - new_instance() starts a fresh, private instance (never the user's own
//   running one).  A backend may keep one started in advance after
//   expect_instance_soon() or expect_document_soon(), as long as every
//   instance it hands out is fresh; it may even have hosted that instance
//   in the named window and loaded the named document into it out of sight,
//   which the calls of the opening then only reveal.
// - find_main_window() is the search for the new instance's main window; it
//   runs before any document is opened.  The result is the native id of the
//   window that host_main_window() will put into the viewer (for an office
//   whose frame lives inside a native "slot" window of the backend's own,
//   that slot), or 0 when the instance has no window that can be hosted.
// - host_main_window(window, parent) is "make it a child of the picture box":
//   `parent` is the picture box's native window id; the hosted window then
//   moves, shows, hides and is clipped with it.  The window's own position
//   inside `parent` is the backend's (it may shift it so that the page, not
//   the office's chrome, meets the viewer's frame).
// - set_frame_area() tells which part of `parent` the viewer's frame shows:
//   the backend puts the top-left corner of the document's first page
//   there, and makes what scrolls (the wheel, the page keys) that part, so
//   that a page key never moves past what the teacher has seen.
// - The window geometry calls keep the viewer's numbers (points, 1024 x 620
//   at 0, 0); left_pt() reports the left edge inside the hosting window, not
//   on the screen.
// - The display options, the zoom and the go-to calls act on the active
//   document window; screen_refresh() repaints the hosted view.
// - close_document() never saves; quit() ends the instance and its process.
//
// Failures: every failing call raises a WordProcessorError, which is a
// base::Error, so the viewer's "skip every failing step" sequences go on
// with the next step.  No call blocks without bound: each returns or fails
// within its deadline below, and an instance that missed a deadline counts as
// gone from then on (every later call fails at once), so a hung word
// processor costs the viewer one deadline, not one per call.  A backend that
// can tell a stopped or dead word processor from a slow one fails the call at
// once for the first and may give the second longer than kWordCallDeadlineMs
// (the LibreOffice backend: 5 s), rather than end an instance that is only
// slow on a loaded machine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"

namespace office {

using NativeWindowId = std::uintptr_t;  // an X window id here; 0 is none

// Upper bounds of one call, milliseconds.  Starting an instance and finding
// its window may have to start an office twice (a fresh profile does that
// once); opening a large document takes a while; everything else is quick.
inline constexpr int kWordStartDeadlineMs = 20000;
inline constexpr int kWordOpenDeadlineMs = 20000;
inline constexpr int kWordCallDeadlineMs = 1000;

enum class WordProcessorErrorKind {
  CannotStart,   // no instance could be started (not installed, failed to start)
  NotAnswering,  // the instance missed a call's deadline; it counts as gone from now on
  Gone,          // the instance has quit, crashed, or missed a deadline before
  NoDocument,    // no open document by that path, or no active document window
  Refused,       // the word processor rejected the call
  // An opening that failed because of the file (the word processor is fine):
  FileNotFound,       // no such file
  PasswordProtected,  // it opens only with a password
  Damaged,            // empty, truncated or otherwise unreadable
  NotADocument,       // not a word-processor document (a web page, plain text, a workbook, ...)
};

class WordProcessorError : public base::Error {
 public:
  WordProcessorError(WordProcessorErrorKind kind, const std::string& detail);
  WordProcessorErrorKind kind() const noexcept { return kind_; }

 private:
  WordProcessorErrorKind kind_;
};

// WindowState values.
enum class WordWindowState : int { Normal = 0, Maximised = 1, Minimised = 2 };
// DisplayAlerts values.
enum class WordAlerts : int { None = 0, MessageBoxes = -2, All = -1 };
// The ConfirmConversions argument of an opening, as the viewer passes it.
enum class ConfirmConversions : std::int32_t { No = 0, Yes = 1 };
enum class SaveChanges { No, Yes };
// Which of the two searches for the main window this is: the viewer searches
// again (after letting pending events run) when the first finds nothing.
enum class WindowSearch { First, Second };
// Selection.GoTo: What and Which as the word processor numbers them, and
// whose selection it is (the instance's own, or the global object's, which is
// the same instance here).
enum class GoToWhat : int { Page = 1, Line = 3 };
enum class GoToWhich : int { First = 1, Absolute = 1, Next = 2 };
enum class SelectionOf { Instance, Global };
// The display options of the active window the viewer sets.
enum class WindowDisplay { HorizontalScrollBar, VerticalScrollBar, VerticalRuler, RightRuler };

// The part of the hosting window that the viewer's frame shows, twips from
// that window's top-left corner.
struct FrameAreaTwips {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const FrameAreaTwips&) const = default;
};

// One open document.
struct WordDocument {
  std::uint64_t id = 0;  // unique within the instance
  std::string path;
};

// One instance of the word processor ("the application").
class WordProcessor {
 public:
  virtual ~WordProcessor() = default;

  // ---- the application window
  // Visible.  True before the window search and again after hosting.
  virtual void set_visible(bool visible) = 0;
  // WindowState (the viewer sets Normal).
  virtual void set_window_state(WordWindowState state) = 0;
  // DisplayAlerts (the viewer sets None: no question ever shows).
  virtual void set_display_alerts(WordAlerts alerts) = 0;
  // CommandBars("Navigation").Visible: the navigation pane.
  virtual void set_navigation_pane_visible(bool visible) = 0;
  // Width, Height, Top, Left of the application window, points.
  virtual void set_width_pt(double width_pt) = 0;
  virtual void set_height_pt(double height_pt) = 0;
  virtual void set_top_pt(double top_pt) = 0;
  virtual void set_left_pt(double left_pt) = 0;
  // Left read back, whole points, relative to the window that hosts it.
  virtual std::int32_t left_pt() = 0;

  // ---- hosting
  // The instance's main window, or 0 when there is none to host.  Deadline:
  // kWordStartDeadlineMs.
  virtual NativeWindowId find_main_window(WindowSearch attempt) = 0;
  // Puts `window` (a find_main_window() result) into the native window
  // `parent`.  Window 0 changes nothing.
  virtual void host_main_window(NativeWindowId window, NativeWindowId parent) = 0;
  // The part of the hosting window the viewer's frame shows (see above).
  // Until it is told, a backend takes the frame of the normal window size on
  // a 1366-pixel screen: {3600, 3280, 10500, 4765}.
  virtual void set_frame_area(const FrameAreaTwips& area) = 0;

  // ---- documents
  // Documents.Open(FileName, ConfirmConversions), every other option the
  // word processor's default; the document becomes the active one.  The
  // teacher's file is never written, nothing it links to is fetched, and
  // no question of the word processor's shows.  A file that cannot be
  // shown fails with FileNotFound, PasswordProtected, Damaged or
  // NotADocument.  Deadline: kWordOpenDeadlineMs.
  virtual WordDocument open_document(const std::string& path, ConfirmConversions confirm) = 0;
  // Documents.Item(path).Close(SaveChanges).
  virtual void close_document(const std::string& path, SaveChanges save) = 0;
  // The number of documents open in this instance.
  virtual int document_count() = 0;
  // Quit: ends the instance; later calls fail with Gone.
  virtual void quit() = 0;

  // ---- the active document window
  // ActiveWindow.Display... = on.
  virtual void set_window_display(WindowDisplay option, bool on) = 0;
  // ActiveWindow.ActivePane.View.Zoom.Percentage, percent.
  virtual void set_zoom_percent(int percent) = 0;
  // Selection.GoTo(What, Which, Count, Name); an omitted Count is nothing.
  virtual void go_to(SelectionOf selection, GoToWhat what, GoToWhich which, std::optional<std::int16_t> count,
                     const std::string& name) = 0;
  // ScreenRefresh: repaint what the instance shows.
  virtual void screen_refresh() = 0;
  // ActiveWindow.Activate: the keyboard goes to the document window (the
  // page keys of a presenter's remote then turn its pages).  Called once
  // the page is on screen.
  virtual void activate() = 0;
};

// Starts instances; the program owns one for its whole run.  Ending it ends
// every instance it started that is still running (quit or not), so no word
// processor outlives the viewer.
class WordProcessorLauncher {
 public:
  virtual ~WordProcessorLauncher() = default;
  // A fresh instance.  Raises CannotStart when none can be had.  Deadline:
  // kWordStartDeadlineMs.
  virtual std::unique_ptr<WordProcessor> new_instance() = 0;
  // A hint that new_instance() will probably be called soon; a backend may
  // start the next instance in the background.  Never fails, never blocks.
  virtual void expect_instance_soon() {}
  // The same, for an instance that is going to be hosted in `parent` and
  // to open `path` (empty: not known yet): a backend may do both out of
  // sight meanwhile.
  virtual void expect_document_soon(const std::string& path, NativeWindowId parent) { expect_instance_soon(); }
  // The hinted opening is not coming (a dialog was cancelled): an instance
  // started for it may go.  Never fails, never blocks.
  virtual void expect_no_instance() {}
};

// The launcher the program uses: the real backend of this build (one whose
// every start fails when the build has none).  Defined in the
// office_word_default library.
std::unique_ptr<WordProcessorLauncher> create_word_processor_launcher();

}  // namespace office
