#!/usr/bin/python3
"""Writes sheet_workbook.xls beside this file: the hand-kept sheet of sheet_workbook.xlsx
(make_workbooks.cpp) saved as an .xls workbook, with Debian's python3-xlwt:
    /usr/bin/python3 tests/data/exchange/make_xls_fixture.py
The bytes are kept in the tree; the build and the tests do not need xlwt."""
import datetime
import os

import xlwt

FILLS = [
    (datetime.datetime(2024, 3, 7, 23, 59, 59), "YYYY-MM-DD HH:MM:SS", 123456.7, 40.33, 301.2, 7.468, "92号", True),
    (datetime.datetime(2024, 3, 20), "YYYY-MM-DD", 123900.1, 0.1, 0.30000000000000004, None, "E92", False),
    (datetime.datetime(2024, 4, 1, 6, 5), "YYYY-MM-DD HH:MM", 1234567.8912345678, 35, 260, 7.4285714285714288,
     "0号柴油", True),
]
HEADER = ["日期", "里程表读数(公里)", "加油量（升）", "金额", "单价", "燃油类型", "加满"]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("加油")
for column, name in enumerate(HEADER):
    sheet.write(0, column, name)
row = 1
for date, date_format, odometer, litres, amount, price, fuel_type, full in FILLS:
    if row == 3:
        row += 1  # a blank row between the second and third fill
    sheet.write(row, 0, date, xlwt.easyxf(num_format_str=date_format))
    sheet.write(row, 1, odometer)
    sheet.write(row, 2, litres)
    sheet.write(row, 3, amount)
    if price is not None:
        sheet.write(row, 4, price)
    sheet.write(row, 5, fuel_type)
    sheet.write(row, 6, full)
    row += 1
book.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sheet_workbook.xls"))
