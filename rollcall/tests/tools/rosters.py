#!/usr/bin/python3
"""Roster workbooks for the roll call's tests, made and read by other tools.

usage:
  rosters.py make OUTDIR            every fixture: openpyxl files, then the
                                    LibreOffice ones (.xls, protected .xlsx)
  rosters.py dump FILE PASSWORD|-   every non-empty cell of the sheet named
                                    sheet1 (any case), one line each:
                                    CELL TAB n|s TAB value (number or text);
                                    .xlsx through openpyxl, .xls through xlrd
                                    (msoffcrypto first when protected)
  rosters.py set FILE CELL VALUE    another program changes one cell of a
                                    plain .xlsx (openpyxl; VALUE as text)
  rosters.py roster FILE ROWS DRAWS a plain roster of ROWS students, DRAWS of
                                    them drawn in a round (for the benchmark)
  rosters.py convert SRC DEST PASSWORD|-
                                    LibreOffice stores SRC as DEST: .xls, or
                                    .xlsx protected with PASSWORD
"""
import io
import os
import sys

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "office", "tests", "tools"))
from package_bytes import read_package  # noqa: E402 (found through the path above)

PASSWORD = "582qwt"


def roster(ws, total, draws, class_name, rows=None):
    """The layout the roll call reads, with a title and notes around it."""
    rows = total if rows is None else rows
    ws["A1"] = "随机点名名单"
    ws["B2"] = "总人数"
    ws["C2"] = total
    ws["B3"] = "参加抽签人数"
    ws["C3"] = draws
    ws["B4"] = "班级名称"
    ws["C4"] = class_name
    ws["A5"] = "学号"
    ws["B5"] = "姓名"
    ws["C5"] = "点名顺序"
    for i in range(1, rows + 1):
        ws.cell(row=i + 5, column=1, value="2026%03d" % i)
        ws.cell(row=i + 5, column=2, value="  学生%d " % i)
    ws["D6"] = "备注：班长"


def book(sheet_name="sheet1"):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = sheet_name
    return wb, ws


# name: (C2, C3, C4, filled rows)
VALIDATION = {
    "c2_40ren": ("40人", 10, "一班", 40),
    "c2_25_5": (25.5, 3, "一班", 26),
    "c2_24_5": (24.5, 3, "一班", 24),
    "c2_chinese": ("四十", 3, "一班", 40),
    "c2_empty": (None, 3, "一班", 40),
    "c2_0_4": (0.4, 1, "一班", 5),
    "c2_negative": (-3, 1, "一班", 5),
    "c2_301": (301, 3, "一班", 40),
    "c2_300": (300, 3, "一班", 300),
    "c3_above_c2": (5, 8, "一班", 5),
    "c3_0_4": (5, 0.4, "一班", 5),
    "c3_negative": (5, -3, "一班", 5),
    "c3_zero": (5, 0, "一班", 5),
    "class_spaces": (5, 2, "     ", 5),
    "class_empty": (5, 2, None, 5),
    "all_wrong": (0, 0, None, 5),
    "count_and_class_wrong": (5, 0, None, 5),
    "total_above_rows": (8, 8, "一班", 5),
}


def biff5_roster(path, total, draws, class_name):
    """An Excel 5.0/95 workbook (BIFF5 in a compound file), written by hand:
    nothing in Debian writes that format any more, and LibreOffice only
    reads it.  Text in code page 936."""
    import struct

    def rec(kind, data):
        return struct.pack("<HH", kind, len(data)) + data

    def label(row, col, text):
        b = text.encode("gbk")
        return rec(0x0204, struct.pack("<HHHH", row, col, 15, len(b)) + b)

    def number(row, col, v):
        return rec(0x0203, struct.pack("<HHHd", row, col, 15, v))

    cells = [label(0, 0, "随机点名名单"), label(1, 1, "总人数"), number(1, 2, total),
             label(2, 1, "参加抽签人数"), number(2, 2, draws), label(3, 1, "班级名称"),
             label(3, 2, class_name)]
    for i in range(1, total + 1):
        cells.append(label(i + 4, 0, "2026%03d" % i))
        cells.append(label(i + 4, 1, "学生%d" % i))
    sheet = (rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CC)) +
             rec(0x0000, struct.pack("<HHHHH", 0, total + 5, 0, 3, 0)) + b"".join(cells) + rec(0x000A, b""))
    name = b"sheet1"

    def globals_for(sheet_at):
        return (rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CC)) +
                rec(0x0042, struct.pack("<H", 936)) +
                rec(0x0085, struct.pack("<IHB", sheet_at, 0, len(name)) + name) + rec(0x000A, b""))

    book_stream = globals_for(len(globals_for(0))) + sheet
    # At least 4096 bytes, so the stream lives in ordinary sectors (no
    # mini stream to write); what follows the last record is never read.
    book_stream += b"\0" * (max(4096, -(-len(book_stream) // 512) * 512) - len(book_stream))
    data_sectors = len(book_stream) // 512
    free, end, fat_sect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    # sector 0: the allocation table, 1: the directory, 2...: the stream
    fat = [fat_sect, end] + [3 + i for i in range(data_sectors - 1)] + [end]
    fat += [free] * (128 - len(fat))

    def entry(name_text, kind, start, size, child=0xFFFFFFFF):
        n = name_text.encode("utf-16-le") + b"\0\0"
        return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n), kind, 1) +
                struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\0" * 16 + b"\0" * 4 +
                b"\0" * 16 + struct.pack("<III", start, size, 0))

    directory = entry("Root Entry", 5, end, 0, child=1) + entry("Book", 2, 2, len(book_stream))
    directory = directory.ljust(512, b"\0")
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
              b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack("<I", 0) + struct.pack("<I", free) * 108)
    with open(path, "wb") as f:
        f.write(header + struct.pack("<128I", *fat) + directory + book_stream)


def xlsb_roster(path):
    """A binary workbook (.xlsb) as the spreadsheet application writes its
    parts: a package whose main part is xl/workbook.bin."""
    import zipfile
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '</Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/officeDocument" Target="xl/workbook.bin"/></Relationships>')
        z.writestr("xl/workbook.bin", bytes([0x83, 0x01, 0x00, 0x84, 0x01, 0x00]))


def make(out):
    os.makedirs(out, exist_ok=True)
    # Calc's import renames a sheet called "sheet1" in lower case; "Sheet1"
    # survives, so the LibreOffice-made files start from lo_source.xlsx.
    for name, title in (("roster40.xlsx", "sheet1"), ("lo_source.xlsx", "Sheet1")):
        wb, ws = book(title)
        roster(ws, 40, 10, "三年二班")
        # a previous round's draw order, which loading clears
        for i in range(1, 4):
            ws.cell(row=i + 5, column=3, value=i)
        wb.save(os.path.join(out, name))

    wb, ws = book("Sheet1")
    roster(ws, 1, 1, "独苗班")
    wb.save(os.path.join(out, "one.xlsx"))

    for name, (c2, c3, c4, rows) in VALIDATION.items():
        wb, ws = book()
        roster(ws, 1, 1, "x", rows)
        ws["C2"], ws["C3"], ws["C4"] = c2, c3, c4
        wb.save(os.path.join(out, "v_%s.xlsx" % name))

    wb, ws = book("名单")
    roster(ws, 5, 2, "一班")
    wb.save(os.path.join(out, "no_sheet1.xlsx"))

    # A roster cut short in copying: a package whose end is missing.
    with open(os.path.join(out, "roster40.xlsx"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "damaged.xlsx"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    xlsb_roster(os.path.join(out, "roster.xlsb"))
    biff5_roster(os.path.join(out, "excel95.xls"), 6, 3, "五年级")

    if not os.path.exists("/usr/lib/libreoffice/program/soffice"):
        return
    from lo_tool import Office, prop, store
    office = Office()
    try:
        doc = office.load(os.path.join(out, "lo_source.xlsx"))
        if doc is None:
            raise SystemExit("LibreOffice cannot load lo_source.xlsx")

        store(doc, os.path.join(out, "protected.xlsx"), "Calc MS Excel 2007 XML", encryption(PASSWORD))
        store(doc, os.path.join(out, "other_password.xlsx"), "Calc MS Excel 2007 XML", encryption("other"))
        store(doc, os.path.join(out, "roster40.xls"), "MS Excel 97")
        store(doc, os.path.join(out, "protected.xls"), "MS Excel 97", [prop("Password", PASSWORD)])
        doc.close(True)
    finally:
        office.close()


def encryption(password):
    import uno
    from com.sun.star.beans import NamedValue
    from lo_tool import prop
    return [prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue",
                                           (NamedValue("OOXPassword", password),
                                            NamedValue("CryptoType", "Standard"))))]


def convert(source, dest, password):
    from lo_tool import Office, prop, store
    office = Office()
    try:
        doc = office.load(source)
        if doc is None:
            raise SystemExit("LibreOffice cannot load " + source)
        if dest.lower().endswith(".xls"):
            extra = [] if password == "-" else [prop("Password", password)]
            store(doc, dest, "MS Excel 97", extra)
        else:
            store(doc, dest, "Calc MS Excel 2007 XML", [] if password == "-" else encryption(password))
        doc.close(True)
    finally:
        office.close()


def cell_value(v):
    if isinstance(v, float) and v.is_integer():
        return int(v)
    return v


def dump_xlsx(path, password):
    wb = openpyxl.load_workbook(io.BytesIO(read_package(path, password)))
    name = next(n for n in wb.sheetnames if n.lower() == "sheet1")
    cells = {}
    for row in wb[name].iter_rows():
        for c in row:
            if c.value is not None and c.value != "":
                cells[c.coordinate] = cell_value(c.value)
    return cells


def dump_xls(path, password):
    """As xlrd reads it (after msoffcrypto when protected): numbers and
    dates as numbers, booleans as 1 or 0, formulas by their stored value."""
    import xlrd
    from xls_tool import decrypted
    book = xlrd.open_workbook(file_contents=decrypted(path, password))
    sheet = next(s for s in book.sheets() if s.name.lower() == "sheet1")
    cells = {}
    for r in range(sheet.nrows):
        for col in range(sheet.ncols):
            c = sheet.cell(r, col)
            if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) or c.value == "":
                continue
            if c.ctype == xlrd.XL_CELL_ERROR:
                value = xlrd.error_text_from_code.get(c.value, "#N/A")
            elif c.ctype == xlrd.XL_CELL_TEXT:
                value = c.value
            else:
                value = cell_value(float(c.value))
            cells[openpyxl.utils.get_column_letter(col + 1) + str(r + 1)] = value
    return cells


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "dump":
        path, password = sys.argv[2], sys.argv[3]
        cells = dump_xls(path, password) if path.lower().endswith(".xls") else dump_xlsx(path, password)
        for coord in sorted(cells):
            v = cells[coord]
            number = isinstance(v, (int, float)) and not isinstance(v, bool)
            text = repr(v) if isinstance(v, float) else str(v)
            print("%s\t%s\t%s" % (coord, "n" if number else "s", text.replace("\n", "\\n")))
    elif cmd == "set":
        path, cell, value = sys.argv[2], sys.argv[3], sys.argv[4]
        wb = openpyxl.load_workbook(path)
        name = next(n for n in wb.sheetnames if n.lower() == "sheet1")
        wb[name][cell] = value
        wb.save(path)
    elif cmd == "roster":
        path, rows, draws = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        wb, ws = book("Sheet1")
        roster(ws, rows, draws, "基准班")
        wb.save(path)
    elif cmd == "convert":
        convert(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
