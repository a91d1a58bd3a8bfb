"""The supersampled raster canvas every picture is drawn on."""

from PIL import Image, ImageChops, ImageDraw, ImageFont

from .constants import SS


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


def render(fn, px, units):
    c = Canvas(px, px, units)
    fn(c)
    return c.result()
