"""The same drawing calls written as SVG, for the scalable desktop icons."""


class SvgCanvas:
    """The drawing calls of Canvas, written as SVG in design units.

    Used for the scalable desktop icons, so they are the same drawings as the
    pixel sizes, not a tracing of them.
    """

    def __init__(self, units):
        self.units = units
        self.defs = []
        self.items = []

    @staticmethod
    def _paint(attr, c):
        if c is None:
            return f'{attr}="none"'
        r, g, b = c[:3]
        a = c[3] if len(c) > 3 else 255
        out = f'{attr}="#{r:02x}{g:02x}{b:02x}"'
        if a < 255:
            out += f' {attr}-opacity="{a / 255:.3f}"'
        return out

    @staticmethod
    def _n(v):
        return f"{v:.3f}".rstrip("0").rstrip(".")

    def _style(self, fill, outline, width):
        style = self._paint("fill", fill)
        if outline:
            style += " " + self._paint("stroke", outline) + f' stroke-width="{self._n(width)}"'
            style += ' stroke-linejoin="round"'
        return style

    def _rect(self, x0, y0, x1, y1, style, radius=0):
        n = self._n
        r = f' rx="{n(radius)}"' if radius else ""
        return f'<rect x="{n(x0)}" y="{n(y0)}" width="{n(x1 - x0)}" height="{n(y1 - y0)}"{r} {style}/>'

    def _ellipse(self, x0, y0, x1, y1, style):
        n = self._n
        return (f'<ellipse cx="{n((x0 + x1) / 2)}" cy="{n((y0 + y1) / 2)}" rx="{n((x1 - x0) / 2)}" '
                f'ry="{n((y1 - y0) / 2)}" {style}/>')

    def _polygon(self, pts, style):
        return f'<polygon points="{" ".join(f"{self._n(x)},{self._n(y)}" for x, y in pts)}" {style}/>'

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=0, radius=0):
        self.items.append(self._rect(x0, y0, x1, y1, self._style(fill, outline, width), radius))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        self.items.append(self._ellipse(x0, y0, x1, y1, self._style(fill, outline, width)))

    def circle(self, cx, cy, r, **kw):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, **kw)

    def polygon(self, pts, fill=None, outline=None, width=0):
        self.items.append(self._polygon(pts, self._style(fill, outline, width)))

    def line(self, pts, fill, width, cap=True):
        d = " ".join(f"{self._n(x)},{self._n(y)}" for x, y in pts)
        self.items.append(f'<polyline points="{d}" fill="none" {self._paint("stroke", fill)} '
                          f'stroke-width="{self._n(width)}" stroke-linejoin="round" '
                          f'stroke-linecap="{"round" if cap else "butt"}"/>')

    def gradient_shape(self, shape_fn, c0, c1, bbox, vertical=True):
        gid = f"g{len(self.defs)}"
        x0, y0, x1, y1 = bbox
        end = f'x1="{self._n(x0)}" y1="{self._n(y0)}" x2="{self._n(x0 if vertical else x1)}" ' \
              f'y2="{self._n(y1 if vertical else y0)}"'
        self.defs.append(f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" {end}>'
                         f'<stop offset="0" {self._paint("stop-color", c0)}/>'
                         f'<stop offset="1" {self._paint("stop-color", c1)}/></linearGradient>')
        shape_fn(_SvgShape(self, f'fill="url(#{gid})"'))

    def document(self):
        u = self._n(self.units)
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                f'<svg xmlns="http://www.w3.org/2000/svg" width="{u}" height="{u}" viewBox="0 0 {u} {u}">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.items) + "\n</svg>\n")


class _SvgShape:
    """The shape argument of SvgCanvas.gradient_shape: one filled element."""

    def __init__(self, parent, fill):
        self.parent, self.fill = parent, fill

    def rect(self, x0, y0, x1, y1, radius=0, **_):
        self.parent.items.append(self.parent._rect(x0, y0, x1, y1, self.fill, radius))

    def circle(self, cx, cy, r, **_):
        self.parent.items.append(self.parent._ellipse(cx - r, cy - r, cx + r, cy + r, self.fill))

    def polygon(self, pts, **_):
        self.parent.items.append(self.parent._polygon(pts, self.fill))
