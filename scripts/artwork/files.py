"""Writing pictures, and the pixel rules of windows with a key colour."""

import os

from PIL import Image

from .constants import ROOT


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
