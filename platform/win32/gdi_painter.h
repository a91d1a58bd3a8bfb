#pragma once
// The display list painted with GDI, the way the classic controls look:
// fonts by the names the forms give (宋体, 楷体, Times New Roman) through
// CreateFontW, no antialiasing (a key-colour window must show no fringe).
#include <windows.h>

#include "platform/display_list.h"

namespace platform_win32 {

// Paints the items whose reach meets `area` (client pixels), each clipped
// to its own clip rectangle.
void paint_display_list(HDC dc, const platform::DisplayList& items, const RECT& area);

// The pixels an item may touch.
RECT display_item_bounds(const platform::DisplayItem& item);

// A GDI font for the spec (cached for the life of the process).
HFONT font_for(const platform::FontSpec& spec);

}  // namespace platform_win32
