#!/usr/bin/env python3
"""Counts, per counter, how often the corpus writes a one-digit number before it in digits (3人, ２本)
and how often in kanji (三人).

Only the numbers 2 to 9 count: 一 stands in too many words of its own (一時, 一度, 一部), and 十 in
十分 (enough) and 数十年. A number longer than one digit or kanji (12人, 二十人, 3.5倍) is no
sighting of either. The counters are mecab-ipadic's (名詞,接尾,助数詞), spelt in kanji, the longest
matching first (時間 before 時). The dictionary build spells the counted words of a counter the text
writes in digits with digits first (see NumeralWords.h, digit counters).

usage: counter_digits.py IPADIC_FOLDER OUT_TABLE TEXT...
"""
import argparse
import collections
import os
import re

KANJI_NUMERALS = "二三四五六七八九"
# What may not stand before the number: another digit or numeral, or a decimal point.
NOT_BEFORE_DIGIT = "0-9０-９.．,，"
NOT_BEFORE_KANJI = "〇一二三四五六七八九十百千万億兆数"


def ipadic_counters(folder):
    """The kanji spellings of ipadic's counters."""
    counters = set()
    with open(os.path.join(folder, "Suffix.csv"), encoding="euc-jp", errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split(",")
            if len(fields) > 6 and fields[4:7] == ["名詞", "接尾", "助数詞"] and re.fullmatch(r"[\u4e00-\u9fffヶヵ]+", fields[0]):
                counters.add(fields[0])
    return counters


def count(lines, counters):
    """counter → [sightings after a digit, sightings after a kanji numeral]."""
    alternatives = "|".join(re.escape(c) for c in sorted(counters, key=len, reverse=True))
    digit = re.compile(rf"(?<![{NOT_BEFORE_DIGIT}])[2-9２-９](?![.．][0-9０-９])({alternatives})")
    kanji = re.compile(rf"(?<![{NOT_BEFORE_KANJI}{NOT_BEFORE_DIGIT}])[{KANJI_NUMERALS}]({alternatives})")
    counts = collections.defaultdict(lambda: [0, 0])
    for line in lines:
        for m in digit.finditer(line):
            counts[m.group(1)][0] += 1
        for m in kanji.finditer(line):
            counts[m.group(1)][1] += 1
    return counts


def main():
    options = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    options.add_argument("ipadic")
    options.add_argument("out")
    options.add_argument("texts", nargs="+")
    args = options.parse_args()
    counters = ipadic_counters(args.ipadic)
    counts = collections.defaultdict(lambda: [0, 0])
    for path in args.texts:
        with open(path, encoding="utf-8") as f:
            for counter, (d, k) in count(f, counters).items():
                counts[counter][0] += d
                counts[counter][1] += k
    with open(args.out, "w", encoding="utf-8") as out:
        out.write("# counter\tafter a digit\tafter a kanji numeral (2-9 and 二-九, made by costs/counter_digits.py)\n")
        for counter in sorted(counts):
            out.write(f"{counter}\t{counts[counter][0]}\t{counts[counter][1]}\n")


if __name__ == "__main__":
    main()
