#pragma once
// The word processor of the document viewer over LibreOffice Writer.
//
// Each instance is a fresh office with a private profile.  The viewer's
// "application window" (1024 x 620 points at 0, 0 inside the picture box it
// is hosted in) is emulated by a slot window of that size in which the
// office's frame lives, with menus, toolbars, rulers and sidebar stripped.
// The viewer hides the upper 3100 twips of the hosted window above its frame
// (and its title strip the frame's upper 180) and, on a 1366-pixel screen,
// the left 3600 twips: that is where a page begins in the window the viewer
// was laid out for.  The slot is placed so that Writer's page meets those
// lines: the document's first text line at 219 px from the window's top and
// the page's left edge at 240 px from its left, at every zoom.  The viewer's
// own numbers stay as they are.
//
// The launcher starts an office in advance when the viewer says an instance
// will be needed soon (each one is still used for one opening only), keeps
// a per-user profile template that makes starts about twice as fast, and
// ends every office it started when it ends.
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

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace office::libreoffice
