#include "platform/win32/gdi_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>

#include "platform/win32/wide.h"
#include "platform/win32/win32_picture.h"

namespace platform_win32 {

using namespace platform;

namespace {

COLORREF to_colorref(Colour c) { return RGB(red_of(c), green_of(c), blue_of(c)); }

RECT to_rect(const RectPx& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

bool meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Windows draws CR LF (and a lone LF or CR) as one line break.
std::wstring display_text(const std::string& utf8) {
  std::wstring s = widen(utf8);
  std::wstring out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\r') {
      out += L"\r\n";
      if (i + 1 < s.size() && s[i + 1] == L'\n') ++i;
    } else if (s[i] == L'\n') {
      out += L"\r\n";
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

struct FontKey {
  std::string name;
  int px;
  bool bold, italic, underline;
  bool operator<(const FontKey& o) const {
    return std::tie(name, px, bold, italic, underline) < std::tie(o.name, o.px, o.bold, o.italic, o.underline);
  }
};

// A scoped GDI object selected into a DC.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object, bool owned) : dc_(dc), object_(object), owned_(owned) {
    old_ = SelectObject(dc, object);
  }
  ~Selected() {
    SelectObject(dc_, old_);
    if (owned_) DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_, old_;
  bool owned_;
};

HPEN make_pen(Colour colour, int width, LineStyle style, bool inside) {
  if (style == LineStyle::Transparent) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  int ps = PS_SOLID;
  // Wider pens are always solid in GDI.
  if (width <= 1) {
    switch (style) {
      case LineStyle::Dash: ps = PS_DASH; break;
      case LineStyle::Dot: ps = PS_DOT; break;
      case LineStyle::DashDot: ps = PS_DASHDOT; break;
      case LineStyle::DashDotDot: ps = PS_DASHDOTDOT; break;
      default: break;
    }
  }
  if (inside && width > 1) ps = PS_INSIDEFRAME;
  if (width > 1 && !inside) {
    LOGBRUSH brush{BS_SOLID, to_colorref(colour), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, static_cast<DWORD>(width), &brush,
                        0, nullptr);
  }
  return CreatePen(ps, std::max(1, width), to_colorref(colour));
}

void fill(HDC dc, const RECT& r, Colour c) {
  HBRUSH brush = CreateSolidBrush(to_colorref(c));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void paint(HDC dc, const FillRectItem& item) {
  fill(dc, to_rect(item.rect), item.colour);
}

void paint(HDC dc, const ShapeItem& item) {
  const RECT r = to_rect(item.rect);
  if (item.rect.empty()) return;
  const int w = std::max(1, item.border_width_px);
  const bool rounded = item.kind == ShapeKind::RoundedRectangle || item.kind == ShapeKind::RoundedSquare;
  const bool oval = item.kind == ShapeKind::Oval || item.kind == ShapeKind::Circle;
  HPEN pen = make_pen(item.border_colour, w, item.border_style, true);
  const bool stock_pen = item.border_style == LineStyle::Transparent;
  HBRUSH brush = item.filled ? CreateSolidBrush(to_colorref(item.fill_colour))
                             : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  Selected p(dc, pen, !stock_pen);
  Selected b(dc, brush, item.filled);
  // With no pen GDI leaves the right and bottom pixel out: the figure is
  // given one more so that a fill covers its whole rectangle.
  const int extra = stock_pen ? 1 : 0;
  if (oval) {
    Ellipse(dc, r.left, r.top, r.right + extra, r.bottom + extra);
  } else if (rounded) {
    const int radius = std::min(item.rect.width, item.rect.height) / 3;
    RoundRect(dc, r.left, r.top, r.right + extra, r.bottom + extra, radius, radius);
  } else {
    Rectangle(dc, r.left, r.top, r.right + extra, r.bottom + extra);
  }
}

void paint(HDC dc, const LineItem& item) {
  if (item.style == LineStyle::Transparent) return;
  const int w = std::max(1, item.width_px);
  if (item.from == item.to) {
    // The runtime leaves a dot of the pen's width for a line without length.
    const RECT dot{item.from.x - (w - 1) / 2, item.from.y - (w - 1) / 2, item.from.x - (w - 1) / 2 + w,
                   item.from.y - (w - 1) / 2 + w};
    fill(dc, dot, item.colour);
    return;
  }
  Selected p(dc, make_pen(item.colour, w, item.style, false), true);
  MoveToEx(dc, item.from.x, item.from.y, nullptr);
  LineTo(dc, item.to.x, item.to.y);
  // GDI stops one pixel short of the end; the line includes it.
  if (w == 1 && item.style == LineStyle::Solid) SetPixel(dc, item.to.x, item.to.y, to_colorref(item.colour));
}

UINT text_format(Align align, bool wrap) {
  UINT f = DT_TOP | DT_NOPREFIX | DT_EXPANDTABS;
  switch (align) {
    case Align::Left: f |= DT_LEFT; break;
    case Align::Right: f |= DT_RIGHT; break;
    case Align::Center: f |= DT_CENTER; break;
  }
  if (wrap) f |= DT_WORDBREAK;
  return f;
}

void draw_text(HDC dc, const std::wstring& text, RECT r, UINT format, COLORREF colour) {
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void paint(HDC dc, const TextItem& item) {
  RECT r = to_rect(item.rect);
  if (item.opaque) fill(dc, r, item.background);
  if (item.text.empty()) return;
  Selected f(dc, font_for(item.font), false);
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = display_text(item.text);
  const UINT format = text_format(item.align, item.word_wrap);
  if (item.enabled) {
    draw_text(dc, text, r, format, to_colorref(item.colour));
  } else {
    // The engraved look of a disabled label.
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    draw_text(dc, text, shadow, format, RGB(255, 255, 255));
    draw_text(dc, text, r, format, RGB(128, 128, 128));
  }
}

void paint(HDC dc, const PictureItem& item) {
  const auto* picture = dynamic_cast<const Win32Picture*>(item.picture.get());
  if (!picture || item.rect.empty()) return;
  const RECT r = to_rect(item.rect);
  const RECT target = item.stretch ? r
                                   : RECT{r.left, r.top, r.left + picture->width_px(), r.top + picture->height_px()};
  SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  picture->paint(dc, target);
  RestoreDC(dc, -1);
}

void paint(HDC dc, const ButtonItem& item) {
  RECT r = to_rect(item.rect);
  fill(dc, r, item.face);
  RECT edge = r;
  if (item.focused) {
    // The default button's dark outline.
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &edge, frame);
    DeleteObject(frame);
    InflateRect(&edge, -1, -1);
  }
  DrawEdge(dc, &edge, item.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (item.focused) {
    RECT focus = edge;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  if (item.caption.empty()) return;
  Selected f(dc, font_for(item.font), false);
  SetBkMode(dc, TRANSPARENT);
  RECT text = edge;
  if (item.pressed) OffsetRect(&text, 1, 1);
  const std::wstring caption = display_text(item.caption);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  if (item.enabled) {
    draw_text(dc, caption, text, format, RGB(0, 0, 0));
  } else {
    RECT shadow = text;
    OffsetRect(&shadow, 1, 1);
    draw_text(dc, caption, shadow, format, RGB(255, 255, 255));
    draw_text(dc, caption, text, format, RGB(0x6D, 0x6D, 0x6D));
  }
}

void paint(HDC dc, const TextBoxItem& item) {
  RECT r = to_rect(item.rect);
  fill(dc, r, item.background);
  RECT area = r;
  if (item.border) {
    DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT);
    InflateRect(&area, -2, -2);
  }
  InflateRect(&area, -1, -1);
  if (item.text.empty()) return;
  Selected f(dc, font_for(item.font), false);
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = item.multi_line ? display_text(item.text) : widen(item.text);
  Align align = item.align;
  UINT format = text_format(align, item.multi_line);
  if (!item.multi_line) {
    // A single-line edit box shows the start of a text too long for it,
    // however it aligns what fits.
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cx > area.right - area.left) align = Align::Left;
    format = text_format(align, false) | DT_SINGLELINE;
  }
  SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  draw_text(dc, text, area, format, to_colorref(item.colour));
  RestoreDC(dc, -1);
}

void paint(HDC dc, const FrameItem& item) {
  RECT r = to_rect(item.rect);
  fill(dc, r, item.background);
  Selected f(dc, font_for(item.font), false);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int text_h = tm.tmHeight;
  if (item.border) {
    RECT box = r;
    box.top += text_h / 2;
    DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
  }
  if (item.caption.empty()) return;
  const std::wstring caption = display_text(item.caption);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  RECT text{r.left + 8, r.top, r.left + 8 + size.cx + 2, r.top + text_h};
  SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  fill(dc, text, item.background);
  SetBkMode(dc, TRANSPARENT);
  text.left += 1;
  draw_text(dc, caption, text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, to_colorref(item.colour));
  RestoreDC(dc, -1);
}

RECT bounds_of(const DisplayItemBody& body) {
  return std::visit(
      [](const auto& item) -> RECT {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, LineItem>) {
          const int pad = item.width_px + 1;
          return RECT{std::min(item.from.x, item.to.x) - pad, std::min(item.from.y, item.to.y) - pad,
                      std::max(item.from.x, item.to.x) + pad + 1, std::max(item.from.y, item.to.y) + pad + 1};
        } else {
          return to_rect(item.rect);
        }
      },
      body);
}

}  // namespace

HFONT font_for(const FontSpec& spec) {
  static std::map<FontKey, HFONT> fonts;
  // 20 twips to a point, 15 twips to a pixel at 96 dpi.
  const int px = std::max(1, static_cast<int>(std::lround(spec.size_pt * 20.0 / 15.0)));
  const FontKey key{spec.name, px, spec.bold, spec.italic, spec.underline};
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  // Chinese faces ask for the Chinese character set, so the system maps
  // them to a face that has the glyphs.
  bool wide_name = false;
  for (unsigned char c : spec.name) wide_name = wide_name || c >= 0x80;
  const std::wstring face = widen(spec.name);
  HFONT font = CreateFontW(-px, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, spec.italic, spec.underline, FALSE,
                           wide_name ? GB2312_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  fonts.emplace(key, font);
  return font;
}

RECT display_item_bounds(const DisplayItem& item) {
  RECT reach = bounds_of(item.body);
  if (!item.clip.empty()) {
    const RECT clip = to_rect(item.clip);
    RECT both{};
    IntersectRect(&both, &reach, &clip);
    reach = both;
  }
  return reach;
}

void paint_display_list(HDC dc, const DisplayList& items, const RECT& area) {
  for (const DisplayItem& item : items) {
    const RECT reach = display_item_bounds(item);
    if (!meets(reach, area)) continue;
    SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (!item.clip.empty()) {
      const RECT clip = to_rect(item.clip);
      IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    }
    std::visit([&](const auto& body) { paint(dc, body); }, item.body);
    RestoreDC(dc, -1);
  }
}

}  // namespace platform_win32
