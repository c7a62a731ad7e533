#!/usr/bin/env python3
"""Checks of unidic_words.py's row filter on a few UniDic lexicon rows written here.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import unidic_words  # noqa: E402


def row(surface, pos, cost=5000, kana=None, lemma=None, goshu="漢", ctype="*", lform=None):
    """A UniDic lex.csv row: surface, ids, cost, four part-of-speech fields, conjugation, lemma
    reading, lemma, spelling, pronunciation, ..., word origin (goshu), ..., kana."""
    pos = (pos.split(",") + ["*"] * 4)[:4]
    kana = kana or ""
    row = [surface, "6812", "546", str(cost), *pos, ctype, "*", lform if lform is not None else kana,
           lemma if lemma is not None else surface, surface, kana, surface, kana, goshu]
    row += ["*"] * (24 - len(row)) + [kana, kana, kana, kana, "0", "C2", "*", "1", "1"]
    return row


class RowFilterTest(unittest.TestCase):
    def test_skip_reasons(self):
        cases = [
            (row("既読", "名詞,普通名詞,一般", kana="キドク"), ""),
            (row("切死に", "名詞,普通名詞,サ変可能", kana="キリジニ"), ""),
            (row("龍之介", "名詞,固有名詞,人名,名", kana="リュウノスケ", lemma="リュウノスケ", goshu="固"), ""),
            (row("宇礼志野", "名詞,固有名詞,人名,姓", kana="ウレシノ", lemma="ウレシノ", goshu="固"), ""),
            (row("朴々", "副詞", kana="ボクボク"), ""),
            # A verb, a conjugating class, a symbol class and a numeral class stay out.
            (row("読む", "動詞,一般", kana="ヨム"), "class"),
            (row("二十", "名詞,数詞", kana="ニジュウ"), "class"),
            (row("＋", "補助記号,一般", kana=""), "class"),
            (row("静か", "形状詞,一般", kana="シズカ", ctype="形状詞"), "conjugated"),
            # A reading that is not the entry's own (備後 read ビンゴノ), or not katakana.
            (row("備後", "名詞,固有名詞,地名,一般", kana="ビンゴノ", lform="ビンゴ", goshu="固"), "reading"),
            (row("既読", "名詞,普通名詞,一般", kana="きどく"), "reading"),
            # Another spelling of a word, and kanji spellings of loanwords.
            (row("何如", "名詞,普通名詞,一般", kana="イカ", lemma="如何"), "variant"),
            (row("洋卓", "名詞,普通名詞,一般", kana="テーブル", lemma="テーブル-table", goshu="外"), "variant"),
            (row("仙迷", "名詞,普通名詞,助数詞可能", kana="センチメートル", lemma="センチメートル", goshu="外"), "variant"),
            # One character, kana only, numerals, Latin letters, kana the reading lacks.
            (row("椀", "名詞,普通名詞,一般", kana="ワン"), "spelling"),
            (row("ぽかぽか", "副詞", kana="ポカポカ", goshu="和"), "spelling"),
            (row("テスト", "名詞,普通名詞,サ変可能", kana="テスト", goshu="和"), "spelling"),
            (row("二十一", "名詞,普通名詞,一般", kana="ニジュウイチ"), "spelling"),
            (row("Ｘ線", "名詞,普通名詞,一般", kana="エックスセン"), "spelling"),
            # An honorific お or ご opens a common noun or a pronoun, not a given name.
            (row("お茶", "名詞,普通名詞,一般", kana="オチャ"), ""),
            (row("お主", "代名詞", kana="オヌシ", goshu="和"), ""),
            (row("ご大層", "名詞,普通名詞,形状詞可能", kana="ゴタイソウ"), ""),
            (row("お市", "名詞,固有名詞,人名,名", kana="オイチ", lemma="オイチ", goshu="固"), "spelling"),
            (row("おに", "名詞,普通名詞,一般", kana="オニ", goshu="和"), "spelling"),
            (row("お々", "名詞,普通名詞,一般", kana="オオ", goshu="和"), "spelling"),
            (row("見とり", "名詞,普通名詞,一般", kana="ミドリ"), "spelling"),
            (row("身体のこと", "名詞,普通名詞,一般", kana="シンタイ"), "spelling"),
            (["既読", "1", "1", "1"], "malformed"),
        ]
        for fields, why in cases:
            with self.subTest(surface=fields[0], expected=why):
                self.assertEqual(unidic_words.skip_reason(fields), why)

    def test_known_spellings_and_loanword_readings_drop_and_the_lowest_cost_stays(self):
        rows = [
            row("既読", "名詞,普通名詞,一般", cost=5200, kana="キドク"),
            row("既読", "名詞,普通名詞,一般", cost=5053, kana="キドク"),
            row("英英", "名詞,普通名詞,一般", cost=5275, kana="エイエイ"),
            row("坂本", "名詞,固有名詞,人名,姓", cost=4188, kana="サカモト", lemma="サカモト", goshu="固"),
            row("坂本", "名詞,固有名詞,地名,一般", cost=6811, kana="サカモト", lemma="サカモト", goshu="固"),
            row("印矩", "名詞,普通名詞,一般", cost=4914, kana="インク"),
        ]
        best, skipped = unidic_words.unidic_words(rows, {("英英", "エイエイ"), ("インク", "インク")})
        self.assertEqual(best, {("既読", "キドク", "普通名詞"): 5053, ("坂本", "サカモト", "姓"): 4188,
                                ("坂本", "サカモト", "地名"): 6811})
        self.assertEqual(skipped, {"known": 1, "loanword": 1})


    def test_a_kept_word_keeps_the_kana_spellings_rated_as_common(self):
        rows = [
            row("お主", "代名詞", cost=3416, kana="オヌシ", goshu="和"),
            row("おぬし", "代名詞", cost=3371, kana="オヌシ", lemma="お主", goshu="和"),
            row("雅か", "形状詞,一般", cost=4953, kana="ミヤビカ", goshu="和"),
            row("みやびか", "形状詞,一般", cost=5100, kana="ミヤビカ", lemma="雅か", goshu="和"),  # rarer
            row("既読", "名詞,普通名詞,一般", cost=5053, kana="キドク"),
            row("きどく", "名詞,普通名詞,一般", cost=5000, kana="キドク", lemma="既読"),  # known already
            row("きどく", "副詞", cost=5000, kana="キドク", lemma="既読"),  # not the kept word's class
            row("鬼", "名詞,普通名詞,一般", cost=3000, kana="オニ", goshu="和"),
            row("おに", "名詞,普通名詞,一般", cost=3000, kana="オニ", lemma="鬼", goshu="和"),  # 鬼 is not kept
        ]
        known = {("きどく", "キドク")}
        best, _ = unidic_words.unidic_words(rows, known)
        self.assertEqual(unidic_words.kana_spellings(rows, best, known), {("おぬし", "オヌシ", "代名詞"): 3371})


class EdictSpellingsTest(unittest.TestCase):
    def test_lines_the_build_skips_as_obscure_are_not_known(self):
        lines = [
            "お主 [おぬし] /(pn) (arch) you (when referring to one's equals or inferiors)/",
            "既読 [きどく] /(adj-no,n) already read/",
            "御座 [ござ] /(n) (obs) seat/",
            "和蘭 [おらんだ] /(n) {ling} (rare) Holland/",
            "ナフサ /(n) naphtha/",
            "亜 [あ] /(n,pref) sub-/(arch) Asia/",
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "edict")
            with open(path, "w", encoding="euc-jp") as f:
                f.write("\n".join(lines) + "\n")
            self.assertEqual(unidic_words.edict_spellings(path), {("既読", "キドク"), ("ナフサ", "ナフサ"), ("亜", "ア")})


if __name__ == "__main__":
    unittest.main()
