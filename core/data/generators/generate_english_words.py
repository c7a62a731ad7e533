#!/usr/bin/env python3
"""Generates english-words.txt: the common English words of SCOWL (sizes 10 to 35, the
words common to all spellings, the American ones and the British ones, with both -ise and
-ize), lower-case letters only, at least two letters, sorted. With --tier rare it generates
english-words-rare.txt instead: the words of sizes 40 to 60 that the common tier lacks
("attenuation", "timeout"), at least three letters. Deterministic: the same Debian data
gives the same bytes."""

import argparse
import os
import re

SCOWL_DIR = "/usr/share/dict/scowl"
# People writing British English type "colour" and "initialise" as often as others type the
# American forms; without them the built-in checker calls those words misspelt.
KINDS = ("english", "american", "british", "british_z")
COMMON_SIZES = (10, 20, 35)
# Sizes past 60 hold abbreviations and rare forms ("mawk") that read as romaji far more often
# than they are meant.
RARE_SIZES = (40, 50, 55, 60)
WORD = re.compile(r"^[a-z]{2,}$")
# Spelling variants that, typed as romaji, are an everyday Japanese word (さき), far more
# often meant than the rare English spelling.
LEFT_OUT = {"saki"}


def read_words(sizes):
    words = set()
    for name in (f"{kind}-words.{size}" for kind in KINDS for size in sizes):
        with open(os.path.join(SCOWL_DIR, name), encoding="utf-8", errors="replace") as f:
            words.update(w for w in (line.strip() for line in f) if WORD.match(w) and w not in LEFT_OUT)
    return words


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--out", required=True, help="output file")
    p.add_argument("--tier", choices=("common", "rare"), default="common", help="which list to generate")
    args = p.parse_args()
    words = read_words(COMMON_SIZES)
    if args.tier == "rare":
        words = {w for w in read_words(RARE_SIZES) - words if len(w) >= 3}
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        if args.tier == "rare":
            f.write("# english-words-rare.txt: less common English words the common list lacks, one per line,\n")
            f.write("# lower-case letters a to z only, at least three letters; they count only inside English sentences.\n")
            f.write("# Source: SCOWL (Kevin Atkinson), sizes 40-60, English, American and British spellings; generated at build time.\n")
        else:
            f.write("# english-words.txt: common English words, one per line, lower-case letters a to z only,\n")
            f.write("# at least two letters, for the built-in word checker and English prediction.\n")
            f.write("# Source: SCOWL (Kevin Atkinson), sizes 10-35, English, American and British spellings; generated at build time.\n")
        for w in sorted(words):
            f.write(w + "\n")


if __name__ == "__main__":
    main()
