#pragma once
// The part of a key-colour window's picture that shows: its pixels that
// are not of the key colour, as rectangles for the window's shape.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <vector>

#include "platform/qt/x11/x11_bridge.h"

namespace platform_qt {

// The pixels of `area` in `canvas` (32-bit RGB) that differ from `key`, as
// y-x banded rectangles: runs along each row, rows with the same runs
// merged into one band.  Only the pixels inside `area` are read.
std::vector<x11::Rect> opaque_rects(const QImage& canvas, QRgb key, const QRegion& area);

}  // namespace platform_qt
