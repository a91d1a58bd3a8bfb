"""The invariants the runtime relies on, checked on the files written."""

import os
import wave

from PIL import Image

from .constants import HELP, KEY_RED, KEY_WHITE, ROOT, TOOLBAR_FRAME1, TOOLBAR_PANEL, TOOLBAR_PANEL_EDGE, TOOLBAR_PANEL_LIGHT
from .icons import DESKTOP_ICONS, DESKTOP_ICON_SIZES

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
    # Every hotkey of the screen annotation has its row.
    for letter in "KXRQYHTZCS":
        if f"左Ctrl + 左Alt + {letter}</td>" not in text:
            problems.append(f"help document lacks the annotation's hotkey {letter}")
    return problems
