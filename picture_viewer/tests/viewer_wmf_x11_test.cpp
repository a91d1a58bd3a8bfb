// The real Lumenpane showing a metafile that LibreOffice Draw writes at test
// time, under Xvfb + openbox.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;

namespace {

constexpr int kBarPx = 28;

bool near(const Rgb& a, int r, int g, int b) {
  return std::abs(a.r - r) < 40 && std::abs(a.g - g) < 40 && std::abs(a.b - b) < 40;
}

TEST(ViewerWmfX11, AMetafileFromLibreOfficeIsShown) {
  ASSERT_TRUE(display_available());
  char tmpl[] = "/tmp/lumenpane-wmfx-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/chart.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='480' height='320' viewBox='0 0 480 320'>"
         "<rect width='240' height='320' fill='#ff0000'/><rect x='240' width='240' height='320' fill='#0000ff'/>"
         "<circle cx='240' cy='160' r='60' fill='#00ff00'/></svg>";
  const std::string cmd = "cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                          "/profile --headless --convert-to wmf chart.svg >/dev/null 2>&1";
  struct stat st {};
  for (int attempt = 0; attempt < 2 && stat((dir + "/chart.wmf").c_str(), &st) != 0; ++attempt) {
    // Its status says little: whether the metafile is there does.
    [[maybe_unused]] const int status = std::system(cmd.c_str());
  }
  ASSERT_EQ(stat((dir + "/chart.wmf").c_str(), &st), 0) << "LibreOffice Draw made no metafile";

  const pid_t pid = run_program("Lumenpane", {dir + "/chart.wmf"});
  ASSERT_GT(pid, 0);
  std::optional<Window> win;
  ASSERT_TRUE(wait_until([&] {
    for (Window w : find_windows_by_pid(pid))
      if (window_title(w) == "Prismly" && window_viewable(w)) win = w;
    return win.has_value();
  }, 10000));
  Rect c{};
  auto at = [&](double fx, double fy) {
    c = window_geometry(*win).value_or(Rect{});
    const int picture_h = c.height - kBarPx;
    return pixel_at(c.x + static_cast<int>(c.width * fx), c.y + static_cast<int>(picture_h * fy));
  };
  EXPECT_TRUE(wait_until([&] { return near(at(0.5, 0.5), 0, 255, 0); }, 5000)) << "the disc";
  EXPECT_TRUE(near(at(0.2, 0.5), 255, 0, 0)) << "the red half";
  EXPECT_TRUE(near(at(0.8, 0.5), 0, 0, 255)) << "the blue half";
  // Shown at the metafile's own size (a little over the drawing's 480 x 320
  // with the margin LibreOffice adds).
  EXPECT_GE(c.width, 400);
  EXPECT_LE(c.width, 560);
  kill_program(pid);
  wait_program(pid, 3000);
}

}  // namespace
