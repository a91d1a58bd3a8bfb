#!/usr/bin/python3
"""LibreOffice Calc as an independent maker and reader of test workbooks.

usage:
  lo_tool.py make-fixtures SOURCE.xlsx OUTDIR PASSWORD
  lo_tool.py check < jobs.json        (prints results as JSON)

Each run starts one private headless office instance (own profile, own
pipe) and always ends it.
A check job is {"file": path, "password": str or null, "sheet": name,
"cells": [[row, col], ...]}; its result is {"opened": bool, "cells":
[{"string": s, "value": v, "type": t}, ...]}.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import uuid

import uno
from com.sun.star.beans import PropertyValue, NamedValue

SOFFICE = "/usr/lib/libreoffice/program/soffice"


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="lo-profile-")
        self.pipe = "chalkwise_test_" + uuid.uuid4().hex
        self.proc = None
        for _attempt in range(3):
            self._start()
            ctx = self._connect()
            if ctx is None and self.proc.poll() is None:  # never answered: not left running
                self.proc.kill()
                self.proc.wait()
            if ctx is not None:
                self.ctx = ctx
                smgr = ctx.ServiceManager
                self.desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
                return
        raise SystemExit("LibreOffice did not start")

    def _start(self):
        self.proc = subprocess.Popen(
            [SOFFICE, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=file://" + self.profile,
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.proc.poll() is not None:  # a fresh profile may exit once (81)
                return None
            try:
                return resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
            except Exception:
                time.sleep(0.1)
        return None

    def load(self, path, password=None):
        args = [prop("Hidden", True), prop("ReadOnly", False)]
        if password is not None:
            args.append(prop("Password", password))
        url = uno.systemPathToFileUrl(os.path.abspath(path))
        try:
            return self.desktop.loadComponentFromURL(url, "_blank", 0, tuple(args))
        except Exception:
            return None

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=20)
        except Exception:
            self.proc.kill()
            self.proc.wait()
        subprocess.run(["rm", "-rf", self.profile])


def store(doc, path, filter_name, extra=()):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    doc.storeToURL(url, tuple([prop("FilterName", filter_name)] + list(extra)))


def make_fixtures(office, source, outdir, password):
    doc = office.load(source)
    if doc is None:
        raise SystemExit("cannot load " + source)
    store(doc, os.path.join(outdir, "lo_plain.xlsx"), "Calc MS Excel 2007 XML")
    enc = uno.Any("[]com.sun.star.beans.NamedValue",
                  (NamedValue("OOXPassword", password), NamedValue("CryptoType", "Standard")))
    store(doc, os.path.join(outdir, "lo_standard.xlsx"), "Calc MS Excel 2007 XML",
          [prop("EncryptionData", enc)])
    store(doc, os.path.join(outdir, "lo_plain.xls"), "MS Excel 97")
    store(doc, os.path.join(outdir, "lo_protected.xls"), "MS Excel 97", [prop("Password", password)])
    doc.close(True)
    make_cell_kinds(office, os.path.join(outdir, "lo_cells.xls"))
    rich = os.path.join(outdir, "rich.xlsx")
    if os.path.exists(rich):
        make_rich_xls(office, rich, os.path.join(outdir, "lo_rich.xls"))
        make_rich_xls(office, rich, os.path.join(outdir, "lo_rich_protected.xls"), password)


def make_rich_xls(office, source, path, password=None):
    """A legacy workbook with more than the roster: other sheets (one of
    them first), formats, a chart, a drawing, a comment, merged cells, a
    formula filled down (shared), numbers side by side (one record for a
    run of them) and formatted empty cells."""
    doc = office.load(source)
    if doc is None:
        raise SystemExit("cannot load " + source)
    sheet = doc.Sheets.getByName("Sheet1")

    def cell(row, col):
        return sheet.getCellByPosition(col - 1, row - 1)

    for r in range(6, 46):
        cell(r, 5).setFormula("=A%d&B%d" % (r, r))
    for c in range(4, 10):
        cell(50, c).setValue(c * 10)
        cell(51, c).CellBackColor = 0xFFFF00
    cell(52, 1).setString("合并")
    sheet.getCellRangeByName("A52:B52").merge(True)
    sheet.getAnnotations().insertNew(cell(6, 2).CellAddress, "班长")
    shape = doc.createInstance("com.sun.star.drawing.RectangleShape")
    size = uno.createUnoStruct("com.sun.star.awt.Size")
    size.Width, size.Height = 2000, 1000
    shape.Size = size
    sheet.DrawPage.add(shape)
    other = doc.Sheets
    other.insertNewByName("成绩", other.Count)
    grades = other.getByName("成绩")
    for r in range(30):
        grades.getCellByPosition(0, r).setString("学生%d" % (r + 1))
        grades.getCellByPosition(1, r).setValue(60 + r)
    extra = [prop("Password", password)] if password else []
    store(doc, path, "MS Excel 97", extra)
    doc.close(True)


def make_cell_kinds(office, path):
    """Every kind of cell a roster may hold, each in column A of its row
    (see the engine test that reads them), and one far away."""
    doc = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    sheet = doc.Sheets.getByIndex(0)
    sheet.Name = "sheet1"
    formats = doc.NumberFormats
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")

    def format_key(code):
        key = formats.queryKey(code, locale, False)
        return key if key >= 0 else formats.addNew(code, locale)

    def cell(row, col=1):
        return sheet.getCellByPosition(col - 1, row - 1)

    cell(1).setValue(40)
    cell(2).setValue(25.5)
    cell(3).setValue(0.1 + 0.2)
    cell(4).setValue(45000)
    cell(4).NumberFormat = formats.getStandardFormat(2, locale)  # a date
    cell(5).setValue(1)
    cell(5).NumberFormat = formats.getStandardFormat(1024, locale)  # TRUE
    cell(6).setString("三年二班")
    cell(7).setString("  张三  ")
    cell(8).setString("第一行\n第二行")
    text = cell(9)
    text.setString("")
    cursor = text.createTextCursor()
    text.insertString(cursor, "李", False)
    cursor.CharWeight = 150.0
    text.insertString(cursor, "四", False)
    cell(10).setString("007")
    cell(10).NumberFormat = format_key('"学号："@')
    cell(11).setFormula("=1+1")
    cell(12).setFormula('="王"&"五"')
    cell(13).setFormula("=NA()")
    cell(14).setFormula("=1/0")
    cell(15).setString("40")
    cell(16).setValue(3.14159)
    cell(16).NumberFormat = format_key("0.00")
    cell(17).setValue(12)
    cell(17).NumberFormat = format_key("@")
    cell(18).setFormula("=A19*2")
    cell(19).setValue(4)
    cell(20).setString("改")
    cell(22, 3).setString("C22")
    link = doc.createInstance("com.sun.star.text.TextField.URL")
    link.URL = "https://example.org/"
    link.Representation = "链接"
    cell(24).insertTextContent(cell(24).createTextCursor(), link, False)
    cell(5000, 60).setString("远")
    store(doc, path, "MS Excel 97")
    doc.close(True)


def check(office, jobs):
    results = []
    for job in jobs:
        doc = office.load(job["file"], job.get("password"))
        if doc is None or not hasattr(doc, "Sheets"):
            results.append({"opened": False, "cells": []})
            continue
        sheets = doc.Sheets
        name = next((n for n in sheets.ElementNames if n.lower() == job.get("sheet", "sheet1").lower()), None)
        cells = []
        if name is not None:
            sheet = sheets.getByName(name)
            for row, col in job.get("cells", []):
                c = sheet.getCellByPosition(col - 1, row - 1)
                cells.append({"string": c.getString(), "value": c.getValue(), "type": c.Type.value})
        results.append({"opened": True, "sheet": name, "names": list(sheets.ElementNames), "cells": cells})
        doc.close(True)
    return results


def main():
    office = Office()
    try:
        if sys.argv[1] == "make-fixtures":
            make_fixtures(office, sys.argv[2], sys.argv[3], sys.argv[4])
        elif sys.argv[1] == "check":
            print(json.dumps(check(office, json.load(sys.stdin)), ensure_ascii=False))
    finally:
        office.close()


if __name__ == "__main__":
    main()
