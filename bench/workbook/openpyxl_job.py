#!/usr/bin/python3
"""The roll call's whole job done by openpyxl, for comparison.

usage: openpyxl_job.py FILE ROUNDS   -- prints the median milliseconds
"""
import statistics
import sys
import time

import openpyxl

path, rounds = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(rounds):
    t0 = time.perf_counter()
    wb = openpyxl.load_workbook(path)
    ws = next(wb[n] for n in wb.sheetnames if n.lower() == "sheet1")
    header = [ws.cell(row=r, column=3).value for r in (2, 3, 4)]
    roster = [(ws.cell(row=r, column=1).value, ws.cell(row=r, column=2).value) for r in range(6, 306)]
    for i in range(300):
        ws.cell(row=i + 6, column=3, value=i + 1)
    wb.save(path)
    times.append((time.perf_counter() - t0) * 1000)
print("%.3f" % statistics.median(times))
