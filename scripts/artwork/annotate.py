"""The annotation surface's emblem."""

from .constants import KEY_WHITE
from .files import avoid_colour, save_png
from .motifs import DARK_RED, draw_pen
from .raster import Canvas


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
