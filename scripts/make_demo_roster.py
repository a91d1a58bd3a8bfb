#!/usr/bin/python3
"""Writes the sample roster assets/rollcall/DEMO.XLS through LibreOffice Calc.

The roll call's notices send teachers to this file for the layout it reads:
the total in C2, the number to draw in C3, the class name in C4 and one row
per student from row 6 (number in column A, name in column B); the roll call
writes the draw order into column C. The file is a legacy binary workbook
without an open password, so a teacher can open it, save a copy and fill it
in. The build copies it beside the programs and never runs this script; run
it by hand after changing the sample:

    /usr/bin/python3 scripts/make_demo_roster.py

Needs libreoffice-calc and python3-uno (ci/packages/workbook.txt).
"""

import os
import shutil
import subprocess
import tempfile
import time
import uuid

import uno
from com.sun.star.beans import PropertyValue

SOFFICE = "/usr/lib/libreoffice/program/soffice"
OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "rollcall",
                                    "DEMO.XLS"))

STUDENTS = [
    ("20260101", "王小明"), ("20260102", "李晓华"), ("20260103", "张伟"), ("20260104", "刘洋"),
    ("20260105", "陈静"), ("20260106", "杨帆"), ("20260107", "赵磊"), ("20260108", "黄丽"),
    ("20260109", "吴敏"), ("20260110", "徐强"), ("20260111", "孙悦"), ("20260112", "马晨"),
]

# (cell, value, note in column D)
HEAD = [
    ("A1", "随机点名抽签名单（示例）", None),
    ("B2", "总人数", None), ("C2", len(STUDENTS), "名单中的学生人数（1～300）"),
    ("B3", "参加抽签人数", None), ("C3", 5, "每轮点名抽取的人数（1～300，多于总人数时按总人数）"),
    ("B4", "班级名称", None), ("C4", "示例班级", "不能为空"),
    ("A5", "学号", None), ("B5", "姓名", None), ("C5", "点名顺序",
                                                 "从第6行起每行一名学生；点名程序在C列写入每人被点到的顺序"),
]


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start_office(profile, pipe):
    # A fresh profile may make the office exit once (code 81): start it again.
    for _attempt in range(3):
        proc = subprocess.Popen(
            [SOFFICE, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
             "-env:UserInstallation=file://" + profile,
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 60
        while time.time() < deadline and proc.poll() is None:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                return proc, ctx
            except Exception:
                time.sleep(0.1)
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    raise SystemExit("LibreOffice did not start")


def main():
    profile = tempfile.mkdtemp(prefix="demo-roster-profile-")
    proc, ctx = start_office(profile, "chalkwise_demo_" + uuid.uuid4().hex)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheets = doc.Sheets
        sheet = sheets.getByIndex(0)
        sheet.Name = "Sheet1"
        for cell, value, note in HEAD:
            c = sheet.getCellRangeByName(cell)
            if isinstance(value, int):
                c.setValue(value)
            else:
                c.setString(value)
            if note:
                sheet.getCellRangeByName("D" + cell[1:]).setString(note)
        for i, (number, name) in enumerate(STUDENTS):
            sheet.getCellByPosition(0, i + 5).setString(number)
            sheet.getCellByPosition(1, i + 5).setString(name)
        sheet.getCellRangeByName("A1").CharWeight = 150.0  # bold
        sheet.getCellRangeByName("A5:C5").CharWeight = 150.0
        columns = sheet.Columns
        for index, width in enumerate((2800, 3200, 2600, 9000)):  # 1/100 mm
            columns.getByIndex(index).Width = width
        os.makedirs(os.path.dirname(OUT), exist_ok=True)
        tmp = OUT + ".tmp"
        doc.storeToURL(uno.systemPathToFileUrl(tmp), (prop("FilterName", "MS Excel 97"),))
        doc.close(True)
        os.replace(tmp, OUT)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            proc.wait(timeout=20)
        except Exception:
            proc.kill()
            proc.wait()
        shutil.rmtree(profile, ignore_errors=True)
    print("wrote", OUT)


if __name__ == "__main__":
    main()
