#!/usr/bin/env python3
"""Writes pictures of any size in next to no time and memory: every JPEG
coefficient zero (an even grey, one or two bits per 8 x 8 block), a PNG of
one grey, a bitmap of black (a sparse file).

Usage: make_large_pictures.py KIND WIDTH HEIGHT OUT
KIND: jpeg-baseline, jpeg-progressive (its first scan only, which a decoder
must hold the whole picture's coefficients for), png, bmp."""
import struct
import sys
import zlib


def segment(code, payload):
    return b'\xff' + bytes([code]) + struct.pack('>H', len(payload) + 2) + payload


def write_zeros(out, count):
    block = bytes(1 << 20)
    while count > 0:
        n = min(count, len(block))
        out.write(block[:n])
        count -= n


def jpeg(path, width, height, progressive):
    # 4:2:0 YCbCr: a 16 x 16 unit of four Y blocks, one Cb, one Cr.
    units = -(-width // 16) * -(-height // 16)
    one_bit_code = bytes([1] + [0] * 15) + b'\x00'  # a single code, "0", for symbol 0
    tables = b'\x00' + one_bit_code  # DC: category 0, a difference of zero
    if not progressive:
        tables += b'\x10' + one_bit_code  # AC: end of block at once
    components = bytes([1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0])
    scan_components = bytes([3, 1, 0x00, 2, 0x00, 3, 0x00])
    bits = units * 6 * (1 if progressive else 2)
    with open(path, 'wb') as out:
        out.write(b'\xff\xd8')
        out.write(segment(0xE0, b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'))
        out.write(segment(0xDB, b'\x00' + bytes([1] * 64)))
        out.write(segment(0xC2 if progressive else 0xC0, struct.pack('>BHHB', 8, height, width, 3) + components))
        out.write(segment(0xC4, tables))
        # Progressive: the DC scan of all components (spectral 0..0);
        # baseline: the whole of every block (0..63).
        out.write(segment(0xDA, scan_components + (bytes([0, 0, 0]) if progressive else bytes([0, 63, 0]))))
        write_zeros(out, bits // 8)
        if bits % 8:
            out.write(bytes([0xFF >> (bits % 8)]))  # the last bits, padded with ones
        out.write(b'\xff\xd9')


def png(path, width, height):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    z = zlib.compressobj(9)
    row = b'\x00' + b'\x80' * width
    data = bytearray()
    for _ in range(height):
        data += z.compress(row)
    data += z.flush()
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)))
        out.write(chunk(b'IDAT', bytes(data)))
        out.write(chunk(b'IEND', b''))


def bmp(path, width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = row * height
    with open(path, 'wb') as out:
        out.write(b'BM' + struct.pack('<IHHI', 54 + pixels, 0, 0, 54))
        out.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, pixels, 2835, 2835, 0, 0))
        out.truncate(54 + pixels)


def main():
    kind, width, height, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if kind == 'jpeg-baseline':
        jpeg(path, width, height, False)
    elif kind == 'jpeg-progressive':
        jpeg(path, width, height, True)
    elif kind == 'png':
        png(path, width, height)
    elif kind == 'bmp':
        bmp(path, width, height)
    else:
        sys.exit(f'unknown kind {kind}')


if __name__ == '__main__':
    main()
