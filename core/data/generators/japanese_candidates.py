#!/usr/bin/env python3
"""Review aid for japanese.txt: prints common EDICT words (the (P) entries) in Hepburn romaji,
most frequent first by their IPADIC cost, grouped by part of speech, marking those not yet
in japanese.txt with "+". The list itself is reviewed by hand."""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when run from the build
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edictlib  # noqa: E402
import romaji  # noqa: E402
from generate_edict_lists import read_ipadic_readings_with_cost  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
GROUPS = (("verb", ("v1", "v5")), ("adjective", ("adj-i", "adj-na")), ("adverb", ("adv",)), ("noun", ("n",)))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--top", type=int, default=400, help="words per group")
    args = p.parse_args()
    listed = set()
    with open(os.path.join(HERE, "..", "japanese.txt"), encoding="utf-8") as f:
        for line in f:
            listed.update(re.split(r"[ \t,]+", line.split("#")[0].strip()))
    cost = read_ipadic_readings_with_cost()
    seen = set()
    rows = {g: [] for g, _ in GROUPS}
    for e in edictlib.read_entries():
        if not e.common:
            continue
        kana = edictlib.katakana_to_hiragana(e.reading)
        if kana != e.reading and e.surface == e.reading:
            continue  # katakana loanwords are typed as English or as kana, not as Japanese romaji
        word = romaji.hepburn(kana) if edictlib.is_hiragana_reading(kana) else None
        if not word or len(word) < 3 or word in seen:
            continue
        codes = e.pos_codes()
        for group, prefixes in GROUPS:
            if any(c.startswith(prefixes) for c in codes):
                katakana = "".join(chr(ord(ch) + 0x60) if "\u3041" <= ch <= "\u3096" else ch for ch in kana)
                c = cost.get((e.surface, katakana))
                if c is not None:
                    rows[group].append((c, word, e.surface))
                    seen.add(word)
                break
    for group, _ in GROUPS:
        print("## " + group)
        for c, word, surface in sorted(rows[group])[: args.top]:
            print(("  " if word in listed else "+ ") + word + " " + surface + " " + str(c))


if __name__ == "__main__":
    main()
