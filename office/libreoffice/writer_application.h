#pragma once
// The word processor of the document viewer over LibreOffice Writer.
//
// Each instance is a fresh office with a private profile.  The viewer's
// "application window" (1024 x 620 points at 0, 0 inside the picture box it
// is hosted in) is emulated by a slot window in which the office's frame
// lives, with menus, toolbars, rulers and sidebar stripped.  The slot is
// placed by the part of the picture box that the viewer's frame shows
// (set_frame_area): the top-left corner of the document's first page at the
// frame's top-left corner, at every zoom, and the slot exactly as high as
// the frame, so that the page keys and the wheel move the view by what the
// frame shows.  It is as wide as the viewer's window (1024 points): the
// page, centred in it, reaches past the frame's right edge for the viewer's
// sideways moves.  The viewer's own numbers stay as they are.
//
// The launcher starts an office when the viewer says an opening is coming
// (at start-up with a document to open, when the desktop file appears, when
// 打开 is pressed) and, on a thread of its own, waits for it to answer,
// hosts it out of sight in the viewer's picture box and loads the document
// if it is known; each office is still used for one opening only, and none
// is kept in reserve while a page is shown.  It keeps a per-user profile
// template that makes starts about twice as fast, ends offices that are
// done without waiting for them, and ends every office it started when it
// ends.
#include <memory>
#include <string>

#include "office/word_processor.h"

namespace office::libreoffice {

class WriterLauncher : public WordProcessorLauncher {
 public:
  // Profile templates live in `cache_dir` (default: the user's cache folder).
  explicit WriterLauncher(std::string cache_dir = {});
  ~WriterLauncher() override;

  std::unique_ptr<WordProcessor> new_instance() override;
  void expect_instance_soon() override;
  void expect_document_soon(const std::string& path, NativeWindowId parent) override;
  void expect_no_instance() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace office::libreoffice
