#pragma once
// One LibreOffice Writer instance showing one document inside a window of
// ours: a fresh office with a private profile, its frame created in a native
// window we own, the document loaded read-only with every office dialog
// answered by us, the office's own menus, toolbars, rulers and sidebar
// stripped.  Every UNO call carries a deadline: an office that hangs or
// dies makes the call fail (and the office get killed), never this program
// wait.  All calls are made from one thread.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "office/libreoffice/office_process.h"

namespace office::libreoffice {

// What the view shows, in document twips (from the controller's view data).
struct WriterViewData {
  long cursor_left_twips = 0;   // the text cursor's rectangle
  long cursor_top_twips = 0;
  int zoom_percent = 100;
  long visible_left_twips = 0;  // the visible area of the document
  long visible_top_twips = 0;
  long visible_right_twips = 0;
  long visible_bottom_twips = 0;
};

// The first page's size and margin, twips.
struct WriterPageGeometry {
  long width_twips = 0;
  long left_margin_twips = 0;
};

// The view options the viewer's word-processor window exposes.
enum class WriterViewOption {
  VerticalRuler,
  HorizontalScrollBar,
  VerticalScrollBar,
  RightRuler,  // the vertical ruler on the right-hand side
};

// How a load ended.
enum class WriterLoadResult {
  Loaded,
  Missing,            // no such file
  Unreadable,         // there, but it cannot be read
  PasswordProtected,  // the office asked for a password
  Damaged,            // empty, or the office could not read it
  NotADocument,       // its content is no word-processor document
  OfficeFailed,       // the office died or hung
};

// How long a call may take (see OfficeProcess::Deadline).  A stopped or
// dead office fails a call at once whatever these say.
struct WriterTimeouts {
  int connect_ms = 30000;    // office start to its first answer
  int call_limit_ms = 5000;  // any call but a load
  int load_limit_ms = 30000; // one document loaded
  int quit_ms = 3000;        // terminate answered and the process gone
};

class WriterSession {
 public:
  // Starts the office process and returns at once (OfficeStartError when it
  // cannot be started); connect() waits for it to answer.
  explicit WriterSession(const OfficeOptions& options, WriterTimeouts timeouts = {});
  // Ends the office (as terminate()).
  ~WriterSession();
  WriterSession(const WriterSession&) = delete;
  WriterSession& operator=(const WriterSession&) = delete;

  // Waits for the office to answer; false when it cannot be had.
  bool connect();
  // Creates the office's frame inside `parent` (an X window of ours): a
  // native child window of the office that fills `parent` once shown, and
  // in it the "slot" the frame lives in, width x height px, held outside the
  // visible part of `parent`.  Nothing of it shows before show_slot() (an
  // office hosted out of sight covers nothing of another's page).  False
  // when the office fails.
  bool host(std::uintptr_t parent_window, int width_px, int height_px);
  bool hosted() const;
  // Size and position of the slot within `parent`, in px.
  bool set_slot_size(int width_px, int height_px);
  bool show_slot(int x_px, int y_px);
  bool show_slot(int x_px, int y_px, int width_px, int height_px);
  bool hide_slot();

  // Loads the document into the frame, read-only, macros never run,
  // nothing it links to fetched, every question of the office answered
  // "no" (a document locked elsewhere opens read-only), the filter chosen
  // by the file's content (writer_file_type.h).
  WriterLoadResult load(const std::string& path);
  // The document loaded now, as load() was given it; empty when none.
  const std::string& loaded_path() const;
  // Hides menu bar, toolbars, status bar, rulers and sidebar (a load brings
  // them back), and keeps the office's own dialogs, shortcuts that open
  // them, context menus and dropped files away from the page: only the
  // commands that move through the document or select in it get through.
  bool strip_chrome();
  bool set_view_option(WriterViewOption option, bool on);
  bool set_zoom(int percent);
  std::optional<int> zoom();
  std::optional<WriterViewData> view_data();
  std::optional<WriterPageGeometry> first_page();
  // Moves the view cursor (and the view with it): to the first page, the
  // next page, page `number` (from 1), the document's first line.
  bool jump_to_first_page();
  bool jump_to_next_page();
  bool jump_to_page(int number);
  bool cursor_to_start();
  // Line `number` (from 1) of the document; `lines` lines further down.
  bool cursor_to_line(int number);
  bool cursor_down(int lines);
  // Gives the keyboard to the document's view (the page keys of a
  // presenter's remote then reach it).
  bool focus_view();
  // Repaints the hosted view.
  bool refresh();
  // Closes the document without saving (the file is never written).
  bool close_document();
  // The documents open in the office; nothing when it does not answer.
  std::optional<int> document_count();
  // Ends the office: terminate (answered within the call deadline), kill by
  // its process id otherwise.  Idempotent.
  void terminate();
  // terminate() without waiting for the process to go: the rest is done by
  // reap() (or terminate()) later.
  void terminate_soon();
  // Finishes a terminate_soon() once the process has gone: true then;
  // false while it runs, and for a session not asked to end.
  bool reap();
  // Kills the office at once.
  void kill();

  // Whether the office still answers (false after a failed deadline, a
  // crash or terminate()).
  bool alive();
  pid_t office_pid() const;
  // Offer this instance's profile to `target` when it ends (see
  // OfficeProcess::keep_profile_as).
  void keep_profile_as(const ProfileTemplate& target);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace office::libreoffice
