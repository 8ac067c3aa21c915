"""Prints what a spreadsheet reader finds in an .xlsx file, as JSON: for every
sheet its name, frozen cell, filter range, how it prints, column widths and
every cell that holds a value (its type, value, number format, boldness,
alignment)."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            value = cell.value
            # Characters XML cannot carry as they are (a carriage return) stand
            # in the file as "_x000D_"; openpyxl leaves them so in inline strings,
            # where spreadsheets read the character.
            if cell.data_type == "s":
                value = unescape(value)
            # A date cell (a number in a date format) reads as a date, a time or
            # both: written as ISO 8601, to the microsecond the reader keeps.
            if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                value = value.isoformat(sep=" ") if isinstance(value, datetime.datetime) \
                    else value.isoformat()
            cells[cell.coordinate] = {
                "type": cell.data_type,
                "value": value,
                "format": cell.number_format,
                "bold": bool(cell.font.b),
                "align": cell.alignment.horizontal or "",
            }
    sheets.append({
        "name": sheet.title,
        "freeze": sheet.freeze_panes or "",
        "filter": sheet.auto_filter.ref or "",
        "print": "%s, %s page(s) wide, %s high, titles %s" % (
            sheet.page_setup.orientation,
            # The file leaves out a width of 1, the default.
            (sheet.page_setup.fitToWidth or 1)
            if sheet.sheet_properties.pageSetUpPr.fitToPage else "-",
            sheet.page_setup.fitToHeight, sheet.print_title_rows),
        "widths": {letter: d.width for letter, d in sheet.column_dimensions.items()},
        "cells": cells,
    })
json.dump(sheets, sys.stdout, ensure_ascii=False)
