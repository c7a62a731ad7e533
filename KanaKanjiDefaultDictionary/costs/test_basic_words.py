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

    def test_web_forms_add_their_lemmas(self):
        # A tiny ipadic folder (EUC-JP CSV) and web list; each case names what its form adds.
        verbs = [
            "引き取っ,0,0,0,動詞,自立,*,*,五段・ラ行,連用タ接続,引き取る,ヒキトッ,ヒキトッ",  # added by its lemma
            "引き取る,0,0,0,動詞,自立,*,*,五段・ラ行,基本形,引き取る,ヒキトル,ヒキトル",     # not in the web list
            "行っ,0,0,0,動詞,自立,*,*,五段・カ行促音便,連用タ接続,行く,イッ,イッ",          # two lemmas: none
            "行っ,0,0,0,動詞,自立,*,*,五段・ワ行促音便,連用タ接続,行う,オコナッ,オコナッ",
            "開い,0,0,0,動詞,自立,*,*,五段・カ行イ音便,連用タ接続,開く,ヒライ,ヒライ",      # two readings: none
            "開い,0,0,0,動詞,自立,*,*,五段・カ行イ音便,連用タ接続,開く,アイ,アイ",
            "降ろし,0,0,0,動詞,自立,*,*,五段・サ行,連用形,降ろす,オロシ,オロシ",            # the same lemma twice
            "降ろし,0,0,0,動詞,非自立,*,*,五段・サ行,連用形,降ろす,オロシ,オロシ",
            "来い,0,0,0,動詞,自立,*,*,カ変・来ル,命令ｉ,来る,コイ,コイ",                    # カ変: reads otherwise
            "出来,0,0,0,動詞,自立,*,*,一段,連用形,出来る,デキ,デキ",                        # a bare stem: unknown
            "書く,0,0,0,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",              # JUMAN's already
            "書きとめ,0,0,0,動詞,自立,*,*,一段,連用形,書きとめる,カキトメ,カキトメ",        # JUMAN spells it 書き留める
        ]
        adjectives = ["荒々しく,0,0,0,形容詞,自立,*,*,形容詞・イ段,連用テ接続,荒々しい,アラアラシク,アラアラシク"]
        nouns = ["降ろし,0,0,0,名詞,一般,*,*,*,*,降ろし,オロシ,オロシ"]  # a noun gives no lemma
        web = ["引き取っ", "行っ", "開い", "降ろし", "来い", "出来", "書く", "書きとめ", "荒々しく"]
        with tempfile.TemporaryDirectory() as tmp:
            ipadic = os.path.join(tmp, "ipadic")
            os.mkdir(ipadic)
            for name, rows in (("Verb.csv", verbs), ("Adj.csv", adjectives), ("Noun.csv", nouns)):
                with open(os.path.join(ipadic, name), "w", encoding="euc-jp") as f:
                    f.write("\n".join(rows) + "\n")
            dat = os.path.join(tmp, "jumandic.dat")
            with open(dat, "wb") as f:
                f.write(record("書", 0x22, "か", "代表表記:書く/かく") + b"\0" +
                        record("書き留", 0x22, "かきとめ", "代表表記:書き留める/かきとめる"))
            spellings = os.path.join(tmp, "web-spellings.tsv")
            with open(spellings, "w", encoding="utf-8") as f:
                f.write("# web spellings\n" + "\n".join(web) + "\n")
            out = os.path.join(tmp, "basic-words.tsv")
            subprocess.run([sys.executable, os.path.join(HERE, "basic_words.py"), dat, out, spellings, ipadic],
                           check=True, capture_output=True)
            with open(out, encoding="utf-8") as f:
                rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
        self.assertEqual(rows, sorted(["書く\tかく", "書き留める\tかきとめる", "引き取る\tひきとる", "降ろす\tおろす",
                                       "荒々しい\tあらあらしい"]))


if __name__ == "__main__":
    unittest.main()
