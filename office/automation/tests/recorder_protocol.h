#pragma once
// What the word recorder and its tests agree on.
#include <windows.h>

namespace office::automation::testing {

// Sent by the recorder to its main window's parent with --send-parent.
inline constexpr UINT kParentPing = WM_APP + 0x2A;

}  // namespace office::automation::testing
