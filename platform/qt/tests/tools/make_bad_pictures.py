#!/usr/bin/env python3
"""Writes the pictures that must not be accepted into a folder: files that
claim a picture but do not decode to the end, or that would decode to far
more pixels than the viewer allows.  Usage: make_bad_pictures.py FOLDER GOOD_PNG GOOD_JPEG"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_large_pictures import png as grey_png  # noqa: E402  (one grey, written row by row)


def main():
    folder, good_png, good_jpeg = sys.argv[1:4]
    png = open(good_png, 'rb').read()
    jpeg = open(good_jpeg, 'rb').read()
    # A PNG cut to a fifth, under a JPEG's name.
    open(folder + '/broken.JPG', 'wb').write(png[:len(png) // 5])
    # Half a PNG.
    open(folder + '/half.png', 'wb').write(png[:len(png) // 2])
    # Half a JPEG: libjpeg would fill the rest with grey.
    open(folder + '/half.jpg', 'wb').write(jpeg[:len(jpeg) // 2])
    # A JPEG whose frame header claims 65000 x 65000.
    big = bytearray(jpeg)
    at = big.find(b'\xff\xc0')
    if at < 0:
        at = big.find(b'\xff\xc2')
    big[at + 5:at + 7] = (65000).to_bytes(2, 'big')
    big[at + 7:at + 9] = (65000).to_bytes(2, 'big')
    open(folder + '/huge.jpg', 'wb').write(bytes(big))
    # 30000 x 30000 (900 megapixels in well under 1 MB), and 16000 x 16000.
    grey_png(folder + '/bomb.png', 30000, 30000)
    grey_png(folder + '/grey16k.png', 16000, 16000)


if __name__ == '__main__':
    main()
