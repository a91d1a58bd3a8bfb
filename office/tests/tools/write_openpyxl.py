#!/usr/bin/python3
"""Another program changing a plain workbook: writes cells with openpyxl and
saves over the file.

usage: write_openpyxl.py FILE SHEET CELL=VALUE...   (numbers stay numbers)
"""
import sys

import openpyxl

path, sheet = sys.argv[1], sys.argv[2]
wb = openpyxl.load_workbook(path)
ws = wb[next(n for n in wb.sheetnames if n.lower() == sheet.lower())]
for item in sys.argv[3:]:
    cell, value = item.split("=", 1)
    try:
        ws[cell] = float(value) if "." in value else int(value)
    except ValueError:
        ws[cell] = value
wb.save(path)
