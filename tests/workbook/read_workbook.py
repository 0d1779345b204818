#!/usr/bin/python3
"""Reads an Excel workbook as a spreadsheet program would (openpyxl) and
prints what the tests check, as JSON: each sheet's name, its rows and
columns, the frozen panes, the header row, the kinds of values under each
caption (int, float, str, datetime, time), the sum of each column of
numbers, and the first and last data rows' values as text."""
import datetime
import json
import sys

import openpyxl


def kind(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int"
    if isinstance(value, float):
        return "int" if value.is_integer() else "float"
    if isinstance(value, datetime.datetime):
        return "datetime"
    if isinstance(value, datetime.time):
        return "time"
    if isinstance(value, str):
        return "str"
    return type(value).__name__


def shown(value):
    if isinstance(value, (datetime.datetime, datetime.time)):
        return value.isoformat()
    return value


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = list(sheet.iter_rows(values_only=True))
        header = [str(c) for c in rows[0]] if rows else []
        kinds = {c: [] for c in header}
        sums = {}
        for row in rows[1:]:
            for caption, value in zip(header, row):
                if value is None:
                    continue
                k = kind(value)
                if k not in kinds[caption]:
                    kinds[caption].append(k)
                if k in ("int", "float"):
                    sums[caption] = sums.get(caption, 0) + value
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items()}
        sheets.append({
            "name": sheet.title,
            "rows": len(rows),
            "freeze": sheet.freeze_panes,
            "header": header,
            "kinds": kinds,
            "sums": sums,
            "first": [shown(v) for v in rows[1]] if len(rows) > 1 else [],
            "last": [shown(v) for v in rows[-1]] if len(rows) > 1 else [],
            "widths": widths,
        })
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
