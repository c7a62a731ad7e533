#!/usr/bin/env python3
"""Checks of error_classes.py's classes on hand-made paths (no MeCab or converter needed)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import error_classes  # noqa: E402


def path(*words):
    """Words as "surface/reading/part of speech"."""
    return [dict(zip(("surface", "reading", "pos"), w.split("/"))) for w in words]


# Corpus counts, UniDic's costs (reading in katakana), the common kanji and ipadic's classes.
JUDGE = error_classes.Judge(
    counts={"先頭": 5000, "戦闘": 40, "関数": 900, "巻数": 30},
    general={("戦闘", "セントウ"): 3000, ("先頭", "セントウ"): 5200, ("関数", "カンスウ"): 4000,
             ("巻数", "カンスウ"): 7000, ("足", "アシ"): 2500, ("脚", "アシ"): 4000},
    common_kanji=set("以降使用場合足石関数巻先頭戦闘脚川異手"),
    pos_of_id={10: "助詞,格助詞,一般", 20: "名詞,一般", 30: "接頭詞,名詞接続"})


class ClassifyTest(unittest.TestCase):
    def test_each_class(self):
        cases = [
            # (expected words, chosen words, class)
            (path("事/こと/名詞,非自立"), path("こと/こと/名詞,非自立"), "variant"),
            (path("旅立っ/たびだっ/動詞,自立"), path("旅だっ/たびだっ/動詞,自立"), "variant"),
            (path("のみ/のみ/助詞,副助詞"), path("の/の/助詞,連体化", "未/み/接頭詞,名詞接続"), "function word"),
            (path("て/て/助詞,接続助詞", "は/は/助詞,係助詞"), path("手/て/名詞,一般", "は/は/助詞,係助詞"), "function word"),
            (path("異なっ/ことなっ/動詞,自立"), path("こと/こと/名詞,非自立", "なっ/なっ/動詞,自立"), "split"),
            (path("川/かわ/名詞,一般"), path("皮/かわ/名詞,一般"), "obscure"),
            (path("戦闘/せんとう/名詞,サ変接続"), path("先頭/せんとう/名詞,一般"), "domain word"),
            (path("関数/かんすう/名詞,一般"), path("巻数/かんすう/名詞,一般"), "rare homophone"),
            (path("脚/あし/名詞,一般"), path("足/あし/名詞,一般"), "other"),
        ]
        for gold, chosen, kind in cases:
            with self.subTest(gold=gold[0]["surface"], chosen=chosen[0]["surface"]):
                (g, c, start), = error_classes.regions(gold, chosen)
                self.assertEqual(JUDGE.classify(g, c, start), kind)

    def test_regions_are_the_stretches_between_shared_boundaries(self):
        gold = path("以降/いこう/名詞,副詞可能", "で/で/助詞,格助詞", "のみ/のみ/助詞,副助詞", "使用/しよう/名詞,サ変接続")
        chosen = path("以降/いこう/名詞,副詞可能", "で/で/助詞,格助詞", "の/の/助詞,連体化", "未/み/接頭詞,名詞接続",
                      "使用/しよう/名詞,サ変接続")
        (g, c, start), = error_classes.regions(gold, chosen)
        self.assertEqual(([w["surface"] for w in g], [w["surface"] for w in c], start), (["のみ"], ["の", "未"], 4))
        # Cut otherwise but written alike: no stretch differs.
        self.assertEqual(error_classes.regions(path("場合/ばあい/名詞,副詞可能"),
                                               path("場/ば/名詞,一般", "合/あい/名詞,一般")), [])


class CountTest(unittest.TestCase):
    def test_a_phrase_counts_once_per_class_and_variants_are_not_visible(self):
        rows = [("いし", "石"), ("こと", "事"), ("あしはいし", "足は石"), ("かわ", "川|河")]
        outputs = [("石", [("石", "イシ", 20, 20)]),
                   ("こと", [("こと", "コト", 20, 20)]),
                   ("足廃止", [("足", "アシ", 20, 20), ("廃止", "ハイシ", 20, 20)]),
                   ("河", [("河", "カワ", 20, 20)])]
        gold = [path("石/いし/名詞,一般"), path("事/こと/名詞,非自立"),
                path("足/あし/名詞,一般", "は/は/助詞,係助詞", "石/いし/名詞,一般"), path("川/かわ/名詞,一般")]
        table = error_classes.count_classes(rows, outputs, gold, JUDGE)
        self.assertEqual(dict(table), {"wrong": 2, "variant": 1, "function word": 1, "reader-visible": 1})

    def test_a_phrase_without_a_usable_analysis_is_other(self):
        rows = [("ばうんすきー", "バウンスキー")]
        outputs = [("バウンス機ー", [("バウンス", "バウンス", 20, 20), ("機ー", "キー", 20, 20)])]
        table = error_classes.count_classes(rows, outputs, [None], JUDGE)
        self.assertEqual(dict(table), {"wrong": 1, "other": 1, "reader-visible": 1})


if __name__ == "__main__":
    unittest.main()
