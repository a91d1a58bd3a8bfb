"""Which font drew a caption in a screenshot.

The caption's ink is compared with the same text drawn by each candidate
font at the same pixel size (FreeType through PIL, as Qt uses FreeType):
both are cut to their ink's bounding box, the drawn one is scaled to the
screenshot's, and the two are compared pixel by pixel.  A Ming face (serifs, thin horizontals), a Kai face (brush
strokes) and a Hei face (even strokes) differ clearly even at 12 px.
"""

from PIL import Image, ImageChops, ImageDraw, ImageFont

CANDIDATES = {
    "AR PL UMing": ("/usr/share/fonts/truetype/arphic/uming.ttc", 0),
    "AR PL UKai": ("/usr/share/fonts/truetype/arphic/ukai.ttc", 0),
    "WenQuanYi Micro Hei": ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0),
}


def ink(img, background):
    """Grey image: how far each pixel is from the background colour."""
    bg = Image.new("RGB", img.size, background)
    return ImageChops.difference(img.convert("RGB"), bg).convert("L")


def inked(grey):
    """The grey image cut to the bounding box of its ink."""
    box = grey.point(lambda v: 255 if v > 60 else 0).getbbox()
    return grey.crop(box) if box else None


def similarity(a, b):
    """1 for the same ink, lower the more they differ."""
    diff = ImageChops.difference(a, b)
    total = sum(diff.getdata())
    mass = sum(a.getdata()) + sum(b.getdata())
    return 1.0 - total / mass if mass else 0.0


def render(text, font_file, index, px):
    font = ImageFont.truetype(font_file, px, index=index)
    w = int(px * (len(text) + 2))
    img = Image.new("L", (w, px * 3), 0)
    ImageDraw.Draw(img).text((px, px), text, font=font, fill=255)
    return img


def scores(crop, background, text, px):
    """Similarity of the caption to each installed candidate font."""
    import os
    shot = inked(ink(crop, background))
    if shot is None:
        return {}
    out = {}
    for name, (path, index) in CANDIDATES.items():
        if os.path.exists(path):
            drawn = inked(render(text, path, index, px)).resize(shot.size, Image.Resampling.BILINEAR)
            out[name] = similarity(shot, drawn)
    return out
