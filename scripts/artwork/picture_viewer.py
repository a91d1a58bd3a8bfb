"""The picture viewer's sample picture."""

import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFont

from .constants import FONT_KAI, FONT_SERIF_ITALIC, ROOT
from .files import save_png
from .raster import Canvas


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
