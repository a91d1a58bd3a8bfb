"""The document viewer's title strip and illustration."""

from .files import save_png
from .motifs import draw_pen
from .raster import Canvas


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
