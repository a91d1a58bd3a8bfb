"""The toolbar's background and its seven buttons."""

from PIL import ImageDraw

from .constants import TOOLBAR_FRAME1, TOOLBAR_PANEL, TOOLBAR_PANEL_EDGE, TOOLBAR_PANEL_LIGHT
from .files import save_png
from .motifs import draw_alarm_clock, draw_annotate, draw_help, draw_page, draw_person_badge, draw_photo, draw_power
from .raster import Canvas, render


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
