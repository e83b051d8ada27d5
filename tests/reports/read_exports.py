#!/usr/bin/env python3
"""Reads the report outputs the C++ tests wrote back with the standard library alone.

Delimited files (modes 3, 4, 5) go through the csv module with the delimiter they were
written with; the expected fields are worked out here from the raw values and texts of the
manifest. Text outputs (modes 0, 1, 2) are cut into columns at their rule lines, and the
sampled values are computed here with math.sin and math.cos.
"""
import csv
import json
import math
import os
import sys


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def expected_delimited(m, entry):
    values, texts = m["values"], m["texts"]
    mode, headers = entry["mode"], entry["headers"]
    sections = [
        (["Value, real", 'Text "quoted"'], [["%.3f" % v for v in values], texts]),
        (["Count", "Text"], [[str(int(v)) for v in values], texts]),
    ]
    rows = []
    for i, (titles, columns) in enumerate(sections):
        body = [list(r) for r in zip(*columns)]
        if mode == 5:
            # laid-out export: every field is followed by the delimiter
            if i:
                rows += [[], []]
            rows.append(titles + [""])
            rows += [r + [""] for r in body]
            continue
        if headers == "ALL" or (headers == "ONE" and i == 0):
            rows.append(titles)
        rows += body
        if mode == 4 or headers == "ALL":
            rows.append([])
    return rows


def check_quotes(entry, raw):
    """Fields that must be quoted are; with QUOTES ALL every value is."""
    if entry["quotes"] == "ALL" and entry["mode"] != 5:
        if '"1.500"' not in raw:
            fail("%s: QUOTES ALL left a value bare" % entry["file"])
    if entry["quotes"] == "NONE" and entry["mode"] != 5:
        if '"plain"' in raw:
            fail("%s: QUOTES NONE quoted plain text" % entry["file"])


def read_delimited(path, delimiter):
    with open(path, newline="") as f:
        return [row for row in csv.reader(f, delimiter=delimiter, quotechar='"', strict=True)]


def columns_at_rules(lines):
    """Cells of every block under a rule line (runs of '-' mark the columns)."""
    blocks = []
    for i, line in enumerate(lines):
        if not line.strip() or set(line.strip()) - set("- "):
            continue
        spans, j = [], 0
        while j < len(line):
            if line[j] == "-":
                k = j
                while k < len(line) and line[k] == "-":
                    k += 1
                spans.append((j, k))
                j = k
            else:
                j += 1
        header = [lines[i - 1][a:b].strip() for a, b in spans]
        rows = []
        for row in lines[i + 1:]:
            if not row.strip() or "Page" in row:
                break
            rows.append([row[a:b].strip() for a, b in spans])
        blocks.append((header, rows))
    return blocks


def check_text(m, entry, path):
    s = m["sampled"]
    t = s["start"]
    want = []
    while t <= s["stop"] + 1e-9:
        f = s["formats"]
        want.append([f[0] % t, f[1] % math.sin(t), f[2] % math.cos(t)])
        t += s["step"]
    with open(path) as f:
        lines = f.read().split("\n")
    blocks = columns_at_rules(lines)
    if not blocks:
        fail("%s: no rule line" % entry["file"])
    got = []
    for header, rows in blocks:
        if header != s["titles"]:
            fail("%s: headers %r" % (entry["file"], header))
        got += rows
    if got != want:
        fail("%s: rows %r, expected %r" % (entry["file"], got, want))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "manifest.json")) as f:
        m = json.load(f)
    count = 0
    for entry in m["files"]:
        path = os.path.join(folder, entry["file"])
        if entry["mode"] in (0, 1, 2):
            check_text(m, entry, path)
        else:
            with open(path, newline="") as f:
                raw = f.read()
            check_quotes(entry, raw)
            got = read_delimited(path, entry["delimiter"])
            want = expected_delimited(m, entry)
            if got != want:
                fail("%s: read %r, expected %r" % (entry["file"], got, want))
        count += 1
    if count != 84:
        fail("%d files checked, 84 expected" % count)
    print("%d report outputs read back" % count)


if __name__ == "__main__":
    main()
