#!/usr/bin/env python3
"""Conversion accuracy of tools/kanakanji-convert over reading/expected tables.

usage: evaluate.py CONVERT [--dictionary DIR] FILE...
A file of two columns (reading, expected whole conversion) gives whole-phrase exact accuracy and the
character error rate (edit distance over expected length). A file of four columns (label, reading,
expected part, command) gives the share of cases whose command holds: "Conversion Expected" and
"Conversion Match" need the part in the conversion, "Conversion Not Match" needs it absent.
"""
import subprocess
import sys


def distance(a, b):
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


def read_rows(path):
    """The tab-separated rows of a set, comment and blank lines left out."""
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if not line.startswith("#") and line.strip()]


def convert(command, readings):
    out = subprocess.run(command, input="\n".join(readings) + "\n", capture_output=True, text=True, check=True).stdout
    lines = out.split("\n")
    return lines[: len(readings)]


def main():
    args = sys.argv[1:]
    command = [args.pop(0)]
    if args and args[0] == "--dictionary":
        command += args[:2]
        args = args[2:]
    for path in args:
        rows = read_rows(path)
        if rows and len(rows[0]) == 2:
            outs = convert(command, [r[0] for r in rows])
            exact = sum(o == r[1] for o, r in zip(outs, rows))
            errors = sum(distance(o, r[1]) for o, r in zip(outs, rows))
            chars = sum(len(r[1]) for r in rows)
            print(f"{path}: {len(rows)} phrases, exact {100 * exact / len(rows):.1f} %, CER {100 * errors / chars:.2f} %")
        else:
            rows = [r for r in rows if len(r) >= 4]
            outs = convert(command, [r[1] for r in rows])
            ok = 0
            for o, r in zip(outs, rows):
                present = r[2] in o
                ok += (not present) if "Not Match" in r[3] else present
            print(f"{path}: {len(rows)} cases, command holds {100 * ok / len(rows):.1f} %")


if __name__ == "__main__":
    main()
