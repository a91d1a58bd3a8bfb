// The shape of a key-colour window worked out from its picture.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "platform/qt/key_shape.h"

namespace {

const QRgb kKey = qRgb(255, 255, 255);
const QRgb kInk = qRgb(255, 0, 0);

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kKey);
  return img;
}

std::set<std::pair<int, int>> pixels_of(const std::vector<platform_qt::x11::Rect>& rects) {
  std::set<std::pair<int, int>> out;
  for (const auto& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) EXPECT_TRUE(out.insert({x, y}).second) << "overlap at " << x << "," << y;
  return out;
}

TEST(KeyShape, NothingDrawnGivesNoRectangles) {
  EXPECT_TRUE(platform_qt::opaque_rects(blank(40, 30), kKey, QRegion(0, 0, 40, 30)).empty());
}

TEST(KeyShape, RowsWithTheSameRunsAreOneBand) {
  QImage img = blank(40, 30);
  for (int y = 5; y < 9; ++y)
    for (int x : {2, 3, 4, 20, 21}) img.setPixel(x, y, kInk);
  const auto rects = platform_qt::opaque_rects(img, kKey, QRegion(0, 0, 40, 30));
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ((std::vector<int>{rects[0].x, rects[0].y, rects[0].width, rects[0].height}), (std::vector<int>{2, 5, 3, 4}));
  EXPECT_EQ((std::vector<int>{rects[1].x, rects[1].y, rects[1].width, rects[1].height}), (std::vector<int>{20, 5, 2, 4}));
}

TEST(KeyShape, ADiagonalLineNeedsOneRectanglePerRow) {
  QImage img = blank(50, 50);
  for (int i = 0; i < 30; ++i)
    for (int w = 0; w < 3; ++w) img.setPixel(5 + i + w, 10 + i, kInk);
  EXPECT_EQ(platform_qt::opaque_rects(img, kKey, QRegion(0, 0, 50, 50)).size(), 30u);
}

TEST(KeyShape, OnlyTheGivenAreaIsRead) {
  QImage img = blank(60, 20);
  img.setPixel(5, 5, kInk);
  img.setPixel(50, 5, kInk);
  const auto rects = platform_qt::opaque_rects(img, kKey, QRegion(40, 0, 20, 20) + QRegion(100, 0, 10, 10));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].x, 50);
}

TEST(KeyShape, TheRectanglesCoverExactlyTheInk) {
  std::mt19937 rng(7);
  QImage img = blank(64, 48);
  std::set<std::pair<int, int>> ink;
  for (int i = 0; i < 900; ++i) {
    const int x = static_cast<int>(rng() % 64), y = static_cast<int>(rng() % 48);
    // Near-key colours count as ink: only the exact key is see-through.
    img.setPixel(x, y, i % 3 ? kInk : qRgb(255, 255, 254));
    ink.insert({x, y});
  }
  const QRegion area = QRegion(0, 0, 30, 48) + QRegion(30, 10, 34, 20);
  std::set<std::pair<int, int>> want;
  for (const auto& p : ink)
    if (area.contains(QPoint(p.first, p.second))) want.insert(p);
  EXPECT_EQ(pixels_of(platform_qt::opaque_rects(img, kKey, area)), want);
}

}  // namespace
