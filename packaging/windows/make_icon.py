#!/usr/bin/env python3
"""Makes a Windows icon file from the suite's PNG icons of one program.

usage: make_icon.py OUT.ico ICON.png [ICON.png ...]

Each size the icon carries is drawn from the given picture of that size,
or scaled down from the largest one given."""
import sys

from PIL import Image


def main():
    out, sources = sys.argv[1], sys.argv[2:]
    pictures = sorted((Image.open(p).convert("RGBA") for p in sources), key=lambda i: i.size[0])
    largest = pictures[-1]
    wanted = [s for s in (16, 24, 32, 48, 64, 128, 256) if s <= largest.size[0]]
    # PIL writes the sizes asked for from the image saved, scaling it; the
    # exact pictures go in as they are where there is one.
    exact = {p.size[0]: p for p in pictures}
    frames = [exact.get(s) or largest.resize((s, s), Image.LANCZOS) for s in wanted]
    frames[-1].save(out, format="ICO", sizes=[(s, s) for s in wanted], append_images=frames[:-1])


if __name__ == "__main__":
    main()
