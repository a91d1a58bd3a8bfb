#include "platform/qt/key_shape.h"

#include <utility>

namespace platform_qt {

namespace {

void scan_box(const QImage& canvas, QRgb key, const QRect& box, std::vector<x11::Rect>& out) {
  const QRgb want_off = key | 0xff000000u;
  std::vector<std::pair<int, int>> runs, band_runs;  // [x, end) along a row
  std::size_t band_first = 0;                        // out[] index of the band's first rectangle
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    runs.clear();
    int x = box.left();
    const int end = box.right() + 1;
    while (x < end) {
      while (x < end && (line[x] | 0xff000000u) == want_off) ++x;
      if (x == end) break;
      const int start = x;
      while (x < end && (line[x] | 0xff000000u) != want_off) ++x;
      runs.emplace_back(start, x);
    }
    if (!runs.empty() && runs == band_runs && y > box.top()) {
      for (std::size_t i = 0; i < runs.size(); ++i) ++out[band_first + i].height;
      continue;
    }
    band_runs = runs;
    band_first = out.size();
    for (const auto& [from, to] : runs) out.push_back(x11::Rect{from, y, to - from, 1});
  }
}

}  // namespace

std::vector<x11::Rect> opaque_rects(const QImage& canvas, QRgb key, const QRegion& area) {
  std::vector<x11::Rect> out;
  for (const QRect& r : area) {
    const QRect box = r.intersected(canvas.rect());
    if (!box.isEmpty()) scan_box(canvas, key, box, out);
  }
  return out;
}

}  // namespace platform_qt
