#!/usr/bin/env python3
"""Reads a tidy table back as another program would: Python's csv module for
the CSV, its json module for the JSON beside it (an array, or JSON Lines with
--lines). Fails (status 1, the reason on standard error) unless the CSV is
strict UTF-8 with one header row, every row as wide as the header, every
value of the type its column name says; and the JSON holds the same rows
under the same names in the same order, numbers as numbers, null where the
CSV is empty. Prints what the test compares with the database, as JSON.

    read_tidy.py TABLE.csv [TABLE.json] [--lines] [--bom]
"""
import csv
import datetime
import io
import json
import re
import sys

INTEGERS = {"offset_s", "speed", "bin_minutes", "approaching", "receding", "unknown", "total",
            "over_limit", "vehicles", "hour", "speed_low", "speed_high", "days", "occurrences",
            "over_limit_plus10", "enforcement_rank"}
# The speeds of a sign at an angle are fractions.
DECIMALS = {"mean_speed", "p85_speed", "p15_speed", "p50_speed", "standard_deviation",
            "percent", "cumulative_percent", "over_limit_percent", "value", "min_speed",
            "max_speed", "volume", "busiest_quarter", "peak_hour_factor", "k_factor",
            "approaching_percent", "receding_percent", "vehicles_per_week",
            "over_limit_plus10_per_week"}
DATE_TIMES = {"date_time", "bin_start"}
DATES = {"date"}
TIMES = {"start"}
TEXTS = {"batch", "direction", "unit", "figure", "weekday", "period", "peak"}
CLOCK = re.compile(r"^\d{2}:\d{2}$")
SECOND = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$")


def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)


def typed(name, text):
    if name in TEXTS:
        return text
    if text == "":
        return None
    if name in INTEGERS:
        if not re.fullmatch(r"-?\d+", text):
            fail(f"{name}: {text!r} is no whole number")
        return int(text)
    if name in DECIMALS:
        if not re.fullmatch(r"-?\d+(\.\d+)?", text):
            fail(f"{name}: {text!r} is no plain number")
        return float(text)
    if name in DATE_TIMES:
        if not SECOND.match(text):
            fail(f"{name}: {text!r} is no date and time to the second")
        datetime.datetime.fromisoformat(text)
        return text
    if name in DATES:
        datetime.date.fromisoformat(text)
        return text
    if name in TIMES:
        if not CLOCK.match(text):
            fail(f"{name}: {text!r} is no time of day HH:MM")
        datetime.time.fromisoformat(text)
        return text
    fail(f"no type known for the column {name!r}")


def main(arguments):
    lines = "--lines" in arguments
    bom = "--bom" in arguments
    files = [a for a in arguments if not a.startswith("--")]
    raw = open(files[0], "rb").read()
    if raw.startswith(b"\xef\xbb\xbf") != bom:
        fail("a byte-order mark where none was asked for, or none where it was")
    text = raw.decode("utf-8-sig" if bom else "utf-8")
    if text and not text.endswith("\r\n"):
        fail("the last row does not end in CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not rows:
        fail("no header row")
    header, body = rows[0], rows[1:]
    values = []
    for row in body:
        if len(row) != len(header):
            fail(f"a row of {len(row)} fields under {len(header)} names: {row!r}")
        values.append([typed(name, field) for name, field in zip(header, row)])

    if len(files) > 1:
        source = open(files[1], encoding="utf-8").read()
        if lines:
            objects = [json.loads(line) for line in source.split("\n") if line != ""]
            if source and not source.endswith("\n"):
                fail("the last JSON line does not end")
        else:
            objects = json.loads(source)
        if len(objects) != len(values):
            fail(f"{len(objects)} JSON rows beside {len(values)} CSV rows")
        for obj, row in zip(objects, values):
            if list(obj.keys()) != header:
                fail(f"JSON names {list(obj.keys())} beside {header}")
            for name, value in zip(header, row):
                got = obj[name]
                if name in INTEGERS and got is not None and type(got) is not int:
                    fail(f"{name}: {got!r} is no JSON integer")
                if name in DECIMALS and got is not None and type(got) not in (int, float):
                    fail(f"{name}: {got!r} is no JSON number")
                if got != value:
                    fail(f"{name}: JSON {got!r} beside CSV {value!r}")

    sums = {name: sum(r[i] or 0 for r in values)
            for i, name in enumerate(header) if name in INTEGERS}
    batches = sorted({r[header.index("batch")] for r in values}) if "batch" in header else []
    print(json.dumps({"header": header, "rows": len(values), "sums": sums, "batches": batches,
                      "totals": [r[header.index("total")] for r in values]
                      if "total" in header else [],
                      "first": values[0] if values else None,
                      "last": values[-1] if values else None}))


main(sys.argv[1:])
