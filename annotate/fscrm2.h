#pragma once
// The annotation's drawing surface: carries the rectangles, the lines, the
// start marker and the freehand strokes, beneath the overlay.
#include <cstdint>

#include "annotate/annotation_style.h"
#include "annotate/drawn_figure.h"
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate {

struct AnnotationForms;

class FScrM2 : public runtime::Form {
 public:
  // The surface needs neither the toolbar nor the overlay; it takes them
  // like every form of the tool so the toolbar builds both alike.
  FScrM2(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms);

  // The last slot of the rectangles and of the lines: a drawing past it
  // reuses it.
  static constexpr int kLastSlot = 16;
  runtime::ControlArray<runtime::Shape> Shape1{*this, "Shape1", 0, kLastSlot};
  runtime::ControlArray<runtime::Line> Line2{*this, "Line2", 0, kLastSlot};
  runtime::Shape Shape2{*this, "Shape2"};
  runtime::Image Image1{*this, "Image1"};

  std::int32_t ExStyle = 0;

  void Form_Load() override;
  void ColourKeyMode();

  // A member of Shape1 or Line2 as it stands, and put back as it stood.
  MemberState RectangleState(int i);
  void RestoreRectangle(int i, const MemberState& s);
  MemberState LineState(int i);
  void RestoreLine(int i, const MemberState& s);
};

// The emblem beside the program.
inline constexpr const char* kEmblemFile = "emblem.png";

}  // namespace annotate
