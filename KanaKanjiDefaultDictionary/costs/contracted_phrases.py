#!/usr/bin/env python3
"""A phrase set of speech's contracted ている: the phrases of the given sets that hold ている, ていた,
ていない, ています ... (or で-) in kana, with the い dropped in the reading and the text alike (してた,
読んでる). It measures what the documentation the corpus is made of never shows; made from development
sets it is one, made from held-out sets it is held out.

usage: contracted_phrases.py OUT_TSV SET...
"""
import re
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from evaluate import read_rows  # noqa: E402

# The い of the dependent いる before its endings; not いただく (ていただけ) nor ためる (ていため).
CONTRACTED = re.compile(r"([てで])い(た(?!だ|め)|る|ない|ます|ました|ません|て|れば|たら|なかった)")


def contracted(reading, text):
    """The contracted reading and text, or None when the phrase has no ている or the two disagree."""
    if "|" in text or len(CONTRACTED.findall(reading)) != len(CONTRACTED.findall(text)):
        return None
    short = CONTRACTED.sub(r"\1\2", reading)
    return (short, CONTRACTED.sub(r"\1\2", text)) if short != reading else None


def main():
    out_path, sets = sys.argv[1], sys.argv[2:]
    rows = set()
    for path in sets:
        for row in read_rows(path):
            if len(row) == 2 and (pair := contracted(*row)):
                rows.add(pair)
    with open(out_path, "w", encoding="utf-8") as out:
        for reading, text in sorted(rows):
            out.write(f"{reading}\t{text}\n")
    print(f"contracted_phrases: {len(rows)} phrases")


if __name__ == "__main__":
    main()
