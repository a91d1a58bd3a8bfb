// Pagewell of the Windows build under Wine, on a private display, with the
// word recorder registered as "Word.Application" in the test's prefix: the
// program started with a document on its command line hosts the recorder's
// main window in its frame, its buttons reach the object model, and its
// exit quits the word processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "office/automation/tests/recorder_support.h"
#include "tests/win32/win32_testkit.h"

namespace {

using namespace win32_testkit;
using office::automation::testing::Recorders;

bool has(const Recorders& rec, const std::string& call) {
  const auto calls = rec.calls(1);
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The whole log, for a failure's message.
std::string log_text(const Recorders& rec) {
  std::string out;
  for (const auto& l : rec.log()) out += l.name + " " + std::to_string(l.pid) + " " + l.text + "\n";
  return out;
}

// The recorder's main window inside the viewer's window, or null.
HWND hosted_window(HWND viewer) {
  HWND found = nullptr;
  EnumChildWindows(
      viewer,
      [](HWND child, LPARAM out) -> BOOL {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (std::wstring(cls) != L"OpusApp") return TRUE;
        *reinterpret_cast<HWND*>(out) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The centre of a rectangle given in twips of the viewer's client area.
POINT centre(const Rect& client, double left, double top, double width, double height) {
  return POINT{client.x + static_cast<int>((left + width / 2) / 15), client.y + static_cast<int>((top + height / 2) / 15)};
}

TEST(PagewellWin32, HostsTheWordProcessorInItsFrameAndDrivesItByItsButtons) {
  Recorders rec;
  rec.install(L"Word.Application");
  // (No blank in it: the command line is taken whole, as it comes.)
  const std::string doc = rec.document("课文一.docx");
  mouse_move(683, 740);
  Program pagewell(bin_dir() + "\\Pagewell.exe", {doc});

  // The opening at start-up ends with the insertion point at the first line.
  ASSERT_TRUE(wait_until([&] { return has(rec, "Selection.GoTo call I4:3 I4:1 I2:1 BSTR:\"\""); }, 30000))
      << log_text(rec);
  EXPECT_TRUE(has(rec, "Documents.Open call BYREF:BSTR:\"" + doc +
                           "\" I4:1 BOOL:true BOOL:false BSTR:\"chalkwise-opens-no-protected-document\""));
  HWND viewer = nullptr;
  ASSERT_TRUE(wait_until([&] { return (viewer = find_window("Leafwell", pagewell.pid())) != nullptr; }, 10000));
  HWND word = hosted_window(viewer);
  ASSERT_NE(word, nullptr) << "the word processor's window is not inside the viewer";
  DWORD owner = 0;
  GetWindowThreadProcessId(word, &owner);
  ASSERT_EQ(rec.instances().size(), 1u);
  EXPECT_EQ(owner, rec.instances()[0]);

  // In its place: at the picture box's top-left corner, which stands 3100
  // twips above the frame (120, 240 twips in the window) and, on a
  // 1366-pixel screen, 3600 twips left of it.  (Wine draws no window of
  // another process inside one of ours, so the frame's pixels cannot show
  // it here; on Windows they do.)
  EXPECT_EQ(GetAncestor(word, GA_ROOT), viewer);
  EXPECT_TRUE(IsWindowVisible(word));
  const auto client = client_geometry(viewer);
  ASSERT_TRUE(client);
  std::optional<Rect> hosted;
  const bool placed = wait_until([&] {
    hosted = geometry(word);
    return hosted && std::abs(hosted->x - (client->x + (120 - 3600) / 15.0)) <= 1.0 &&
           std::abs(hosted->y - (client->y + (240 - 3100) / 15.0)) <= 1.0;
  }, 10000);
  EXPECT_TRUE(placed) << "at " << (hosted ? std::to_string(hosted->x) + "," + std::to_string(hosted->y) : "?")
                      << ", the viewer's client area at " << client->x << "," << client->y;
  ASSERT_TRUE(hosted);
  EXPECT_EQ(hosted->width, 1365);  // 1024 points

  // 放大文字 (9240, 5250; 1020 x 345): the zoom chain, two more percent.
  const POINT larger = centre(*client, 9240, 5250, 1020, 345);
  click(larger.x, larger.y);
  EXPECT_TRUE(wait_until([&] { return has(rec, "Zoom.Percentage put I4:104"); }, 10000));

  // 退出 (5940, 5250; 600 x 345): the document closed unsaved, the word
  // processor quit and gone, the viewer ended.
  const POINT exit = centre(*client, 5940, 5250, 600, 345);
  click(exit.x, exit.y);
  EXPECT_TRUE(pagewell.wait(20000).has_value());
  EXPECT_TRUE(has(rec, "Document.Close call BOOL:false"));
  EXPECT_TRUE(has(rec, "Application.Quit call"));
  EXPECT_TRUE(Recorders::ended(rec.instances()[0], 10000));
}

}  // namespace
