// Loads one picture as the viewer does and then paints it zoomed, in a
// process of its own, and prints what it decoded and the peak of its
// resident memory:
//   picture_memory_probe PATH SCREEN_W SCREEN_H [ZOOM_W ZOOM_H]
//   "refused" | "loaded W H decoded W H" [ "zoomed decoded W H" ], "peak KIB"
// The peak is the kernel's high-water mark of this program's memory
// (VmHWM): getrusage() of a child started by posix_spawn would count the
// parent's memory too (the child shares it until it runs this program).
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/qt/qt_picture.h"

namespace {

int report_peak() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("peak %ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) return 2;
  const QSize screen(std::atoi(argv[2]), std::atoi(argv[3]));
  const auto picture = platform_qt::QtPicture::load(QString::fromLocal8Bit(argv[1]), screen);
  if (!picture) {
    std::puts("refused");
    return report_peak();
  }
  std::printf("loaded %d %d decoded %d %d\n", picture->width_px(), picture->height_px(),
              picture->decoded_size().width(), picture->decoded_size().height());
  if (argc == 6) {
    // A window zoomed this large, of which a corner is painted.
    QImage canvas(64, 64, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setClipRect(canvas.rect());
    picture->paint(painter, QRect(0, 0, std::atoi(argv[4]), std::atoi(argv[5])));
    std::printf("zoomed decoded %d %d\n", picture->decoded_size().width(), picture->decoded_size().height());
  }
  return report_peak();
}
