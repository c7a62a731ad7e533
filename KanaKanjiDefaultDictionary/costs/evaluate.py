#!/usr/bin/env python3
"""Conversion accuracy of tools/kanakanji-convert over reading/expected tables.

usage: evaluate.py CONVERT [--dictionary DIR] [--against OTHER_DIR] FILE...
A file of two columns (reading, expected whole conversion) gives whole-phrase exact accuracy and the
character error rate (edit distance over expected length); an expected text may list the
conversions that all count as right, separated by "|" (the nearest one counts for the character
errors). A file of four columns (label, reading,
expected part, command) gives the share of cases whose command holds: "Conversion Expected" and
"Conversion Match" need the part in the conversion, "Conversion Not Match" needs it absent.
--against also converts every file with the dictionary in OTHER_DIR and lists, after the figures,
each case that one dictionary gets right and the other wrong: "+" where DIR gains it, "-" where it
loses it, then the reading, the expected text and the two conversions (OTHER_DIR's first).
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


def command_holds(part, command, output):
    """Whether a four-column case holds: the part is in the output, or absent for "Not Match"."""
    return (part in output) != ("Not Match" in command)


def is_right(output, expected):
    """Whether the output is the expected text, or one of the alternatives it lists."""
    return output in expected.split("|")


def nearest(output, expected):
    """The edit distance to the nearest of the expected texts and that text's length."""
    return min((distance(output, e), len(e)) for e in expected.split("|"))


def cases(rows):
    """(reading, expected, test) of each usable row: test(output) tells whether the case holds."""
    if rows and len(rows[0]) == 2:
        return [(r[0], r[1], lambda o, e=r[1]: is_right(o, e)) for r in rows if len(r) == 2]
    return [(r[1], r[2], lambda o, part=r[2], command=r[3]: command_holds(part, command, o)) for r in rows if len(r) >= 4]


def figures(path, rows, set_cases, outs):
    """The figure line of one set."""
    if rows and len(rows[0]) == 2:
        exact = sum(test(o) for (_, _, test), o in zip(set_cases, outs))
        near = [nearest(o, r[1]) for o, r in zip(outs, rows)]
        errors = sum(d for d, _ in near)
        chars = sum(n for _, n in near)
        return f"{path}: {len(rows)} phrases, exact {100 * exact / len(rows):.1f} %, CER {100 * errors / chars:.2f} %"
    held = sum(test(o) for (_, _, test), o in zip(set_cases, outs))
    return f"{path}: {len(outs)} cases, command holds {100 * held / max(len(outs), 1):.1f} %"


def changes(set_cases, outs, other_outs):
    """The lines of the cases that `outs` and `other_outs` do not both get right or both get wrong."""
    lines = []
    for (reading, expected, test), o, p in zip(set_cases, outs, other_outs):
        if test(o) != test(p):
            lines.append(f"{'+' if test(o) else '-'}\t{reading}\t{expected}\t{p}\t{o}")
    return lines


def main():
    args = sys.argv[1:]
    program = args.pop(0)
    dictionary = against = None
    while len(args) >= 2 and args[0] in ("--dictionary", "--against"):
        if args[0] == "--dictionary":
            dictionary = args[1]
        else:
            against = args[1]
        args = args[2:]
    command = [program] + (["--dictionary", dictionary] if dictionary else [])
    for path in args:
        rows = read_rows(path)
        if not (rows and len(rows[0]) == 2):
            rows = [r for r in rows if len(r) >= 4]
        set_cases = cases(rows)
        readings = [c[0] for c in set_cases]
        outs = convert(command, readings)
        print(figures(path, rows, set_cases, outs))
        if against is not None:
            for line in changes(set_cases, outs, convert([program, "--dictionary", against], readings)):
                print(line)


if __name__ == "__main__":
    main()
