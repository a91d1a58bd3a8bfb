#pragma once
// The keyboard focus of this program's X display, for the one thing the
// hosted office cannot do itself: an office window living inside a window
// of ours never asks the X server for the focus (it expects its host to
// hand it over), so the page keys reached it only while the pointer stood
// over it.  Xlib stays in this file's source.
#include <cstdint>

namespace office::libreoffice {

// Gives the X keyboard focus to the topmost child window of `parent` (the
// office's window inside it); false when there is none or no display.
bool give_keyboard_to_child_of(std::uintptr_t parent);

}  // namespace office::libreoffice
