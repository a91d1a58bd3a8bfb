#include "platform/qt/display_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <cmath>
#include <type_traits>

#include "platform/qt/font_aliases.h"
#include "platform/qt/qt_picture.h"

namespace platform_qt {

using namespace platform;

QColor to_qcolor(Colour c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

QFont to_qfont(const FontSpec& font_spec, double twips_per_pixel) {
  use_font_aliases();  // before the first font is looked up
  QFont font(QString::fromStdString(font_spec.name));
  font.setFamilies({QString::fromStdString(font_spec.name)});
  const int px = static_cast<int>(std::lround(font_spec.size_pt * 20.0 / (twips_per_pixel > 0 ? twips_per_pixel : 15)));
  font.setPixelSize(px < 1 ? 1 : px);
  font.setBold(font_spec.bold);
  font.setItalic(font_spec.italic);
  font.setUnderline(font_spec.underline);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

namespace {

QRect to_qrect(const RectPx& r) { return QRect(r.x, r.y, r.width, r.height); }

// Windows draws CR LF (and a lone LF or CR) as one line break.
QString to_display_text(const std::string& utf8) {
  QString s = QString::fromStdString(utf8);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

Qt::PenStyle pen_style(LineStyle style, int width) {
  // Wider pens are always solid, as in GDI.
  if (width > 1 && style != LineStyle::Transparent) return Qt::SolidLine;
  switch (style) {
    case LineStyle::Solid: return Qt::SolidLine;
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    case LineStyle::DashDotDot: return Qt::DashDotDotLine;
    case LineStyle::Transparent: return Qt::NoPen;
    case LineStyle::InsideSolid: return Qt::SolidLine;
  }
  return Qt::SolidLine;
}

void paint(QPainter& p, const FillRectItem& item, const PaintContext&) {
  p.fillRect(to_qrect(item.rect), to_qcolor(item.colour));
}

void paint(QPainter& p, const ShapeItem& item, const PaintContext&) {
  const QRect r = to_qrect(item.rect);
  if (r.isEmpty()) return;
  const int w = item.border_width_px < 1 ? 1 : item.border_width_px;
  const bool has_pen = item.border_style != LineStyle::Transparent;
  // The border lies inside the figure's rectangle: inset the path by the pen.
  QRect inner = r;
  if (has_pen) inner = r.adjusted(w / 2, w / 2, -(w - w / 2), -(w - w / 2));
  if (w == 1 && has_pen) inner = r.adjusted(0, 0, -1, -1);
  const bool rounded = item.kind == ShapeKind::RoundedRectangle || item.kind == ShapeKind::RoundedSquare;
  const bool oval = item.kind == ShapeKind::Oval || item.kind == ShapeKind::Circle;
  const double radius = std::min(r.width(), r.height()) / 6.0;
  if (item.filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(to_qcolor(item.fill_colour));
    if (oval) p.drawEllipse(r.adjusted(0, 0, -1, -1));
    else if (rounded) p.drawRoundedRect(r.adjusted(0, 0, -1, -1), radius, radius);
    else p.fillRect(r, to_qcolor(item.fill_colour));
  }
  if (!has_pen) return;
  QPen pen(to_qcolor(item.border_colour));
  pen.setWidth(w);
  pen.setStyle(pen_style(item.border_style, w));
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (oval) p.drawEllipse(inner);
  else if (rounded) p.drawRoundedRect(inner, radius, radius);
  else p.drawRect(inner);
}

void paint(QPainter& p, const LineItem& item, const PaintContext&) {
  if (item.style == LineStyle::Transparent) return;
  const int w = item.width_px < 1 ? 1 : item.width_px;
  QPen pen(to_qcolor(item.colour));
  pen.setWidth(w);
  pen.setStyle(pen_style(item.style, w));
  pen.setCapStyle(w > 1 ? Qt::RoundCap : Qt::FlatCap);
  p.setPen(pen);
  if (item.from == item.to) {
    // Qt strokes nothing for a line without length; the classic runtime
    // leaves a dot of the pen's width there.
    p.fillRect(QRect(item.from.x - (w - 1) / 2, item.from.y - (w - 1) / 2, w, w), to_qcolor(item.colour));
    return;
  }
  p.drawLine(QPoint(item.from.x, item.from.y), QPoint(item.to.x, item.to.y));
}

int text_flags(Align align, bool wrap) {
  int f = Qt::AlignTop;
  switch (align) {
    case Align::Left: f |= Qt::AlignLeft; break;
    case Align::Right: f |= Qt::AlignRight; break;
    case Align::Center: f |= Qt::AlignHCenter; break;
  }
  if (wrap) f |= Qt::TextWordWrap;
  return f;
}

void paint(QPainter& p, const TextItem& item, const PaintContext& ctx) {
  const QRect r = to_qrect(item.rect);
  if (item.opaque) p.fillRect(r, to_qcolor(item.background));
  if (item.text.empty()) return;
  p.save();
  p.setClipRect(r, Qt::IntersectClip);
  p.setFont(to_qfont(item.font, ctx.twips_per_pixel));
  const QString text = to_display_text(item.text);
  const int flags = text_flags(item.align, item.word_wrap);
  if (item.enabled) {
    p.setPen(to_qcolor(item.colour));
    p.drawText(r, flags, text);
  } else {
    // The engraved look of a disabled label.
    p.setPen(QColor(255, 255, 255));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(QColor(128, 128, 128));
    p.drawText(r, flags, text);
  }
  p.restore();
}

void paint(QPainter& p, const PictureItem& item, const PaintContext&) {
  const auto* picture = dynamic_cast<const QtPicture*>(item.picture.get());
  if (!picture || item.rect.empty()) return;
  const QRect r = to_qrect(item.rect);
  p.save();
  p.setClipRect(r, Qt::IntersectClip);
  const QRect target = item.stretch ? r : QRect(r.topLeft(), QSize(picture->width_px(), picture->height_px()));
  picture->paint(p, target);
  p.restore();
}

QPalette palette_for(const PaintContext& ctx, Colour face) {
  QPalette pal = ctx.style ? ctx.style->standardPalette() : QPalette();
  pal.setColor(QPalette::Button, to_qcolor(face));
  pal.setColor(QPalette::Window, to_qcolor(face));
  return pal;
}

void paint(QPainter& p, const ButtonItem& item, const PaintContext& ctx) {
  if (!ctx.style) return;
  QStyleOptionButton opt;
  opt.rect = to_qrect(item.rect);
  opt.text = to_display_text(item.caption);
  opt.palette = palette_for(ctx, item.face);
  // The style paints text from the palette's current group: a disabled
  // button must read from the disabled group or it looks enabled.
  opt.palette.setCurrentColorGroup(item.enabled ? QPalette::Active : QPalette::Disabled);
  if (!item.enabled) opt.palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6D, 0x6D, 0x6D));
  opt.state = QStyle::State_None;
  if (item.enabled) opt.state |= QStyle::State_Enabled;
  if (item.focused) opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  opt.state |= item.pressed ? QStyle::State_Sunken : QStyle::State_Raised;
  opt.fontMetrics = QFontMetrics(to_qfont(item.font, ctx.twips_per_pixel));
  p.save();
  p.setClipRect(opt.rect, Qt::IntersectClip);
  p.setFont(to_qfont(item.font, ctx.twips_per_pixel));
  ctx.style->drawControl(QStyle::CE_PushButton, &opt, &p, ctx.widget);
  p.restore();
}

void paint(QPainter& p, const TextBoxItem& item, const PaintContext& ctx) {
  const QRect r = to_qrect(item.rect);
  p.fillRect(r, to_qcolor(item.background));
  QRect text_area = r;
  if (item.border) {
    // The sunken two-pixel edge of an edit box.
    if (ctx.style) {
      QStyleOptionFrame frame;
      frame.rect = r;
      frame.palette = palette_for(ctx, 0xF0F0F0);
      frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
      frame.lineWidth = 2;
      frame.midLineWidth = 0;
      ctx.style->drawPrimitive(QStyle::PE_Frame, &frame, &p, ctx.widget);
    }
    text_area = r.adjusted(2, 2, -2, -2);
  }
  text_area = text_area.adjusted(1, 1, -1, -1);
  if (item.text.empty()) return;
  p.save();
  p.setClipRect(text_area, Qt::IntersectClip);
  p.setFont(to_qfont(item.font, ctx.twips_per_pixel));
  p.setPen(to_qcolor(item.colour));
  const QString text = item.multi_line ? to_display_text(item.text) : QString::fromStdString(item.text);
  // A single-line edit box shows the start of a text too long for it,
  // however it aligns what fits.
  Align align = item.align;
  if (!item.multi_line && QFontMetrics(p.font()).horizontalAdvance(text) > text_area.width()) align = Align::Left;
  p.drawText(text_area, text_flags(align, item.multi_line) | (item.multi_line ? 0 : Qt::TextSingleLine), text);
  p.restore();
}

void paint(QPainter& p, const FrameItem& item, const PaintContext& ctx) {
  const QRect r = to_qrect(item.rect);
  p.fillRect(r, to_qcolor(item.background));
  const QFont font = to_qfont(item.font, ctx.twips_per_pixel);
  const QFontMetrics fm(font);
  const QString caption = to_display_text(item.caption);
  const int text_h = fm.height();
  if (item.border) {
    // An etched rectangle starting at half the caption's height.
    const QRect box = r.adjusted(0, text_h / 2, -1, -1);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255));
    p.drawRect(box.adjusted(1, 1, 0, 0));
  }
  if (caption.isEmpty()) return;
  const int text_w = fm.horizontalAdvance(caption);
  const QRect text_rect(r.x() + 8, r.y(), text_w + 2, text_h);
  p.save();
  p.setClipRect(r, Qt::IntersectClip);
  p.fillRect(text_rect, to_qcolor(item.background));
  p.setFont(font);
  p.setPen(to_qcolor(item.colour));
  p.drawText(text_rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
  p.restore();
}

QRect bounds_of(const DisplayItemBody& body) {
  return std::visit(
      [](const auto& item) -> QRect {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, LineItem>) {
          const int pad = item.width_px + 1;
          return QRect(QPoint(std::min(item.from.x, item.to.x), std::min(item.from.y, item.to.y)),
                       QPoint(std::max(item.from.x, item.to.x), std::max(item.from.y, item.to.y)))
              .adjusted(-pad, -pad, pad, pad);
        } else if constexpr (std::is_same_v<T, PictureItem>) {
          return to_qrect(item.rect);
        } else {
          return to_qrect(item.rect);
        }
      },
      body);
}

}  // namespace

QRect display_item_bounds(const DisplayItem& item) {
  QRect reach = bounds_of(item.body);
  if (!item.clip.empty()) reach = reach.intersected(to_qrect(item.clip));
  return reach;
}

void prepare_fonts(const DisplayList& items, const PaintContext& ctx) {
  for (const DisplayItem& item : items) {
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, TextItem> || std::is_same_v<T, TextBoxItem>) {
            if (!body.text.empty())
              (void)QFontMetrics(to_qfont(body.font, ctx.twips_per_pixel)).horizontalAdvance(to_display_text(body.text));
          } else if constexpr (std::is_same_v<T, ButtonItem> || std::is_same_v<T, FrameItem>) {
            (void)QFontMetrics(to_qfont(body.font, ctx.twips_per_pixel)).horizontalAdvance(to_display_text(body.caption));
          }
        },
        item.body);
  }
}

void paint_display_list(QPainter& painter, const DisplayList& items, const QRegion& area, const PaintContext& ctx) {
  use_font_aliases();  // the style draws text too
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  const QRect area_bounds = area.boundingRect();
  for (const DisplayItem& item : items) {
    const QRect reach = display_item_bounds(item);
    if (!reach.intersects(area_bounds)) continue;
    if (!area.intersects(reach)) continue;
    painter.save();
    painter.setClipRegion(area);
    if (!item.clip.empty()) painter.setClipRect(to_qrect(item.clip), Qt::IntersectClip);
    std::visit([&](const auto& body) { paint(painter, body, ctx); }, item.body);
    painter.restore();
  }
}

}  // namespace platform_qt
