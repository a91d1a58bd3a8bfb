#pragma once
// The X side of an office window living inside a window of ours, for what
// the office does not do itself there.  Xlib stays in this file's source.
#include <cstdint>

namespace office::libreoffice {

// Gives the X keyboard focus to the topmost child window of `parent` (the
// office's window inside it) as soon as that window is on screen, within
// moments, and returns at once.  The office never asks the X server for the
// focus inside a window of ours (it expects its host to hand it over), so
// the page keys reached it only while the pointer stood over it.  False
// when there is no display.
bool give_keyboard_to_child_of(std::uintptr_t parent);

// A window of ours inside `parent`, at its top-left corner, as large as
// `parent` will ever be shown and never resized: the office's window goes
// in there.  The office follows a host window's size by the notices of the
// X server, and now and then (on a loaded machine, when its own resize
// crosses the notice) kept the size it had when it was hosted, leaving the
// part of the page below unpainted; a host that never changes its size
// leaves it nothing to follow.  The same window for every office hosted in
// `parent`; 0 when there is no display.
std::uintptr_t steady_window_in(std::uintptr_t parent);

}  // namespace office::libreoffice
