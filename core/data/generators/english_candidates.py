#!/usr/bin/env python3
"""Review aid for english.txt: prints the SCOWL words of the given sizes that read completely
as romaji in fragment mode (or up to a final "n"), which the detector would otherwise take
for Japanese, marking those not yet in english.txt with "+". The list itself is reviewed by hand."""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import romaji  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--sizes", default="10,20,35")
    args = p.parse_args()
    listed = set()
    with open(os.path.join(HERE, "..", "english.txt"), encoding="utf-8") as f:
        for line in f:
            listed.update(w.lower() for w in re.split(r"[ \t,]+", line.split("#")[0].strip()) if w)
    for size in args.sizes.split(","):
        words = set()
        for kind in ("english", "american"):
            with open(f"/usr/share/dict/scowl/{kind}-words.{size}", encoding="utf-8", errors="replace") as f:
                words.update(w.strip() for w in f)
        for w in sorted(words):
            if not re.fullmatch(r"[a-z]{2,}", w):
                continue
            r = romaji.read(w, True)
            if r and r[1] in ("", "n"):
                print(("  " if w in listed else "+ ") + size + " " + w + " " + r[0] + r[1])


if __name__ == "__main__":
    main()
