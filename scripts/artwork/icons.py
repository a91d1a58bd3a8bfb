"""Program icons: the windows' own and the desktop's (hicolor theme)."""

import os

from .constants import ROOT
from .files import save_png
from .motifs import draw_blackboard_icon, draw_page, draw_photo
from .raster import render
from .svg import SvgCanvas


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
