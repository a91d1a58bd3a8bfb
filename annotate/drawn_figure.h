#pragma once
// What undo keeps of every figure drawn on the surface.
#include <cstdint>

namespace annotate {

enum class Figure { Rectangle, Line, Stroke };

// A rectangle's or a line's member as it stands: its place (Left, Top,
// Width, Height of a shape; X1, Y1, X2, Y2 of a line), colour and
// visibility.
struct MemberState {
  double a = 0, b = 0, c = 0, d = 0;
  std::uint32_t colour = 0;
  bool visible = false;
  bool operator==(const MemberState&) const = default;
};

struct DrawnFigure {
  Figure kind = Figure::Stroke;
  int member = 0;                  // of Shape1 or Line2
  std::int16_t index_before = 0;   // RectIndex or LineIndex before its press
  MemberState before;              // the member before this figure took it
  std::uint64_t from = 0, to = 0;  // the surface's transient marks around it
};

}  // namespace annotate
