#!/usr/bin/env python3
"""Checks of typed_inputs.py: the romaji must read back into the same kana."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import typed_inputs  # noqa: E402


class RomajiTest(unittest.TestCase):
    def test_readings(self):
        cases = [
            ("きょうはいいてんきですね", "kyouhaiitenkidesune"),
            ("コウエンニ", "kouennni"),            # katakana readings; ん before a vowel row is nn
            ("しんぶん", "shinbunn"),              # and at the end
            ("がっこう", "gakkou"),                 # っ doubles the next consonant
            ("ちょっと", "chotto"),
            ("パーティー", "pa-thi-"),              # ティ, the long vowel mark
            ("ふぁいる", "fairu"),
            ("じゃあ", "jaa"),
            ("っ", "xtsu"),                        # nothing to double
            ("あっ！", None),                      # a character the table cannot type
        ]
        for reading, typed in cases:
            with self.subTest(reading=reading):
                self.assertEqual(typed_inputs.romaji(reading), typed)


if __name__ == "__main__":
    unittest.main()
