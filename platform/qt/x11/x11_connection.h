#pragma once
// Internal to x11/*.cpp: raw access to the connection.  Include only from
// files that also include the X headers, never from Qt code.
#include "platform/qt/x11/x11_bridge.h"

typedef struct _XDisplay Display;

namespace platform_qt::x11 {
Display* display();
xcb_connection_t* connection();
std::uint32_t atom(const char* name);  // interned once, then cached
// Root substructure events were selected by us alone.
extern bool g_swallow_root_substructure;
// True (and `out` filled) for a raw input event we selected.
bool decode_raw_input(const void* xcb_generic_event, Event& out);
}  // namespace platform_qt::x11
