#!/usr/bin/python3
"""Roster workbooks written by openpyxl, for the engine tests.

usage: make_openpyxl.py OUTDIR
"""
import sys
from pathlib import Path

import openpyxl
from openpyxl.styles import Font, PatternFill

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def roster(ws, rows=40):
    ws["B2"] = "总人数"
    ws["C2"] = rows
    ws["B3"] = "参加抽签人数"
    ws["C3"] = 5
    ws["B4"] = "班级名称"
    ws["C4"] = "三年二班"
    for i in range(1, rows + 1):
        ws.cell(row=i + 5, column=1, value="2023%03d" % i)
        ws.cell(row=i + 5, column=2, value="学生%d" % i)


# plain: the layout the roll call reads and nothing else
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "sheet1"
roster(ws)
wb.save(out / "plain.xlsx")

# the source of the LibreOffice-made fixtures ("sheet1" in lower case is
# renamed by Calc's import, "Sheet1" is kept)
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sheet1"
roster(ws)
ws["C5"] = 25.5
wb.save(out / "lo_source.xlsx")

# rich: styles, a second sheet first in order, a formula, odd numbers,
# booleans, a chart
wb = openpyxl.Workbook()
first = wb.active
first.title = "说明"
first["A1"] = "这一页不是名单"
ws = wb.create_sheet("Sheet1")
roster(ws)
bold = Font(bold=True, color="FF0000")
fill = PatternFill("solid", fgColor="FFFF00")
for r in range(6, 46):
    ws.cell(row=r, column=3).font = bold
    ws.cell(row=r, column=3).fill = fill
ws["C7"] = 3
ws["E2"] = 25.5
ws["E3"] = 0.1 + 0.2
ws["E4"] = 1e16
ws["E5"] = 1.0000000000000001e-05
ws["E6"] = True
ws["E7"] = False
ws["E8"] = -0.0
ws["E9"] = 123456789012345678
ws["F2"] = "=C2*2"
ws["F3"] = "  leading and trailing  "
try:
    from openpyxl.chart import BarChart, Reference
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=5, min_row=2, max_row=4))
    ws.add_chart(chart, "H2")
except Exception:  # an openpyxl without charts still gives the rest
    pass
wb.save(out / "rich.xlsx")

# bench-sized: 300 students
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "sheet1"
roster(ws, 300)
ws["C3"] = 300
wb.save(out / "roster300.xlsx")

# a total that is a formula: openpyxl writes no computed value for it, the
# spreadsheet application computes it when the file is opened
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "sheet1"
roster(ws, 10)
ws["C2"] = "=COUNTA(B6:B15)"
wb.save(out / "formula.xlsx")

# a shared formula filled down column C (C6 its first cell, where the roll
# call writes), the way the spreadsheet application writes one; openpyxl
# cannot, so the worksheet of plain.xlsx gets it by hand
import re
import zipfile

with zipfile.ZipFile(out / "plain.xlsx") as z:
    entries = {n: z.read(n) for n in z.namelist()}
sheet = entries["xl/worksheets/sheet1.xml"].decode()
for r in range(6, 9):
    f = '<f t="shared" ref="C6:C8" si="0">ROW()-5</f>' if r == 6 else '<f t="shared" si="0"/>'
    sheet = re.sub(f'(<row r="{r}">.*?)</row>', lambda m: m.group(1) + f'<c r="C{r}">{f}<v>{r - 5}</v></c></row>',
                   sheet, count=1)
entries["xl/worksheets/sheet1.xml"] = sheet.encode()
with zipfile.ZipFile(out / "shared.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in entries.items():
        z.writestr(n, data)
