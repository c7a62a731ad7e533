#!/usr/bin/env python3
"""A set of common verbs and adjectives typed alone (にじむ, もらう, さそう), from edict's common
words: a reading alone must convert to one word of that reading, not to a particle and a word (に事務)
or a form of another verb (刺そう). Every spelling edict gives a common word of the reading, and the
reading itself, counts as right ("|" between them), so the set measures gross faults, not the choice
among homophones. With --nouns, the same for common nouns (きしゅ must be 機種 or 騎手, not 期首).

usage: verbs_alone.py [--nouns] EDICT OUT_TSV
"""
import re
import sys
from collections import defaultdict

ENTRY = re.compile(r"^(\S+)(?: \[([^\]]+)\])? /(.*)$")
HIRAGANA = re.compile(r"[\u3041-\u3096\u30fc]+")


def spellings(field):
    """The spellings of an edict head or reading field, their markers such as (P) left out."""
    return [re.sub(r"\(.*?\)", "", s) for s in field.split(";")]


def rows(lines, nouns=False):
    """(reading, alternatives) of each common verb or adjective (`nouns`: noun) read in three kana or more."""
    right = defaultdict(set)
    targets = set()
    for line in lines:
        m = ENTRY.match(line)
        if not m or "/(P)/" not in line:
            continue
        heads = spellings(m.group(1))
        first = re.match(r"\(([^)]*)\)", m.group(3))
        verb = first and re.search(r"\b(v5|v1|adj-i\b)", first.group(1))
        if nouns:
            verb = first and not verb and re.search(r"(^|,)(n|vs|adj-na)(,|$)", first.group(1))
        for reading in spellings(m.group(2) or m.group(1)):
            if not HIRAGANA.fullmatch(reading):
                continue
            right[reading].update(heads + [reading])
            if verb and len(reading) >= 3:
                targets.add(reading)
    return [(r, "|".join(sorted(right[r]))) for r in sorted(targets)]


def main():
    args = sys.argv[1:]
    nouns = args[:1] == ["--nouns"]
    edict, out = args[nouns:nouns + 2]
    with open(edict, encoding="euc_jp", errors="replace") as f:
        table = rows(f, nouns)
    with open(out, "w", encoding="utf-8") as f:
        f.write("# reading\tany of these (edict's common words of the reading, and the reading itself)\n")
        for reading, alternatives in table:
            f.write(f"{reading}\t{alternatives}\n")
    print(f"verbs_alone: {len(table)} readings")


if __name__ == "__main__":
    main()
