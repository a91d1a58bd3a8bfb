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
