#!/usr/bin/env python3
"""Checks of basic_words.py on a tiny compiled dictionary written here in JUMAN's record shape.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def record(surface, class_byte, reading, notes):
    # surface TAB class, subclass and conjugation bytes, the surface's reading, a flag byte, the notes
    return (surface.encode() + b"\t" + bytes([class_byte]) + b"! * ;" + reading.encode() + b" F\"" +
            notes.encode() + b"\"")


class BasicWordsTest(unittest.TestCase):
    def test_keeps_the_standard_spellings_of_verbs_and_adjectives(self):
        records = [
            record("書", 0x22, "か", "代表表記:書く/かく 補文ト"),       # a verb's stem: its lemma is kept
            record("かく", 0x22, "か", "代表表記:書く/かく"),             # another surface: the same lemma
            record("息ぐるし", 0x23, "いきぐるし", "代表表記:息苦しい/いきぐるしい"),  # only the standard one
            record("へき面", 0x26, "へきめん", "代表表記:壁面/へきめん カテゴリ:場所-その他"),  # a noun: not kept
            record("ひるむ", 0x22, "ひる", "代表表記:ひるむ/ひるむ"),     # a kana lemma is a spelling too
            record("とても", 0x28, "とても", "代表表記:とても/とても"),   # an adverb: not kept
            record("が", 0x29, "が", ""),                                 # no standard spelling
            b"\xc2\xa2\t!%  * '\xc2\xa2 ",                               # a symbol record, no notes
        ]
        with tempfile.TemporaryDirectory() as tmp:
            dat = os.path.join(tmp, "jumandic.dat")
            with open(dat, "wb") as f:
                f.write(b"\0".join(records))
            out = os.path.join(tmp, "basic-words.tsv")
            subprocess.run([sys.executable, os.path.join(HERE, "basic_words.py"), dat, out],
                           check=True, capture_output=True)
            with open(out, encoding="utf-8") as f:
                rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
        self.assertEqual(rows, sorted(["書く\tかく", "息苦しい\tいきぐるしい", "ひるむ\tひるむ"]))


if __name__ == "__main__":
    unittest.main()
