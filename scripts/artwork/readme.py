"""assets/README.md: every file, its size and what it is."""

import os
import wave

from PIL import Image

from .constants import HELP, ROOT
from .icons import DESKTOP_ICON_SIZES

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
