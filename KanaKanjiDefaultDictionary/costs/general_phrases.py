#!/usr/bin/env python3
"""Phrase sets of general Japanese (story, dialogue and description text of a game) to measure
conversion outside software documentation: short phrases between punctuation, read by MeCab with
mecab-ipadic, split by a hash of the phrase into a development half (tune here) and a held-out half
(never tune on it). None of this text reaches the dictionary.

usage: general_phrases.py TEXT OUT_DEV_TSV OUT_HELDOUT_TSV [PER_SET [OUT_WHOLE_DEV_TSV]]
OUT_WHOLE_DEV_TSV gets the whole development half, of which OUT_DEV_TSV holds the first PER_SET: a
larger set to tune on, from which the held-out half stays apart as before.
"""
import hashlib
import re
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from count_words import PHRASE, analyse, to_hiragana  # noqa: E402


def main():
    text_path, dev_path, heldout_path = sys.argv[1:4]
    per_set = int(sys.argv[4]) if len(sys.argv) > 4 else 800
    whole_dev_path = sys.argv[5] if len(sys.argv) > 5 else None
    chunks = set()
    with open(text_path, encoding="utf-8") as f:
        for line in f:
            for chunk in re.split(r"[、。，．！？!?「」『』（）()・：:；;…―─\s]+", line.strip()):
                if PHRASE.match(chunk):
                    chunks.add(chunk)
    # A stable pseudo-random order: the same text always gives the same sets.
    ordered = sorted(chunks, key=lambda c: hashlib.sha1(c.encode("utf-8")).hexdigest())
    rows = []
    for chunk, sentence in zip(ordered, analyse(ordered)):
        if sentence and all(r != "*" for _, _, _, r in sentence):
            reading = to_hiragana("".join(r for _, _, _, r in sentence))
            if re.fullmatch(r"[\u3041-\u3096\u30fc]+", reading):
                rows.append((reading, chunk))
    whole_dev = rows[0::2]
    dev, heldout = whole_dev[:per_set], rows[1::2][:per_set]
    outputs = [(dev_path, dev), (heldout_path, heldout)]
    if whole_dev_path:
        outputs.append((whole_dev_path, whole_dev))
    for path, subset in outputs:
        with open(path, "w", encoding="utf-8") as out:
            for reading, chunk in sorted(subset):
                out.write(f"{reading}\t{chunk}\n")
    print(f"general_phrases: {len(rows)} phrases, {len(dev)} development ({len(whole_dev)} in the whole half), "
          f"{len(heldout)} held out")


if __name__ == "__main__":
    main()
