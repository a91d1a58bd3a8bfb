#!/usr/bin/python3
"""Reads cells with openpyxl (after msoffcrypto decrypts a protected file).

usage: read_openpyxl.py FILE PASSWORD|- SHEET CELL...
prints a JSON list: each cell's value (null when empty), then, under
"_bold", whether each cell's font is bold.
"""
import io
import json
import sys

import openpyxl

from package_bytes import read_package

path, password, sheet, cells = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
wb = openpyxl.load_workbook(io.BytesIO(read_package(path, password)))
name = next(n for n in wb.sheetnames if n.lower() == sheet.lower())
ws = wb[name]
values = [ws[c].value for c in cells]
print(json.dumps({"values": values, "bold": [bool(ws[c].font and ws[c].font.b) for c in cells]},
                 ensure_ascii=False))
