#include "office/automation/message_wait.h"

#include <algorithm>
#include <chrono>

namespace office::automation {

bool wait_answering_sent_messages(HANDLE event, int timeout_ms) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    const DWORD wait_ms = static_cast<DWORD>(std::max<long long>(0, left));
    const DWORD n = event ? 1 : 0;
    const DWORD r = MsgWaitForMultipleObjectsEx(n, event ? &event : nullptr, wait_ms, QS_SENDMESSAGE, 0);
    if (event && r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + n) {
      // Handles the messages sent to this thread, and only those.
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      if (clock::now() < end) continue;
    }
    if (r == WAIT_FAILED) Sleep(std::min<DWORD>(wait_ms, 10));
    if (clock::now() >= end) return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  }
}

}  // namespace office::automation
