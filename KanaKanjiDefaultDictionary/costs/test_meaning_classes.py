#!/usr/bin/env python3
"""Checks of meaning_classes.py's clause cut and head counting on MeCab-like analyses (no MeCab).

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import collections
import os
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import meaning_classes  # noqa: E402


def rows(text):
    """Analysis rows from "surface lid rid base" words separated by spaces and "|"."""
    return [tuple(w.split("/")) for w in text.split()]


class ClauseCutTest(unittest.TestCase):
    def test_clause_boundaries_follow_the_converter(self):
        # (right id of the word before, left id of the word, new clause?)
        cases = [
            (1285, 1285, True),    # noun after noun
            (148, 1285, True),     # noun after a particle
            (148, 832, True),      # verb after a particle
            (1285, 261, False),    # particle after a noun
            (832, 501, False),     # auxiliary after a verb
            (1285, 1301, False),   # noun suffix after a noun
            (560, 1285, False),    # nothing starts after a prefix
            (1285, 560, True),     # a prefix opens a clause
            (0, 1285, False),      # the sentence start is no clause of its own
            (1285, 1316, False),
        ]
        for previous, lid, want in cases:
            with self.subTest(previous=previous, lid=lid):
                self.assertEqual(meaning_classes.starts_clause(previous, lid), want)

    def test_heads_are_the_last_word_that_weighs_in_by_base_form(self):
        cases = [
            # 明日は|雨が|降りそうです: そう (a noun suffix) outranks the verb before it.
            ("明日/1314/1314/明日 は/261/261/は 雨/1285/1285/雨 が/148/148/が 降り/625/625/降りる そう/1301/1301/そう です/460/460/です",
             ["明日", "雨", "そう"]),
            # 新しい|パソコンを|買いました: the verb by its base form.
            ("新しい/43/43/新しい パソコン/1285/1285/パソコン を/156/156/を 買い/832/832/買う まし/501/501/ます た/435/435/た",
             ["新しい", "パソコン", "買う"]),
            # A dependent verb weighs in (飲んでいる: いる); a word MeCab does not know keeps its surface.
            ("ズンドコ/1285/1285/* を/156/156/を 飲ん/766/766/飲む で/303/303/で いる/996/996/いる",
             ["ズンドコ", "いる"]),
            # A clause of particles and symbols only has no head.
            ("、/10/10/、 と/164/164/と", [None]),
            # A symbol of the content kind (記号,一般) does weigh in.
            ("★/5/5/★ と/164/164/と", ["★"]),
            ("", []),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(meaning_classes.clause_heads(rows(text)), want)

    def test_pairs_are_neighbouring_heads(self):
        pairs = collections.Counter()
        sentences = [rows("雨/1285/1285/雨 が/148/148/が 降っ/631/631/降る た/435/435/た"),
                     rows("雨/1285/1285/雨 が/148/148/が 降る/630/630/降る"),
                     rows("と/150/150/と 雨/1285/1285/雨")]
        meaning_classes.count_pairs(sentences, pairs, 2)
        # The particle-only clause before 雨 counts as a clause without a head.
        self.assertEqual(pairs, {("雨", "降る"): 4, (None, "雨"): 2})

    def test_main_skips_held_out_lines_and_weighs_the_general_text(self):
        analyses = {
            "雨が降る": rows("雨/1285/1285/雨 が/148/148/が 降る/630/630/降る"),
            "手を振る": rows("手/1285/1285/手 を/156/156/を 振る/630/630/振る"),
            "旗を振る": rows("旗/1285/1285/旗 を/156/156/を 振る/630/630/振る"),
        }
        sides = {"雨が降る": "train", "手を振る": "dev", "旗を振る": "train"}

        def analyse(lines):
            return [analyses[l] for l in lines]

        with tempfile.TemporaryDirectory() as tmp:
            text, general, out = (os.path.join(tmp, n) for n in ("text.txt", "general.txt", "pairs.tsv"))
            with open(text, "w", encoding="utf-8") as f:
                f.write("雨が降る\n手を振る\n")
            with open(general, "w", encoding="utf-8") as f:
                f.write("旗を振る\n雨が降る\n")  # the line the main text has is not counted twice
            argv = ["meaning_classes.py", "--general", general, "--general-weight", "0.5", text, out]
            with mock.patch.object(meaning_classes, "analyse", analyse), \
                    mock.patch.object(meaning_classes, "side", lambda l: sides[l]), mock.patch.object(sys, "argv", argv):
                meaning_classes.main()
            with open(out, encoding="utf-8") as f:
                got = [l.rstrip("\n").split("\t") for l in f]
        # Main text counts times 2 under a weight of 0.5; 手を振る is a development line.
        self.assertEqual(got, [["雨", "降る", "2"], ["旗", "振る", "1"]])

    def test_a_repeated_sentence_counts_up_to_the_limit(self):
        fixed = " 成犬/1285/1285/成犬 より/150/150/より 安全/1287/1287/安全 に/163/163/に 飼い/832/832/飼う ます/501/501/ます 。/7/7/。"
        analyses = {
            "チワワの子犬です。成犬より安全に飼います。": rows("チワワ/1285/1285/チワワ の/158/158/の 子犬/1285/1285/子犬 です/460/460/です 。/7/7/。" + fixed),
            "ビーグルの子犬です。成犬より安全に飼います。": rows("ビーグル/1285/1285/ビーグル の/158/158/の 子犬/1285/1285/子犬 です/460/460/です 。/7/7/。" + fixed),
        }

        def run(limit):
            with tempfile.TemporaryDirectory() as tmp:
                text, out = os.path.join(tmp, "text.txt"), os.path.join(tmp, "pairs.tsv")
                with open(text, "w", encoding="utf-8") as f:
                    f.write("".join(line + "\n" for line in analyses))
                argv = ["meaning_classes.py", "--repeats", str(limit), text, out]
                with mock.patch.object(meaning_classes, "analyse", lambda lines: [analyses[l] for l in lines]), \
                        mock.patch.object(meaning_classes, "side", lambda l: "train"), mock.patch.object(sys, "argv", argv):
                    meaning_classes.main()
                with open(out, encoding="utf-8") as f:
                    return {(a, b): int(n) for a, b, n in (l.rstrip("\n").split("\t") for l in f)}

        self.assertEqual(run(0)[("成犬", "安全")], 2)
        once = run(1)
        self.assertEqual(once[("成犬", "安全")], 1)
        # What each line has of its own still counts in full.
        self.assertEqual(once[("チワワ", "子犬")], 1)
        self.assertEqual(once[("ビーグル", "子犬")], 1)


if __name__ == "__main__":
    unittest.main()
