#!/usr/bin/python3
"""Draws the suite's artwork and synthesises its chime into assets/.

Everything here is drawn from primitives (no fonts except for a few glyphs,
no outside pictures), so the output is reproducible: running the script again
gives the same files byte for byte. The build copies assets/ as it is and
never runs this script; run it by hand after changing a drawing:

    /usr/bin/python3 scripts/make_assets.py

Needs python3-pil (ci/packages/assets.txt) and the fonts of ci/packages/base.txt.
"""

import math
import os
import random
import struct
import sys
import wave

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
ROOT = os.path.normpath(ROOT)

FONT_SANS_BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
FONT_SERIF_ITALIC = "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf"
FONT_KAI = "/usr/share/fonts/truetype/arphic/ukai.ttc"  # index 0: simplified forms

# The clock window uses pure red as its see-through key colour and the
# annotation surface uses pure white; their pictures must never contain them.
KEY_RED = (255, 0, 0)
KEY_WHITE = (255, 255, 255)

SS = 8  # supersampling factor for the smooth drawings

# The toolbar's Frame1 in the background picture's pixels: (270, 480),
# 11895 x 890 twips at 15 twips per pixel, end exclusive (the frame's 59.33
# rows land on 59).  The frame fills it with TOOLBAR_PANEL (the form's
# 0xF3EEEC).
TOOLBAR_FRAME1 = (18, 32, 811, 91)
TOOLBAR_PANEL = (236, 238, 243)
TOOLBAR_PANEL_EDGE = (170, 178, 192)
TOOLBAR_PANEL_LIGHT = (255, 255, 255)


# --------------------------------------------------------------------------
# Drawing helpers
# --------------------------------------------------------------------------

def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def gradient(size, c0, c1, vertical=True):
    """RGBA image of the given pixel size going from c0 to c1."""
    w, h = size
    n = h if vertical else w
    strip = Image.new("RGBA", (1, n) if vertical else (n, 1))
    for i in range(n):
        c = lerp(c0, c1, i / max(1, n - 1))
        if len(c) == 3:
            c = c + (255,)
        strip.putpixel((0, i) if vertical else (i, 0), c)
    return strip.resize((w, h), Image.Resampling.NEAREST)


class Canvas:
    """A supersampled RGBA canvas addressed in design units.

    `units` design units span the output's width; shapes are given in design
    units and drawn `SS` times larger, then box-filtered down, which gives
    clean antialiased edges at small sizes.
    """

    def __init__(self, width_px, height_px, units_w=None, ss=SS, bg=(0, 0, 0, 0)):
        self.w, self.h, self.ss = width_px, height_px, ss
        units_w = units_w or width_px
        self.k = width_px * ss / units_w
        self.img = Image.new("RGBA", (width_px * ss, height_px * ss), bg)
        self.draw = ImageDraw.Draw(self.img)
        self.ox, self.oy, self.s = 0.0, 0.0, 1.0

    # transform: design units -> supersampled pixels
    def p(self, x, y):
        return ((self.ox + x * self.s) * self.k, (self.oy + y * self.s) * self.k)

    def d(self, v):
        return v * self.s * self.k

    def box(self, x0, y0, x1, y1):
        a, b = self.p(x0, y0)
        c, d = self.p(x1, y1)
        return [a, b, c, d]

    # ImageDraw writes colours into an RGBA image without blending; translucent
    # colours are therefore drawn on a layer of their own and composited.
    def _paint(self, colours, fn):
        if any(c is not None and len(c) == 4 and c[3] < 255 for c in colours):
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            fn(ImageDraw.Draw(layer))
            self.img.alpha_composite(layer)
        else:
            fn(self.draw)

    def clear_rect(self, x0, y0, x1, y1):
        """Make a region fully transparent again."""
        self.draw.rectangle(self.box(x0, y0, x1, y1), fill=(0, 0, 0, 0))

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=0, radius=0):
        w = max(1, int(round(self.d(width)))) if outline else 0
        b = self.box(x0, y0, x1, y1)
        if radius:
            self._paint((fill, outline), lambda d: d.rounded_rectangle(
                b, radius=self.d(radius), fill=fill, outline=outline, width=w))
        else:
            self._paint((fill, outline), lambda d: d.rectangle(b, fill=fill, outline=outline,
                                                               width=w))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        w = max(1, int(round(self.d(width)))) if outline else 0
        b = self.box(x0, y0, x1, y1)
        self._paint((fill, outline), lambda d: d.ellipse(b, fill=fill, outline=outline, width=w))

    def circle(self, cx, cy, r, **kw):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, **kw)

    def polygon(self, pts, fill=None, outline=None, width=0):
        pts = [self.p(x, y) for x, y in pts]
        if fill:
            self._paint((fill,), lambda d: d.polygon(pts, fill=fill))
        if outline:
            w = max(1, int(round(self.d(width))))
            self._paint((outline,), lambda d: d.line(pts + [pts[0]], fill=outline, width=w,
                                                     joint="curve"))

    def line(self, pts, fill, width, cap=True):
        pp = [self.p(x, y) for x, y in pts]
        wd = max(1, int(round(self.d(width))))

        def fn(d):
            d.line(pp, fill=fill, width=wd, joint="curve")
            if cap:  # round ends
                r = wd / 2
                for (x, y) in (pp[0], pp[-1]):
                    d.ellipse([x - r, y - r, x + r, y + r], fill=fill)
        self._paint((fill,), fn)

    def arc(self, cx, cy, r, start, end, fill, width):
        b = self.box(cx - r, cy - r, cx + r, cy + r)
        w = max(1, int(round(self.d(width))))
        self._paint((fill,), lambda d: d.arc(b, start, end, fill=fill, width=w))

    def text(self, cx, cy, s, font_path, size, fill, index=0):
        font = ImageFont.truetype(font_path, max(1, int(round(self.d(size)))), index=index)
        x, y = self.p(cx, cy)
        self._paint((fill,), lambda d: d.text((x, y), s, font=font, fill=fill, anchor="mm"))

    def paint_through(self, mask_fn, fill_img_fn):
        """Fill the shape that mask_fn draws (on a mask proxy) with an image."""
        m = Image.new("L", self.img.size, 0)
        mask_fn(_MaskProxy(self, m))
        layer = fill_img_fn(self.img.size)
        layer.putalpha(ImageChops.multiply(m, layer.getchannel("A")))
        self.img.alpha_composite(layer)

    def gradient_shape(self, shape_fn, c0, c1, bbox, vertical=True):
        """Fill a shape with a linear gradient running across bbox (design units)."""
        x0, y0, x1, y1 = self.box(*bbox)

        def fill(size):
            img = Image.new("RGBA", size, (0, 0, 0, 0))
            gw, gh = max(1, int(x1 - x0)), max(1, int(y1 - y0))
            g = gradient((gw, gh), c0, c1, vertical)
            # extend the end colours beyond the bbox
            full = gradient(size, c0, c0, vertical)
            img.paste(full, (0, 0))
            if vertical:
                img.paste(gradient(size, c1, c1), (0, int(y1)))
            else:
                img.paste(gradient(size, c1, c1), (int(x1), 0))
            img.paste(g, (int(x0), int(y0)))
            return img

        self.paint_through(shape_fn, fill)

    def result(self):
        small = self.img.convert("RGBa").reduce(self.ss).convert("RGBA")
        return small


class _MaskProxy(Canvas):
    """Same drawing calls as Canvas, but drawing 255 into an L mask."""

    def __init__(self, parent, m):
        self.__dict__.update(parent.__dict__)
        self.img = m
        self.draw = ImageDraw.Draw(m)

    def _paint(self, colours, fn):
        fn(self.draw)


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


def save_png(img, rel, **kw):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True, **kw)
    return path


def binary_alpha(img, threshold=128):
    """Hard-edged transparency: for windows that show a picture over a key colour."""
    r, g, b, a = img.split()
    a = a.point(lambda v: 255 if v >= threshold else 0)
    out = Image.merge("RGBA", (r, g, b, a))
    px = out.load()
    for y in range(out.height):
        for x in range(out.width):
            if px[x, y][3] == 0:
                px[x, y] = (0, 0, 0, 0)
    return out


def avoid_colour(img, colour, replacement):
    px = img.load()
    for y in range(img.height):
        for x in range(img.width):
            p = px[x, y]
            if p[:3] == colour and (len(p) == 3 or p[3] > 0):
                px[x, y] = replacement + p[3:]
    return img


# --------------------------------------------------------------------------
# Motifs (each draws in its own design space)
# --------------------------------------------------------------------------

INK = (45, 55, 75, 255)
DARK_RED = (200, 30, 30, 255)


def draw_alarm_clock(c, small=False):
    """Alarm clock in a 68 x 67 design space."""
    outline = (105, 48, 14, 255)
    ow = 3.2 if small else 2.0
    # legs
    c.line([(22, 55), (13, 64)], outline, 6 if small else 4.5)
    c.line([(46, 55), (55, 64)], outline, 6 if small else 4.5)
    # bells and hammer
    for cx in (15, 53):
        c.circle(cx, 15, 11.5, fill=outline)
        c.gradient_shape(lambda m, cx=cx: m.circle(cx, 15, 11.5 - ow, fill=255),
                         (255, 222, 110), (214, 140, 26), (cx - 11, 4, cx + 11, 26))
    c.line([(34, 11), (34, 4)], outline, 4 if small else 3)
    c.circle(34, 4, 4 if small else 3.2, fill=outline)
    # body
    c.circle(34, 38, 27, fill=outline)
    c.gradient_shape(lambda m: m.circle(34, 38, 27 - ow, fill=255),
                     (252, 186, 64), (206, 104, 18), (8, 12, 60, 64))
    # face
    face_r = 19 if small else 20.5
    c.circle(34, 38, face_r + (1.6 if small else 1.2), fill=(150, 74, 20, 255))
    c.gradient_shape(lambda m: m.circle(34, 38, face_r, fill=255),
                     (253, 250, 240), (236, 228, 208), (14, 18, 54, 58))
    # hour ticks
    for i in range(12):
        if small and i % 3:
            continue
        a = math.radians(i * 30)
        r0 = face_r - (5 if (i % 3 == 0) else 3)
        r1 = face_r - 1.5
        w = (3.6 if small else 2.2) if i % 3 == 0 else 1.2
        c.line([(34 + r0 * math.sin(a), 38 - r0 * math.cos(a)),
                (34 + r1 * math.sin(a), 38 - r1 * math.cos(a))], INK, w)
    # hands at ten past ten
    def hand(deg, length, w, col):
        a = math.radians(deg)
        c.line([(34, 38), (34 + length * math.sin(a), 38 - length * math.cos(a))], col, w)
    hand(-55, 10.5, 4.4 if small else 3.0, INK)
    hand(60, 15.5, 3.6 if small else 2.2, INK)
    if not small:
        hand(190, 16, 1.0, DARK_RED)
    c.circle(34, 38, 3.4 if small else 2.4, fill=DARK_RED)
    # gloss on the body's upper left
    if not small:
        c.arc(34, 38, 24.3, 200, 250, (255, 240, 200, 200), 1.8)


def draw_page(c):
    """Document page with text lines, 24-unit space."""
    c.rect(6.2, 3.0, 20.2, 23.0, fill=(0, 0, 0, 40), radius=1)  # soft shadow
    page = [(5, 2), (15, 2), (19, 6), (19, 22), (5, 22)]
    c.gradient_shape(lambda m: m.polygon(page, fill=255), (255, 255, 255), (226, 234, 246),
                     (5, 2, 19, 22))
    c.polygon(page, outline=(64, 84, 124, 255), width=1)
    c.polygon([(15, 2), (15, 6), (19, 6)], fill=(196, 210, 232, 255),
              outline=(64, 84, 124, 255), width=0.9)
    c.line([(7.8, 7.2), (12.6, 7.2)], (40, 90, 170, 255), 1.7)
    for y, x1 in ((10.6, 16.4), (13.4, 16.4), (16.2, 16.4), (19.0, 13.2)):
        c.line([(7.8, y), (x1, y)], (110, 140, 190, 255), 1.2)


def draw_photo(c):
    """Framed landscape photo, 24-unit space."""
    c.rect(2.8, 4.8, 22.8, 20.8, fill=(0, 0, 0, 45), radius=1.6)
    c.gradient_shape(lambda m: m.rect(2, 4, 22, 20, fill=255, radius=1.6),
                     (214, 160, 90), (150, 96, 44), (2, 4, 22, 20))
    c.rect(2, 4, 22, 20, outline=(96, 60, 24, 255), width=0.8, radius=1.6)
    c.gradient_shape(lambda m: m.rect(4.5, 6.5, 19.5, 17.5, fill=255),
                     (80, 150, 232), (196, 228, 252), (4.5, 6.5, 19.5, 17.5))
    c.circle(15.8, 9.6, 1.9, fill=(255, 214, 70, 255))
    hills = [(4.5, 17.5), (4.5, 14.6), (8.6, 10.8), (11.8, 14.0), (14.2, 12.0), (19.5, 16.4),
             (19.5, 17.5)]
    c.gradient_shape(lambda m: m.polygon(hills, fill=255), (100, 182, 78), (38, 118, 50),
                     (4.5, 10.8, 19.5, 17.5))
    c.rect(4.5, 6.5, 19.5, 17.5, outline=(90, 56, 22, 255), width=0.7)


def draw_pen(c, tip, end, width, body0, body1):
    """A marker pen from tip to end (design units)."""
    tx, ty = tip
    ex, ey = end
    L = math.hypot(ex - tx, ey - ty)
    ux, uy = (ex - tx) / L, (ey - ty) / L  # along the pen
    nx, ny = -uy, ux  # across

    def at(t, s):
        return (tx + ux * t + nx * s, ty + uy * t + ny * s)

    hw = width / 2
    cone = width * 1.1
    # nib and cone
    c.polygon([at(0, 0), at(cone, -hw * 0.9), at(cone, hw * 0.9)], fill=(236, 204, 156, 255),
              outline=(110, 70, 40, 255), width=width * 0.16)
    c.polygon([at(0, 0), at(cone * 0.42, -hw * 0.38), at(cone * 0.42, hw * 0.38)],
              fill=DARK_RED)
    # ferrule
    c.polygon([at(cone, -hw), at(cone + width * 0.45, -hw), at(cone + width * 0.45, hw),
               at(cone, hw)], fill=(186, 190, 204, 255))
    # body
    body = [at(cone + width * 0.45, -hw), at(L, -hw), at(L, hw), at(cone + width * 0.45, hw)]
    c.polygon(body, fill=body0, outline=(100, 16, 20, 255), width=width * 0.16)
    c.line([at(cone + width * 0.7, -hw * 0.38), at(L - width * 0.3, -hw * 0.38)], body1,
           width * 0.24)
    # cap end
    c.polygon([at(L - width * 0.5, -hw), at(L, -hw), at(L, hw), at(L - width * 0.5, hw)],
              fill=(120, 20, 24, 255))


def draw_annotate(c):
    """Red pen drawing a rectangle, 24-unit space."""
    c.rect(1.8, 10.0, 14.2, 21.4, outline=DARK_RED, width=2)
    draw_pen(c, (14.2, 10.0), (23.0, 1.0), 3.7, (214, 44, 44, 255), (248, 140, 130, 255))


def draw_person_badge(c):
    """Person with a question badge, 24-unit space."""
    blue0, blue1 = (110, 170, 240), (36, 86, 176)
    c.gradient_shape(lambda m: m.circle(10, 7.2, 4.4, fill=255), blue0, blue1, (5.6, 2.8, 14.4, 11.6))
    c.gradient_shape(lambda m: m.rect(2.4, 13.0, 17.6, 27.0, fill=255, radius=6.5), blue0, blue1,
                     (2.4, 13, 17.6, 22))
    # cut the bust off at the bottom edge of the picture
    c.clear_rect(0, 22.2, 24, 24.5)
    c.circle(17.4, 16.6, 6.3, fill=(255, 255, 255, 255))
    c.gradient_shape(lambda m: m.circle(17.4, 16.6, 5.3, fill=255), (255, 186, 70), (232, 118, 20),
                     (12, 11.3, 22.7, 21.9))
    c.text(17.5, 16.9, "?", FONT_SANS_BOLD, 8.6, (255, 255, 255, 255))


def draw_help(c):
    c.circle(12.4, 12.6, 10.2, fill=(0, 0, 0, 40))
    c.circle(12, 12, 10.2, fill=(26, 68, 150, 255))
    c.gradient_shape(lambda m: m.circle(12, 12, 9.3, fill=255), (110, 176, 246), (34, 92, 190),
                     (2, 2, 22, 22))
    c.text(12, 12.6, "?", FONT_SANS_BOLD, 15, (255, 255, 255, 255))


def draw_power(c):
    c.circle(12.4, 12.6, 10.2, fill=(0, 0, 0, 40))
    c.circle(12, 12, 10.2, fill=(140, 30, 24, 255))
    c.gradient_shape(lambda m: m.circle(12, 12, 9.3, fill=255), (246, 120, 96), (196, 44, 36),
                     (2, 2, 22, 22))
    c.arc(12, 12.6, 5.4, -55, 235, (255, 255, 255, 255), 2.3)
    c.line([(12, 5.0), (12, 11.4)], (255, 255, 255, 255), 2.3)


def draw_blackboard_icon(c):
    """The suite's own icon: a chalkboard on an easel, 20-unit space."""
    wood = (120, 74, 34, 255)
    c.line([(5.2, 15), (3.0, 19.3)], wood, 1.5)
    c.line([(14.8, 15), (17.0, 19.3)], wood, 1.5)
    c.gradient_shape(lambda m: m.rect(0.8, 2.0, 19.2, 16.6, fill=255, radius=1.2),
                     (206, 146, 80), (136, 84, 38), (0.8, 2, 19.2, 16.6))
    c.gradient_shape(lambda m: m.rect(2.4, 3.6, 17.6, 14.6, fill=255, radius=0.4),
                     (58, 122, 88), (28, 78, 56), (2.4, 3.6, 17.6, 14.6))
    chalk = (246, 246, 236, 255)
    c.line([(5.2, 9.2), (8.0, 12.0), (14.6, 5.6)], chalk, 1.7)
    c.rect(12.4, 14.9, 15.6, 15.9, fill=(250, 250, 244, 255), radius=0.4)


# --------------------------------------------------------------------------
# Files
# --------------------------------------------------------------------------

def render(fn, px, units):
    c = Canvas(px, px, units)
    fn(c)
    return c.result()


def make_buttons(out):
    motifs = [draw_page, draw_photo, draw_annotate, draw_person_badge,
              lambda c: _alarm_in_24(c), draw_help, draw_power]
    for i, fn in enumerate(motifs):
        out.append(save_png(render(fn, 24, 24), f"toolbar/button{i}.png"))
        out.append(save_png(render(fn, 48, 24), f"toolbar/button{i}@2x.png"))


def _alarm_in_24(c):
    c.ox, c.oy, c.s = 0.3, 0.6, 23.4 / 68
    draw_alarm_clock(c, small=True)
    c.ox, c.oy, c.s = 0, 0, 1


def make_icons(out):
    out.append(save_png(render(draw_blackboard_icon, 20, 20), "toolbar/icon.png"))
    out.append(save_png(render(draw_blackboard_icon, 64, 20), "toolbar/icon-64.png"))
    out.append(save_png(render(draw_blackboard_icon, 256, 20), "toolbar/icon-256.png"))
    for folder, fn in (("picture_viewer", draw_photo), ("document_viewer", draw_page)):
        out.append(save_png(render(fn, 64, 24), f"{folder}/icon.png"))
        out.append(save_png(render(fn, 32, 24), f"{folder}/icon-32.png"))
        out.append(save_png(render(fn, 16, 24), f"{folder}/icon-16.png"))


# The desktop's icons of the three programs (hicolor theme), named after
# their desktop entries.
DESKTOP_ICONS = (("org.chalkwise.Tutorbar", draw_blackboard_icon, 20),
                 ("org.chalkwise.Pagewell", draw_page, 24),
                 ("org.chalkwise.Lumenpane", draw_photo, 24))
DESKTOP_ICON_SIZES = (16, 32, 48, 64, 128, 256)


def make_desktop_icons(out):
    for name, fn, units in DESKTOP_ICONS:
        for px in DESKTOP_ICON_SIZES:
            out.append(save_png(render(fn, px, units), f"icons/hicolor/{px}x{px}/apps/{name}.png"))
        c = SvgCanvas(units)
        fn(c)
        path = os.path.join(ROOT, f"icons/hicolor/scalable/apps/{name}.svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(c.document())
        out.append(path)


def make_toolbar_background(out):
    W, H = 830, 104
    c = Canvas(W, H, W, ss=4)
    band_h = 28
    # title band: light enough for the black title and the dark blue status text
    c.gradient_shape(lambda m: m.rect(0, 0, W, band_h, fill=255), (226, 238, 253), (160, 196, 242),
                     (0, 0, W, band_h))
    # a gentle sheen towards the right
    c.gradient_shape(lambda m: m.rect(0, 0, W, band_h, fill=255), (255, 255, 255, 0),
                     (255, 255, 255, 70), (0, 0, W, band_h), vertical=False)
    c.rect(0, 0, W, 1, fill=(250, 252, 255, 255))
    c.rect(0, band_h - 1, W, band_h, fill=(104, 146, 212, 255))
    # button panel
    c.gradient_shape(lambda m: m.rect(0, band_h, W, H, fill=255), (244, 245, 248), (220, 224, 231),
                     (0, band_h, W, H))
    # outer edge, since the window has no border of its own
    img = c.result().convert("RGB")
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, W - 1, H - 1], outline=(96, 118, 156))
    # Frame1 paints its own flat panel colour over its rectangle, so the
    # picture holds that colour there and draws the inset's edge just
    # around it: a shadow line above and left, a highlight below and right.
    x0, y0, x1, y1 = TOOLBAR_FRAME1
    d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=TOOLBAR_PANEL)
    d.line([(x0 - 1, y0 - 1), (x1, y0 - 1)], fill=TOOLBAR_PANEL_EDGE)
    d.line([(x0 - 1, y0 - 1), (x0 - 1, y1)], fill=TOOLBAR_PANEL_EDGE)
    d.line([(x0 - 1, y1), (x1, y1)], fill=TOOLBAR_PANEL_LIGHT)
    d.line([(x1, y0 - 1), (x1, y1)], fill=TOOLBAR_PANEL_LIGHT)
    assert img.size == (W, H)
    out.append(save_png(img, "toolbar/background.png"))


def make_alarm(out):
    c = Canvas(68, 67, 68)
    draw_alarm_clock(c)
    img = binary_alpha(c.result())
    avoid_colour(img, KEY_RED, (254, 0, 0))
    out.append(save_png(img, "reminder/alarm.png"))


def make_emblem(out):
    W, H = 188, 120
    c = Canvas(W, H, W / 6)  # design units of 6 pixels
    # a card, never pure white (the surface's key colour)
    c.gradient_shape(lambda m: m.rect(0.2, 0.2, 31.1, 19.8, fill=255, radius=2.2),
                     (252, 246, 230), (240, 230, 206), (0, 0, 31.3, 20))
    c.rect(0.2, 0.2, 31.1, 19.8, outline=(196, 170, 120, 255), width=0.25, radius=2.2)
    c.rect(4.0, 7.0, 19.0, 17.0, outline=DARK_RED, width=1.1)
    draw_pen(c, (19.0, 7.0), (28.0, 1.9), 3.0, (214, 44, 44, 255), (248, 140, 130, 255))
    img = c.result()
    avoid_colour(img, KEY_WHITE, (254, 254, 254))
    out.append(save_png(img, "annotate/emblem.png"))


# ---- the pointing hand cursor ----------------------------------------------

HAND_PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (0, 0, 0, 255),
    "w": (255, 255, 255, 255),
    "g": (192, 192, 192, 255),
    "d": (128, 128, 128, 255),
    "n": (0, 0, 128, 255),
    "b": (0, 0, 255, 255),
}

# Drawn pixel by pixel: index finger up, three fingers folded, thumb at the left.
HAND32 = """
.......kk.......................
......kwwk......................
.....kwwwgk.....................
.....kwwwgk.....................
.....kwwwgk.....................
.....kwwwgk.....................
.....kwwwgk.....................
.....kwwwgkkk...................
.....kwwwgkwgkkk................
.....kwwwgkwwgkwkk..............
.....kwwwgkwwgkwgkkk............
.....kwwwgkwwgkwwgkwk...........
.....kwwwgkwwgkwwgkwgk..........
.kkk.kwwwwwwwwwwwwkwgk..........
kwwwkkwwwwwwwwwwwwwwgk..........
kwwwwkwwwwwwwwwwwwwwgk..........
.kwwwwkwwwwwwwwwwwwwgk..........
.kwwwwwwwwwwwwwwwwwwgk..........
..kwwwwwwwwwwwwwwwwwgk..........
..kwwwwwwwwwwwwwwwwggk..........
...kwwwwwwwwwwwwwwwgk...........
...kwwwwwwwwwwwwwwwgk...........
....kwwwwwwwwwwwwwggk...........
....kwwwwwwwwwwwwwgk............
.....kwwwwwwwwwwwggk............
.....kwwwwwwwwwwwgk.............
.....kkkkkkkkkkkkkk.............
.....knnbbbbbbbbbnk.............
.....knnbbbbbbbbbnk.............
.....kkkkkkkkkkkkkk.............
................................
................................
"""

HAND16 = """
....kk..........
...kwwk.........
...kwgk.........
...kwgk.........
...kwgkkk.......
...kwgkwgkkk....
...kwgkwgkwgk...
.kkkwwwwgkwgk...
kwwkwwwwwwwgk...
kwwwkwwwwwwgk...
.kwwwwwwwwwgk...
..kwwwwwwwwgk...
...kwwwwwwgk....
...kkkkkkkkk....
...knbbbbbnk....
...kkkkkkkkk....
"""


def pixel_art(text, size):
    rows = [r for r in text.strip("\n").split("\n")]
    assert len(rows) == size, (len(rows), size)
    img = Image.new("RGBA", (size, size))
    for y, row in enumerate(rows):
        row = row.ljust(size, ".")
        assert len(row) == size, (y, len(row))
        for x, ch in enumerate(row):
            img.putpixel((x, y), HAND_PALETTE[ch])
    return img


def to_16_colours(img):
    """Palette PNG with at most 16 entries and one transparent index."""
    pal_img = Image.new("P", img.size)
    colours = list(dict.fromkeys(HAND_PALETTE.values()))
    flat = []
    for c in colours:
        flat.extend(c[:3])
    flat.extend([0] * (48 - len(flat)))
    pal_img.putpalette(flat)
    index = {c: i for i, c in enumerate(colours)}
    for y in range(img.height):
        for x in range(img.width):
            pal_img.putpixel((x, y), index[img.getpixel((x, y))])
    return pal_img, index[(0, 0, 0, 0)]


def make_hand(out):
    for name, text, size in (("hand.png", HAND32, 32), ("hand16.png", HAND16, 16)):
        pal, transparent = to_16_colours(pixel_art(text, size))
        out.append(save_png(pal, f"common/{name}", transparency=transparent, bits=4))
    # hot spot: the tip of the index finger, the first opaque pixel of the top row
    for name, text in (("hand.hotspot", HAND32), ("hand16.hotspot", HAND16)):
        top = text.strip("\n").split("\n")[0]
        path = os.path.join(ROOT, "common", name)
        with open(path, "w", encoding="ascii") as f:
            f.write(f"{top.index('k')} 0\n")
        out.append(path)


# ---- the picture viewer's sample picture -----------------------------------

def chalk_layer(size, draw_fn, colour, seed):
    """Strokes drawn by draw_fn(ImageDraw) get a grainy, chalky alpha."""
    m = Image.new("L", size, 0)
    draw_fn(ImageDraw.Draw(m))
    rnd = random.Random(seed)
    grain = Image.new("L", size)
    grain.putdata([rnd.randint(120, 255) for _ in range(size[0] * size[1])])
    m = ImageChops.multiply(m, grain)
    layer = Image.new("RGBA", size, colour + (0,))
    layer.putalpha(m)
    return layer


def make_sample(out):
    W, H = 418, 260
    ss = 4
    c = Canvas(W, H, W, ss=ss)
    # wall and floor
    c.gradient_shape(lambda m: m.rect(0, 0, W, 214, fill=255), (244, 236, 214), (226, 212, 182),
                     (0, 0, W, 214))
    c.gradient_shape(lambda m: m.rect(0, 214, W, H, fill=255), (184, 132, 86), (140, 94, 56),
                     (0, 214, W, H))
    for x in range(-40, W + 40, 46):
        c.line([(x + 20, 214), (x - 10, H)], (128, 86, 50, 160), 1, cap=False)
    c.rect(0, 210, W, 215, fill=(214, 196, 164, 255))
    c.rect(0, 214, W, 215.2, fill=(150, 110, 70, 255))

    # window with a spring landscape
    wx0, wy0, wx1, wy1 = 20, 38, 118, 164
    c.rect(wx0 - 4, wy0 - 4, wx1 + 4, wy1 + 4, fill=(250, 248, 242, 255), radius=2)
    c.rect(wx0 - 4, wy0 - 4, wx1 + 4, wy1 + 4, outline=(190, 180, 160, 255), width=1, radius=2)
    c.gradient_shape(lambda m: m.rect(wx0, wy0, wx1, wy1, fill=255), (96, 164, 236),
                     (206, 232, 250), (wx0, wy0, wx1, wy1))
    c.circle(92, 62, 9, fill=(255, 240, 170, 120))
    c.circle(92, 62, 6.5, fill=(255, 214, 80, 255))
    for (cx, cy, r) in ((40, 70, 7), (50, 67, 8), (60, 71, 6)):
        c.circle(cx, cy, r, fill=(255, 255, 255, 220))
    hills_far = [(wx0, 128), (44, 108), (70, 122), (96, 102), (wx1, 116), (wx1, wy1), (wx0, wy1)]
    c.gradient_shape(lambda m: m.polygon(hills_far, fill=255), (140, 196, 120), (92, 160, 90),
                     (wx0, 100, wx1, wy1))
    hills_near = [(wx0, 146), (52, 132), (86, 146), (wx1, 136), (wx1, wy1), (wx0, wy1)]
    c.gradient_shape(lambda m: m.polygon(hills_near, fill=255), (96, 176, 80), (50, 128, 56),
                     (wx0, 130, wx1, wy1))
    c.rect(38, 130, 40.5, 146, fill=(110, 74, 40, 255))
    c.circle(39, 126, 7.5, fill=(62, 140, 64, 255))
    c.circle(36.5, 124, 3.5, fill=(96, 170, 86, 255))
    c.rect(wx0, (wy0 + wy1) / 2 - 1.5, wx1, (wy0 + wy1) / 2 + 1.5, fill=(250, 248, 242, 255))
    c.rect((wx0 + wx1) / 2 - 1.5, wy0, (wx0 + wx1) / 2 + 1.5, wy1, fill=(250, 248, 242, 255))
    c.rect(wx0 - 7, wy1 + 4, wx1 + 7, wy1 + 9, fill=(236, 230, 218, 255), radius=1.5)

    # potted plant on the floor below the window
    c.polygon([(56, 196), (82, 196), (78, 222), (60, 222)], fill=(196, 104, 60, 255))
    c.rect(54, 192, 84, 198, fill=(176, 88, 50, 255), radius=1.5)
    for (x, y, r, col) in ((62, 182, 9, (58, 136, 62)), (76, 180, 9, (70, 150, 70)),
                           (69, 172, 10, (84, 166, 80)), (58, 170, 6, (96, 176, 88)),
                           (80, 168, 6, (60, 140, 64))):
        c.circle(x, y, r, fill=col + (255,))

    # blackboard
    bx0, by0, bx1, by1 = 146, 26, 398, 172
    c.rect(bx0 + 3, by0 + 4, bx1 + 3, by1 + 4, fill=(0, 0, 0, 40), radius=3)
    c.gradient_shape(lambda m: m.rect(bx0, by0, bx1, by1, fill=255, radius=3), (176, 122, 70),
                     (124, 80, 40), (bx0, by0, bx1, by1))
    ix0, iy0, ix1, iy1 = bx0 + 7, by0 + 7, bx1 - 7, by1 - 7
    c.gradient_shape(lambda m: m.rect(ix0, iy0, ix1, iy1, fill=255), (52, 104, 78), (34, 78, 58),
                     (ix0, iy0, ix1, iy1))
    # chalk tray and chalk
    c.rect(bx0 - 4, by1, bx1 + 4, by1 + 6, fill=(112, 72, 36, 255), radius=1.5)
    c.rect(352, by1 - 2.5, 366, by1 + 0.5, fill=(250, 250, 240, 255), radius=1.2)
    c.rect(370, by1 - 2.5, 380, by1 + 0.5, fill=(250, 226, 120, 255), radius=1.2)
    c.rect(334, by1 - 2.5, 342, by1 + 0.5, fill=(246, 170, 180, 255), radius=1.2)
    img = c.result()

    # chalk writing and drawings on the board, at full resolution with grain
    big = (W * ss, H * ss)
    k = ss

    def kai_title(d):
        font = ImageFont.truetype(FONT_KAI, 19 * k, index=0)
        d.text((166 * k, 40 * k), "春天的校园", font=font, fill=255)

    def figures(d):
        lw = int(1.6 * k)
        # a triangle with its angle marks
        pts = [(186, 146), (250, 146), (186, 98)]
        d.line([(x * k, y * k) for x, y in pts + [pts[0]]], fill=255, width=lw, joint="curve")
        d.line([(186 * k, 138 * k), (194 * k, 138 * k), (194 * k, 146 * k)], fill=230,
               width=int(1.1 * k))
        font = ImageFont.truetype(FONT_SERIF_ITALIC, 13 * k)
        d.text((212 * k, 150 * k), "a", font=font, fill=255)
        d.text((172 * k, 114 * k), "b", font=font, fill=255)
        d.text((222 * k, 110 * k), "c", font=font, fill=255)
        d.text((270 * k, 112 * k), "a\u00b2 + b\u00b2 = c\u00b2", font=font, fill=255)
        # a flower and a swallow
        cx, cy = 350, 64
        for i in range(6):
            a = math.radians(i * 60)
            px, py = cx + 7 * math.cos(a), cy + 7 * math.sin(a)
            d.ellipse([(px - 5) * k, (py - 5) * k, (px + 5) * k, (py + 5) * k], outline=255,
                      width=int(1.3 * k))
        d.line([(cx * k, (cy + 10) * k), (cx * k, 100 * k)], fill=255, width=lw)
        d.arc([(cx - 14) * k, 80 * k, cx * k, 96 * k], 270, 90, fill=255, width=lw)
        d.arc([(300 - 10) * k, 78 * k, 300 * k, 88 * k], 200, 340, fill=255, width=int(1.3 * k))
        d.arc([300 * k, 78 * k, (300 + 10) * k, 88 * k], 200, 340, fill=255, width=int(1.3 * k))

    yellow = chalk_layer(big, kai_title, (250, 232, 150), 1)
    white = chalk_layer(big, figures, (246, 246, 236), 2)
    marks = Image.alpha_composite(yellow, white)
    marks = marks.convert("RGBa").reduce(ss).convert("RGBA")
    img = Image.alpha_composite(img, marks).convert("RGB")
    assert img.size == (W, H)
    out.append(save_png(img, "picture_viewer/sample.png"))
    path = os.path.join(ROOT, "picture_viewer/sample.bmp")
    img.save(path, "BMP")
    out.append(path)
    path = os.path.join(ROOT, "picture_viewer/sample.jpg")
    img.save(path, "JPEG", quality=88, optimize=True)
    out.append(path)


def make_document_viewer_art(out):
    # title strip behind the viewer's icon and title text (816 x 28)
    W, H = 816, 28
    c = Canvas(W, H, W, ss=2)
    c.gradient_shape(lambda m: m.rect(0, 0, W, H, fill=255), (226, 238, 253), (160, 196, 242),
                     (0, 0, W, H))
    c.gradient_shape(lambda m: m.rect(0, 0, W, H, fill=255), (255, 255, 255, 0),
                     (255, 255, 255, 70), (0, 0, W, H), vertical=False)
    c.rect(0, H - 1, W, H, fill=(104, 146, 212, 255))
    out.append(save_png(c.result().convert("RGB"), "document_viewer/title.png"))

    # the illustration shown while no document is open (700 x 177)
    W, H = 700, 177
    c = Canvas(W, H, W, ss=3)
    c.gradient_shape(lambda m: m.rect(0, 0, W, H, fill=255), (250, 252, 255), (222, 234, 250),
                     (0, 0, W, H))
    # an open book
    cx, top, bot = 350, 38, 150
    c.ellipse(cx - 170, bot - 8, cx + 170, bot + 18, fill=(60, 80, 120, 40))
    for side in (-1, 1):
        pts = [(cx, top + 14), (cx + side * 140, top), (cx + side * 140, bot - 10), (cx, bot)]
        c.gradient_shape(lambda m, pts=pts: m.polygon(pts, fill=255), (255, 253, 246),
                         (236, 230, 214), (cx - 140, top, cx + 140, bot))
        c.polygon(pts, outline=(150, 130, 96, 255), width=1.2)
        for i in range(7):
            y0 = top + 24 + i * 12
            x0 = cx + side * 16
            x1 = cx + side * (122 if i != 6 else 80)
            slope = -14 / 140
            c.line([(x0, y0 + abs(x0 - cx) * slope + 8), (x1, y0 + abs(x1 - cx) * slope + 8)],
                   (120, 150, 200, 255) if i else (40, 90, 170, 255), 2.2 if i else 3.2)
    c.line([(cx, top + 14), (cx, bot)], (150, 130, 96, 255), 1.4)
    # a pencil resting across the page
    draw_pen(c, (cx + 60, bot - 6), (cx + 210, bot - 60), 10, (250, 196, 60, 255),
             (255, 230, 140, 255))
    out.append(save_png(c.result().convert("RGB"), "document_viewer/illustration.png"))


# ---- the chime -----------------------------------------------------------------

def make_chime(out):
    rate = 22050
    seconds = 2.4
    n = int(rate * seconds)
    # two strikes, a high and a lower bell; (ratio, amplitude, decay time s)
    partials = [(0.5, 0.22, 1.3), (1.0, 1.0, 0.95), (2.0, 0.42, 0.5), (2.76, 0.16, 0.34),
                (4.07, 0.10, 0.22), (5.4, 0.05, 0.15)]
    strikes = [(0.00, 783.99, 1.0), (0.42, 587.33, 0.95)]  # G5 then D5
    buf = [0.0] * n
    for t0, f0, gain in strikes:
        start = int(t0 * rate)
        for ratio, amp, tau in partials:
            f = f0 * ratio
            w = 2 * math.pi * f / rate
            decay = math.exp(-1.0 / (tau * rate))
            env = amp * gain
            for i in range(start, n):
                j = i - start
                attack = min(1.0, j / (0.004 * rate))
                buf[i] += env * attack * math.sin(w * j)
                env *= decay
    peak = max(abs(v) for v in buf)
    fade = int(0.25 * rate)
    frames = bytearray()
    for i, v in enumerate(buf):
        if i >= n - fade:
            v *= (n - i) / fade
        s = int(round(v / peak * 0.62 * 32767))
        frames += struct.pack("<h", s)
    path = os.path.join(ROOT, "reminder/ringbegin.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as wf:
        wf.setnchannels(1)
        wf.setsampwidth(2)
        wf.setframerate(rate)
        wf.writeframes(bytes(frames))
    out.append(path)


# ---- checks and the file list ----------------------------------------------------

EXPECTED_SIZES = {
    "toolbar/background.png": (830, 104),
    "toolbar/icon.png": (20, 20),
    "toolbar/icon-64.png": (64, 64),
    "toolbar/icon-256.png": (256, 256),
    "common/hand.png": (32, 32),
    "common/hand16.png": (16, 16),
    "reminder/alarm.png": (68, 67),
    "annotate/emblem.png": (188, 120),
    "picture_viewer/sample.png": (418, 260),
    "picture_viewer/sample.bmp": (418, 260),
    "picture_viewer/sample.jpg": (418, 260),
    "picture_viewer/icon.png": (64, 64),
    "document_viewer/icon.png": (64, 64),
    "document_viewer/title.png": (816, 28),
    "document_viewer/illustration.png": (700, 177),
}
for _i in range(7):
    EXPECTED_SIZES[f"toolbar/button{_i}.png"] = (24, 24)
    EXPECTED_SIZES[f"toolbar/button{_i}@2x.png"] = (48, 48)

for _name, _fn, _units in DESKTOP_ICONS:
    for _px in DESKTOP_ICON_SIZES:
        EXPECTED_SIZES[f"icons/hicolor/{_px}x{_px}/apps/{_name}.png"] = (_px, _px)

HELP = "help/帮助文件.html"

DESCRIPTIONS = {
    "toolbar/background.png": "toolbar window background: title band and button panel",
    "toolbar/icon.png": "program icon in the toolbar's title band",
    "toolbar/icon-64.png": "program icon for the window manager",
    "toolbar/icon-256.png": "program icon for the window manager",
    "common/hand.png": "pointing-hand cursor, 16 colours, transparent",
    "common/hand16.png": "pointing-hand cursor, small size",
    "common/hand.hotspot": "hot spot of hand.png (tip of the index finger), \"x y\" in pixels",
    "common/hand16.hotspot": "hot spot of hand16.png, \"x y\" in pixels",
    "reminder/alarm.png": "alarm-clock picture of the clock's hourly flash (hard-edged, no pure red)",
    "reminder/ringbegin.wav": "two-strike bell chime, 22050 Hz mono 16-bit PCM",
    "annotate/emblem.png": "emblem picture of the annotation surface (no pure white)",
    "picture_viewer/sample.png": "the picture viewer's sample picture",
    "picture_viewer/sample.bmp": "the same sample as a 24-bit BMP",
    "picture_viewer/sample.jpg": "the same sample as a JPEG",
    "picture_viewer/icon.png": "picture viewer icon",
    "picture_viewer/icon-32.png": "picture viewer icon, small",
    "picture_viewer/icon-16.png": "picture viewer icon, smallest",
    "document_viewer/icon.png": "document viewer icon",
    "document_viewer/icon-32.png": "document viewer icon, small",
    "document_viewer/icon-16.png": "document viewer icon, smallest",
    "document_viewer/title.png": "document viewer title strip background",
    "document_viewer/illustration.png": "document viewer picture shown while no document is open",
    HELP: "the toolbar's help document (Chinese, self-contained HTML)",
}
for _name, _what in (("org.chalkwise.Tutorbar", "toolbar"), ("org.chalkwise.Pagewell", "document viewer"),
                     ("org.chalkwise.Lumenpane", "picture viewer")):
    for _px in DESKTOP_ICON_SIZES:
        DESCRIPTIONS[f"icons/hicolor/{_px}x{_px}/apps/{_name}.png"] = f"desktop icon of the {_what}"
    DESCRIPTIONS[f"icons/hicolor/scalable/apps/{_name}.svg"] = f"desktop icon of the {_what}, scalable"
_BUTTONS = ["document viewer", "picture viewer", "screen annotation", "random roll call",
            "time reminder", "help", "exit"]
for _i, _n in enumerate(_BUTTONS):
    DESCRIPTIONS[f"toolbar/button{_i}.png"] = f"toolbar button {_i}: {_n}"
    DESCRIPTIONS[f"toolbar/button{_i}@2x.png"] = f"toolbar button {_i} at double size"


def check(paths):
    problems = []
    for path in paths:
        rel = os.path.relpath(path, ROOT)
        if rel in EXPECTED_SIZES and Image.open(path).size != EXPECTED_SIZES[rel]:
            problems.append(f"{rel}: size {Image.open(path).size}")
    # Nothing of the toolbar's picture hides under Frame1, and its edge
    # hugs the frame on all four sides.
    bg = Image.open(os.path.join(ROOT, "toolbar/background.png")).convert("RGB")
    fx0, fy0, fx1, fy1 = TOOLBAR_FRAME1
    under = {bg.getpixel((x, y)) for x in range(fx0, fx1) for y in range(fy0, fy1)}
    if under != {TOOLBAR_PANEL}:
        problems.append(f"background.png under Frame1 is not the panel colour alone: {sorted(under)[:4]}")
    edge = {bg.getpixel((x, fy0 - 1)) for x in range(fx0, fx1)} | {bg.getpixel((fx0 - 1, y)) for y in range(fy0, fy1)}
    light = {bg.getpixel((x, fy1)) for x in range(fx0, fx1)} | {bg.getpixel((fx1, y)) for y in range(fy0, fy1)}
    if edge != {TOOLBAR_PANEL_EDGE} or light != {TOOLBAR_PANEL_LIGHT}:
        problems.append("background.png: the panel's edge does not run along Frame1")
    alarm = Image.open(os.path.join(ROOT, "reminder/alarm.png")).convert("RGBA")
    if any(p[:3] == KEY_RED for p in alarm.getdata()):
        problems.append("alarm.png holds the key red")
    if set(alarm.getchannel("A").getdata()) - {0, 255}:
        problems.append("alarm.png has soft edges")
    emblem = Image.open(os.path.join(ROOT, "annotate/emblem.png")).convert("RGBA")
    if any(p[:3] == KEY_WHITE and p[3] for p in emblem.getdata()):
        problems.append("emblem.png holds the key white")
    for name in ("hand.png", "hand16.png"):
        im = Image.open(os.path.join(ROOT, "common", name))
        if im.mode != "P" or len(im.getcolors()) > 16:
            problems.append(f"{name} is not a 16-colour picture")
    with wave.open(os.path.join(ROOT, "reminder/ringbegin.wav")) as wf:
        if (wf.getframerate(), wf.getnchannels(), wf.getsampwidth()) != (22050, 1, 2):
            problems.append("ringbegin.wav format")
    help_path = os.path.join(ROOT, HELP)
    text = open(help_path, encoding="utf-8").read()
    for bad in ("http:", "https:", "<script", "<img", "<link", "src="):
        if bad in text:
            problems.append(f"help document refers outside itself ({bad})")
    return problems


def describe(path):
    rel = os.path.relpath(path, ROOT)
    size = os.path.getsize(path)
    if rel.endswith((".png", ".bmp", ".jpg")):
        w, h = Image.open(path).size
        dims = f"{w} x {h} px"
    elif rel.endswith(".svg"):
        dims = "scalable"
    elif rel.endswith(".wav"):
        with wave.open(path) as wf:
            dims = f"{wf.getnframes() / wf.getframerate():.1f} s"
    else:
        dims = "text"
    return rel, dims, size


def write_readme(paths):
    lines = [
        "# Artwork, help and sound of the suite",
        "",
        "Every picture and the chime in this folder are drawn or synthesised by",
        "`scripts/make_assets.py` of this repository; the help document",
        "`help/帮助文件.html` is written by hand here and checked by the same",
        "script (UTF-8, no outside resources). Nothing comes from elsewhere.",
        "The build copies these files as they are; after changing a drawing run",
        "`/usr/bin/python3 scripts/make_assets.py` and commit the result.",
        "",
        "| File | Size | Bytes | What it is |",
        "|---|---|---|---|",
    ]
    for p in sorted(paths, key=lambda p: os.path.relpath(p, ROOT)):
        rel, dims, size = describe(p)
        lines.append(f"| `{rel}` | {dims} | {size} | {DESCRIPTIONS.get(rel, '')} |")
    lines += ["", "The hand cursor's hot spot (`common/hand.hotspot`) is "
              + open(os.path.join(ROOT, "common/hand.hotspot")).read().strip()
              + " (x y, pixels from the top-left corner of `hand.png`); that of `hand16.png`"
              " (`common/hand16.hotspot`) is "
              + open(os.path.join(ROOT, "common/hand16.hotspot")).read().strip() + ".", ""]
    with open(os.path.join(ROOT, "README.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    out = []
    make_toolbar_background(out)
    make_icons(out)
    make_desktop_icons(out)
    make_buttons(out)
    make_hand(out)
    make_alarm(out)
    make_emblem(out)
    make_sample(out)
    make_document_viewer_art(out)
    make_chime(out)
    out.append(os.path.join(ROOT, HELP))
    problems = check(out)
    write_readme(out)
    for p in problems:
        print("problem:", p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
