#!/usr/bin/env python3
"""Checks of web_spellings.py on a tiny word list and dictionary sources written here.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class WebSpellingsTest(unittest.TestCase):
    def test_keeps_the_listed_spellings_of_two_or_more_characters_the_sources_spell(self):
        with tempfile.TemporaryDirectory() as tmp:
            ipadic = os.path.join(tmp, "ipadic")
            os.mkdir(ipadic)
            with open(os.path.join(ipadic, "Noun.csv"), "w", encoding="euc-jp") as f:
                f.write("船舶,1285,1285,5000,名詞,一般,*,*,*,*,船舶,センパク,センパク\n"
                        "岩,1285,1285,5000,名詞,一般,*,*,*,*,岩,イワ,イワ\n")
            edict = os.path.join(tmp, "edict")
            with open(edict, "w", encoding="euc-jp") as f:
                f.write("関数;函数(P) [かんすう] /(n) function/\n")
            unidic = os.path.join(tmp, "unidic-words.tsv")
            with open(unidic, "w", encoding="utf-8") as f:
                f.write("# surface\treading\n預金口座\tヨキンコウザ\t普通名詞\t5000\n")
            words = os.path.join(tmp, "words.txt")
            with open(words, "w", encoding="utf-8") as f:
                # 岩 is one character and 浅迫 no source spells; edict's kana reading is a spelling too.
                f.write("船舶\n岩\n函数\n関数\n預金口座\n浅迫\nかんすう\nfunction\n")
            out = os.path.join(tmp, "web-spellings.tsv")
            subprocess.run([sys.executable, os.path.join(HERE, "web_spellings.py"), words, ipadic, edict, unidic, out],
                           check=True, capture_output=True)
            with open(out, encoding="utf-8") as f:
                rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
            self.assertEqual(rows, sorted(["船舶", "函数", "関数", "預金口座", "かんすう"]))


if __name__ == "__main__":
    unittest.main()
