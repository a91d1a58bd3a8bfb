#pragma once
// The retained look of a form's client area, in device pixels, as the form
// runtime hands it to a view.  Items paint in order; each is clipped to its
// `clip` rectangle (its container's client area).
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

struct PointPx {
  int x = 0, y = 0;
  bool operator==(const PointPx&) const = default;
};
struct SizePx {
  int width = 0, height = 0;
  bool operator==(const SizePx&) const = default;
};
struct RectPx {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RectPx&) const = default;
  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  RectPx intersected(const RectPx& o) const;
  RectPx united(const RectPx& o) const;
};

class Picture;

// Colours are 0x00BBGGRR, already resolved (no system colour indices).
using Colour = std::uint32_t;
inline int red_of(Colour c) { return static_cast<int>(c & 0xFF); }
inline int green_of(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue_of(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

struct FontSpec {
  std::string name = "宋体";
  double size_pt = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec&) const = default;
};

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Transparent, InsideSolid };
enum class Align { Left, Right, Center };

struct FillRectItem {
  RectPx rect;
  Colour colour = 0;
};

enum class ShapeKind { Rectangle, Square, Oval, Circle, RoundedRectangle, RoundedSquare };
struct ShapeItem {
  ShapeKind kind = ShapeKind::Rectangle;
  RectPx rect;  // the figure, already squared/centred for Square and Circle
  Colour border_colour = 0;
  int border_width_px = 1;
  LineStyle border_style = LineStyle::Solid;
  bool filled = false;
  Colour fill_colour = 0;
};

struct LineItem {
  PointPx from, to;
  Colour colour = 0;
  int width_px = 1;
  LineStyle style = LineStyle::Solid;
};

struct TextItem {
  RectPx rect;
  std::string text;  // UTF-8; CR LF and LF break lines
  FontSpec font;
  Colour colour = 0;
  Align align = Align::Left;
  bool word_wrap = true;
  bool opaque = false;  // fill rect with background first
  Colour background = 0;
  bool enabled = true;
};

struct PictureItem {
  RectPx rect;  // destination; natural size unless stretched
  std::shared_ptr<const Picture> picture;
  bool stretch = false;
};

struct ButtonItem {
  RectPx rect;
  std::string caption;
  FontSpec font;
  bool enabled = true;
  bool focused = false;
  bool pressed = false;
  Colour face = 0xF0F0F0;
};

struct TextBoxItem {
  RectPx rect;
  std::string text;
  FontSpec font;
  Colour colour = 0;
  Colour background = 0xFFFFFF;
  bool border = true;
  bool multi_line = false;
  Align align = Align::Left;
};

struct FrameItem {
  RectPx rect;
  std::string caption;
  FontSpec font;
  Colour colour = 0;
  Colour background = 0xF0F0F0;
  bool border = true;
};

using DisplayItemBody =
    std::variant<FillRectItem, ShapeItem, LineItem, TextItem, PictureItem, ButtonItem, TextBoxItem, FrameItem>;

struct DisplayItem {
  DisplayItemBody body;
  RectPx clip;  // empty clip means "no clipping"
};

using DisplayList = std::vector<DisplayItem>;

}  // namespace platform
