"""What the drawings, the checks and the runtime agree on: where the files
go, the fonts of the few glyphs, the key colours and the toolbar's frame."""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
ROOT = os.path.normpath(ROOT)

FONT_SANS_BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
FONT_SERIF_ITALIC = "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf"
FONT_KAI = "/usr/share/fonts/truetype/arphic/ukai.ttc"  # index 0: simplified forms

# The clock window uses pure red as its see-through key colour and the
# annotation surface uses pure white; their pictures must never contain them.
KEY_RED = (255, 0, 0)
KEY_WHITE = (255, 255, 255)

SS = 8  # supersampling factor for the smooth drawings

# The toolbar's Frame1 in the background picture's pixels: (270, 480),
# 11895 x 890 twips at 15 twips per pixel, end exclusive (the frame's 59.33
# rows land on 59).  The frame fills it with TOOLBAR_PANEL (the form's
# 0xF3EEEC).
TOOLBAR_FRAME1 = (18, 32, 811, 91)
TOOLBAR_PANEL = (236, 238, 243)
TOOLBAR_PANEL_EDGE = (170, 178, 192)
TOOLBAR_PANEL_LIGHT = (255, 255, 255)

# The help document is written by hand; the checks read it.
HELP = "help/帮助文件.html"
