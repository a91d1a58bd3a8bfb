#pragma once
// What a control needs to append its look to the form's display list.
#include "platform/display_list.h"

namespace runtime {

class Form;

struct RenderContext {
  const Form& form;
  platform::DisplayList& out;
  platform::RectPx clip;        // the container's client area (empty: none)
  double origin_x_twips = 0;    // the container's client origin in the form
  double origin_y_twips = 0;

  // A rectangle in the container's twips, as device pixels of the form.
  platform::RectPx rect(double l, double t, double w, double h) const;
  platform::PointPx point(double x, double y) const;
  void add(platform::DisplayItemBody body) const { out.push_back(platform::DisplayItem{std::move(body), clip}); }
};

}  // namespace runtime
