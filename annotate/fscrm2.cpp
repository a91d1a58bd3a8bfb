#include "annotate/fscrm2.h"

#include "annotate/annotation_forms.h"
#include "base/error.h"
#include "common/window_behaviours.h"

namespace annotate {

FScrM2::FScrM2(runtime::Session& session, common::ToolbarLink&, AnnotationForms&) : Form(session, "FScrM2") {
  BorderStyle(0);
  BypassWindowManager(true);
  ShowInTaskbar(false);
  Caption("SCRMARKQVN2");
  BackColor(kWhite);
  ForeColor(kRed);
  DrawWidth(3);
  Shape1.for_each([](runtime::Shape& s) {
    s.BorderColor(kRed);
    s.BorderWidth(3);
    s.BackStyle(0);
    s.FillStyle(1);
    s.Visible(false);
  });
  Line2.for_each([](runtime::Line& l) {
    l.BorderColor(kRed);
    l.BorderWidth(3);
    l.Visible(false);
  });
  Shape2.Move(0, 0, 75, 75);
  Shape2.BorderColor(kBlue);
  Shape2.FillStyle(0);
  Shape2.FillColor(kRed);
  Shape2.Visible(false);
  // The emblem is part of the design; without the file the surface simply
  // has an empty picture, which nobody sees anyway.
  try {
    Image1.Picture(session.LoadPicture(session.AppPath() + "/" + kEmblemFile));
  } catch (const base::Error&) {
  }
}

void FScrM2::ColourKeyMode() {
  ExStyle |= kWsExLayered;
  common::make_see_through(*this, kWhite, 0, platform::kColourKey);
}

void FScrM2::Form_Load() {
  ColourKeyMode();
  Image1.Visible(false);
  DoEvents();
  Image1.Visible(true);
  DoEvents();
  Shape1(1).Visible(true);
  Shape1(1).Move(0, 0, session().ScreenWidth(), session().ScreenHeight());
}

MemberState FScrM2::RectangleState(int i) {
  runtime::Shape& m = Shape1(i);
  return MemberState{m.Left(), m.Top(), m.Width(), m.Height(), m.BorderColor(), m.Visible()};
}

void FScrM2::RestoreRectangle(int i, const MemberState& s) {
  runtime::Shape& m = Shape1(i);
  m.Move(s.a, s.b, s.c, s.d);
  m.BorderColor(s.colour);
  m.Visible(s.visible);
}

MemberState FScrM2::LineState(int i) {
  runtime::Line& l = Line2(i);
  return MemberState{l.X1(), l.Y1(), l.X2(), l.Y2(), l.BorderColor(), l.Visible()};
}

void FScrM2::RestoreLine(int i, const MemberState& s) {
  runtime::Line& l = Line2(i);
  l.X1(s.a);
  l.Y1(s.b);
  l.X2(s.c);
  l.Y2(s.d);
  l.BorderColor(s.colour);
  l.Visible(s.visible);
}

}  // namespace annotate
