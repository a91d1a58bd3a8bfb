#pragma once
// Paints a form's display list with QPainter: crisp (no antialiasing) so that
// key-colour windows keep exact colours at every edge.
#include <QFont>
#include <QRegion>

#include "platform/display_list.h"

class QPainter;
class QStyle;
class QWidget;

namespace platform_qt {

struct PaintContext {
  double twips_per_pixel = 15;
  QStyle* style = nullptr;     // the look of buttons and frames
  QWidget* widget = nullptr;   // handed to the style
};

QColor to_qcolor(platform::Colour colour);
// The family name exactly as given (fontconfig maps it); pixel size =
// points x 20 / twips per pixel.
QFont to_qfont(const platform::FontSpec& font_spec, double twips_per_pixel);

// The pixels an item can touch (before its clip).
QRect display_item_bounds(const platform::DisplayItem& item);

// Looks up the fonts of the items' texts and lays each text out once, so
// the first paint finds the fonts loaded (the first text of a process also
// reads the whole font list).
void prepare_fonts(const platform::DisplayList& items, const PaintContext& context);

// Paints every item that touches `area` (client pixels), each inside its own clip.
void paint_display_list(QPainter& painter, const platform::DisplayList& items, const QRegion& area,
                        const PaintContext& context);

}  // namespace platform_qt
