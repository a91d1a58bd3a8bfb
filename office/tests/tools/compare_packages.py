#!/usr/bin/python3
"""Compares two workbook packages entry by entry, compressed bytes included.

usage: compare_packages.py BEFORE AFTER PASSWORD|- [CHANGED...]
Entries named in CHANGED may differ; every other entry must be present in
both with the same compressed bytes.  Protected files are decrypted with
msoffcrypto first.  Prints the differences; exit 1 when there are any.
"""
import io
import struct
import sys
import zipfile

from package_bytes import read_package as load


def raw_entries(data):
    z = zipfile.ZipFile(io.BytesIO(data))
    out = {}
    for info in z.infolist():
        header = data[info.header_offset:info.header_offset + 30]
        name_len, extra_len = struct.unpack("<HH", header[26:30])
        start = info.header_offset + 30 + name_len + extra_len
        out[info.filename] = (info.compress_type, info.CRC, data[start:start + info.compress_size])
    return out


before = raw_entries(load(sys.argv[1], sys.argv[3]))
after = raw_entries(load(sys.argv[2], sys.argv[3]))
changed = set(sys.argv[4:])
problems = []
for name in sorted(set(before) | set(after)):
    if name in changed:
        continue
    if name not in before or name not in after:
        problems.append("only in one: " + name)
    elif before[name] != after[name]:
        problems.append("differs: " + name)
print("\n".join(problems))
sys.exit(1 if problems else 0)
