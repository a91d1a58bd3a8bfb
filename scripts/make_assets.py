#!/usr/bin/python3
"""Draws the suite's artwork and synthesises its chime into assets/.

Everything here is drawn from primitives (no fonts except for a few glyphs,
no outside pictures), so the output is reproducible: running the script again
gives the same files byte for byte. The build copies assets/ as it is and
never runs this script; run it by hand after changing a drawing:

    /usr/bin/python3 scripts/make_assets.py

The drawing lives in the package artwork/ beside this script, one module
for each concern: the canvases (raster.py, svg.py), the motifs, one module
for each program's files, the checks and the README writer.

Needs python3-pil (ci/packages/assets.txt) and the fonts of ci/packages/base.txt.
"""

import os
import sys

from artwork.annotate import make_emblem
from artwork.checks import check
from artwork.constants import HELP, ROOT
from artwork.document_viewer import make_document_viewer_art
from artwork.hand import make_hand
from artwork.icons import make_desktop_icons, make_icons
from artwork.picture_viewer import make_sample
from artwork.readme import write_readme
from artwork.reminder import make_alarm, make_chime
from artwork.toolbar import make_buttons, make_toolbar_background


def main():
    out = []
    make_toolbar_background(out)
    make_icons(out)
    make_desktop_icons(out)
    make_buttons(out)
    make_hand(out)
    make_alarm(out)
    make_emblem(out)
    make_sample(out)
    make_document_viewer_art(out)
    make_chime(out)
    out.append(os.path.join(ROOT, HELP))
    problems = check(out)
    write_readme(out)
    for p in problems:
        print("problem:", p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
