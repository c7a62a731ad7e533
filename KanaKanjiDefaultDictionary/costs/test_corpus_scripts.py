#!/usr/bin/env python3
"""Checks of the corpus scripts that need no download and no MeCab: what extract_text.py takes out
of help pages, locale data and catalogues, how count_words.py joins the general text's counts,
how counter_digits.py tells digit counts from kanji ones, and how contracted_phrases.py drops the い
of ている.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import argparse
import collections
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import count_words  # noqa: E402
import contracted_phrases  # noqa: E402
import counter_digits  # noqa: E402


def write_mo(path, messages):
    """A gettext catalogue of `messages` (msgid to msgstr), as msgfmt writes it."""
    entries = sorted({"": "Content-Type: text/plain; charset=UTF-8\n", **messages}.items())
    ids = b""
    strs = b""
    id_table, str_table = [], []
    for key, value in entries:
        k, v = key.encode("utf-8"), value.encode("utf-8")
        id_table.append((len(k), len(ids)))
        ids += k + b"\0"
        str_table.append((len(v), len(strs)))
        strs += v + b"\0"
    n = len(entries)
    ids_start = 7 * 4 + 16 * n
    strs_start = ids_start + len(ids)
    out = struct.pack("<7I", 0x950412DE, 0, n, 7 * 4, 7 * 4 + 8 * n, 0, 0)
    out += b"".join(struct.pack("<2I", length, ids_start + offset) for length, offset in id_table)
    out += b"".join(struct.pack("<2I", length, strs_start + offset) for length, offset in str_table)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out + ids + strs)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


PAGE = """<?xml version="1.0" encoding="utf-8"?>
<page xmlns="http://projectmallard.org/1.0/" id="clock-set" xml:lang="{lang}">
  <info><credit><name>翻訳者の名前</name></credit><desc>時刻を変える方法</desc></info>
  <title>{title}</title>
  <p><gui>設定</gui>を開いて時計を合わせます。</p>
  <screen>日付を表示する命令</screen>
  <steps><item><p>昨日の予定を見る</p></item></steps>
</page>
"""

ANNOTATIONS = """<?xml version="1.0" encoding="UTF-8" ?>
<ldml><identity><language type="ja"/></identity><annotations>
<annotation cp="🐶">犬 | 動物 | ペット</annotation>
<annotation cp="🐶" type="tts">犬の顔</annotation>
</annotations></ldml>
"""

ONLY = r"(^|/)(locale/ja/LC_MESSAGES/[^/]+\.mo|help/ja/.+\.page|cldr/common/(annotations|main)/ja\.xml)$"


class ExtractText(unittest.TestCase):
    def extract(self, files, *options):
        with tempfile.TemporaryDirectory() as root:
            for name, content in files.items():
                if isinstance(content, dict):
                    write_mo(os.path.join(root, "tree", name), content)
                else:
                    write(os.path.join(root, "tree", name), content)
            out = os.path.join(root, "text.txt")
            subprocess.run([sys.executable, os.path.join(HERE, "extract_text.py"), *options,
                            os.path.join(root, "tree"), out], check=True)
            with open(out, encoding="utf-8") as f:
                return f.read().split("\n")[:-1]

    def test_help_page_gives_its_prose_a_line_per_block_and_leaves_metadata_and_listings_out(self):
        lines = self.extract({"usr/share/help/ja/gnome-help/clock-set.page": PAGE.format(lang="ja", title="時刻を設定する")})
        self.assertEqual(lines, ["時刻を設定する", "設定を開いて時計を合わせます。", "昨日の予定を見る"])

    def test_only_keeps_the_japanese_files_of_a_many_language_package(self):
        files = {
            "usr/share/help/ja/gnome-help/clock-set.page": PAGE.format(lang="ja", title="時刻を設定する"),
            # Chinese passes the test for kanji, so only the path can keep it out.
            "usr/share/help/zh_CN/gnome-help/clock-set.page": PAGE.format(lang="zh_CN", title="设置时间"),
            "usr/share/locale/zh_CN/LC_MESSAGES/game.mo": {"Dog": "狗"},
            "usr/share/locale/ja/LC_MESSAGES/game.mo": {"Dog": "犬が吠える"},
            "usr/share/unicode/cldr/common/annotations/zh.xml": ANNOTATIONS.replace("犬", "狗"),
        }
        lines = self.extract(files, "--only", ONLY)
        self.assertIn("犬が吠える", lines)
        self.assertIn("時刻を設定する", lines)
        self.assertFalse([l for l in lines if "狗" in l or "设置" in l], lines)

    def test_annotation_keywords_become_one_word_a_line(self):
        lines = self.extract({"usr/share/unicode/cldr/common/annotations/ja.xml": ANNOTATIONS}, "--only", ONLY)
        self.assertEqual(lines, ["犬", "動物", "ペット", "犬の顔"])

    def test_markup_strips_tags_inside_messages_only_when_asked(self):
        files = {"usr/share/locale/ja/LC_MESSAGES/game.mo": {"hello": "<color_red>危険</color>な<npcname>です。"}}
        self.assertEqual(self.extract(files, "--markup"), ["危険 な です。"])
        self.assertEqual(self.extract(files), ["<color_red>危険</color>な<npcname>です。"])

    def test_a_broken_page_is_skipped_not_fatal(self):
        files = {"usr/share/help/ja/a.page": "<page><p>壊れた", "usr/share/help/ja/b.page": "<page><p>読める文</p></page>"}
        self.assertEqual(self.extract(files), ["読める文"])


    def test_uncompiled_catalogues_give_the_translators_text_only(self):
        catalogue = "\n".join([
            'msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', "",
            "#: items.txt:5", 'msgid "Ancient Relic"', 'msgstr "古代の遺物"', "",
            "#, fuzzy", 'msgid "Guess"', 'msgstr "推測の訳"', "",
            'msgid "Two lines"', 'msgstr ""', '"剣を\\"抜く\\"\\n"', '"盾を構える"',
            'msgid "One coin"', 'msgid_plural "%d coins"', 'msgstr[0] "金貨"', "",
            'msgid "Untranslated"', 'msgstr ""', ""])
        lines = self.extract({"mods/core/languages/data.ja.po": catalogue})
        self.assertEqual(lines, ["古代の遺物", '剣を"抜く"', "盾を構える", "金貨"])

    def test_generate_takes_a_games_level_catalogues_but_not_its_own(self):
        # SuperTux's levels are CC BY-SA 3.0, the game's own catalogue GPL-3+: only the path tells them apart.
        with open(os.path.join(HERE, "generate"), encoding="utf-8") as f:
            generate_only = re.search(r"^japanese_files='([^']+)'$", f.read(), re.M).group(1)
        files = {
            "usr/share/games/supertux2/levels/world1/ja.po": 'msgid "Welcome"\nmsgstr "氷の島へようこそ"\n',
            "usr/share/games/supertux2/locale/ja.po": 'msgid "Options"\nmsgstr "設定を変える"\n',
            "usr/share/games/supertux2/levels/world1/zh_CN.po": 'msgid "Welcome"\nmsgstr "欢迎来到冰岛"\n',
            "usr/share/games/flare/mods/empyrean_campaign/languages/data.ja.po": 'msgid "Relic"\nmsgstr "古代の遺物"\n',
        }
        self.assertEqual(self.extract(files, "--markup", "--only", generate_only), ["古代の遺物", "氷の島へようこそ"])

    def test_minetest_translations_unescape_and_drop_the_filled_in_values(self):
        tr = "# textdomain: boats\nBoat=ボート\nSpeed@=@1=速さ@=@1です@n次の行\nno translation line\n"
        self.assertEqual(self.extract({"mods/boats/locale/boats.ja.tr": tr}), ["ボート", "速さ=です", "次の行"])


class Merge(unittest.TestCase):
    CAT = ("猫", "ネコ", 1285, 1285)
    DOG = ("犬", "イヌ", 1285, 1285)

    def test_weights(self):
        # (main counts, general counts, weight, expected rows, expected scale of the main counts)
        cases = [
            ({self.CAT: 3}, {}, 1.0, {self.CAT: 3}, 1.0),
            ({self.CAT: 3}, {self.CAT: 2, self.DOG: 5}, 1.0, {self.CAT: 5, self.DOG: 5}, 1.0),
            ({self.CAT: 3}, {self.DOG: 5}, 4.0, {self.CAT: 3, self.DOG: 20}, 1.0),
            # Below one the main text is scaled up, so a word seen once in general text is a twentieth.
            ({self.CAT: 3}, {self.CAT: 1, self.DOG: 1}, 0.05, {self.CAT: 61, self.DOG: 1}, 20.0),
            # A weighted share never rounds a seen word away.
            ({self.CAT: 1}, {self.DOG: 1}, 0.3, {self.CAT: 3, self.DOG: 1}, 1 / 0.3),
        ]
        for main, general, weight, expected, scale in cases:
            with self.subTest(main=main, general=general, weight=weight):
                counts, got_scale = count_words.merge(collections.Counter(main), collections.Counter(general), weight)
                self.assertEqual(dict(counts), expected)
                self.assertAlmostEqual(got_scale, scale)

    def test_compounds_need_two_sightings_in_all_the_text_and_no_whole_word(self):
        compound = ("描画", "ビョウガ", 1285, 1285, "compound")
        known = ("日時", "ニチジ", 1285, 1285, "compound")
        cases = [
            # Once in the main text and once in the general text: seen twice, kept, at its weighted count.
            ({compound: 1}, {compound: 1}, 0.05, {compound[:4]: 21}),
            # Once only, however heavily its text is weighted: dropped.
            ({}, {compound: 1}, 8.0, {}),
            # MeCab also produced the whole word: ipadic has it, so the compound row is dropped.
            ({known: 5, ("日時", "ニチジ", 1285, 1285): 2}, {}, 1.0, {("日時", "ニチジ", 1285, 1285): 2}),
        ]
        for main, general, weight, expected in cases:
            with self.subTest(main=main, general=general):
                counts, _ = count_words.merge(collections.Counter(main), collections.Counter(general), weight)
                self.assertEqual(dict(counts), expected)

    def test_weight_must_be_positive(self):
        for weight in (0.0, -1.0, float("nan")):
            with self.subTest(weight=weight), self.assertRaises(ValueError):
                count_words.merge(collections.Counter({self.CAT: 1}), collections.Counter(), weight)


class DevelopmentSets(unittest.TestCase):
    """The games' development halves counted beside the general text, their measured phrases never."""
    ORB = ("宝珠", "ホウジュ", 1285, 1285)

    def test_measured_rows_stay_uncounted(self):
        with tempfile.TemporaryDirectory() as folder:
            whole, measured = os.path.join(folder, "whole.tsv"), os.path.join(folder, "measured.tsv")
            write(whole, "# comment\nほうじゅをもつ\t宝珠を持つ\nせんとうをおこなう\t戦闘を行う\n"
                         "かわにそって\t川に沿って\nかわにそう\t皮に添う\nひとつだけ\n")
            # One measured row shares the reading, another only the text, a four-column one its text.
            write(measured, "せんとうをおこなう\t戦闘を行った\nかわにそいます\t川に沿って\n"
                            "label\tよみ\t皮に添う\tConversion Expected\n")
            self.assertEqual(count_words.development_lines([whole], [measured, os.path.join(folder, "none.tsv")]),
                             ["宝珠を持つ"])
            self.assertEqual(count_words.development_lines([whole], []),
                             ["宝珠を持つ", "戦闘を行う", "川に沿って", "皮に添う"])

    def test_a_further_text_weighs_as_its_own_weight(self):
        compound = ("宝珠剣", "ホウジュケン", 1285, 1285, "compound")
        main = collections.Counter({Merge.CAT: 3})
        general = collections.Counter({Merge.CAT: 1})
        # At the general text's weight 0.05, a further text's occurrence at 0.5 counts ten general ones;
        # a compound it shows once is still seen once, however heavily it weighs.
        counts, scale = count_words.merge(main, general, 0.05, [(collections.Counter({self.ORB: 2, compound: 1}), 0.5)])
        self.assertEqual(dict(counts), {Merge.CAT: 61, self.ORB: 20})
        self.assertAlmostEqual(scale, 20.0)
        counts, _ = count_words.merge(main, general, 0.05, [(collections.Counter({compound: 1}), 0.5)] * 2)
        self.assertEqual(counts[compound[:4]], 20)
        with self.assertRaises(ValueError):
            count_words.merge(main, general, 0.05, [(collections.Counter(), 0.0)])
        # The transitions fold the further text into the general one at the ratio of the weights.
        self.assertEqual(dict(count_words.folded(collections.Counter({(156, 830): 1}),
                                                 collections.Counter({(156, 830): 2}), 10.0)), {(156, 830): 21.0})
        for ratio in (0.0, -1.0, float("nan")):
            with self.subTest(ratio=ratio), self.assertRaises(ValueError):
                count_words.folded(general, collections.Counter(), ratio)

    # Made-up lexemes: one id per word, whatever its spelling.
    LEXEMES = {"既に": ("1",), "すでに": ("1",), "ひとつ": ("2", "3"), "一つ": ("2", "3"), "ほとんど": ("4",),
               "殆ど": ("4",), "事": ("5",), "こと": ("5",), "戦闘": ("6",), "先頭": ("7",), "宝珠": ("8",)}

    def test_a_spelling_the_counted_texts_write_otherwise_stays_uncounted(self):
        counted = collections.Counter({("すでに", "スデニ", 1281, 1281): 40, ("ひとつ", "ヒトツ", 1314, 1314): 3,
                                       ("一つ", "ヒトツ", 1285, 1285): 5, ("ほとんど", "ホトンド", 1281, 1281): 9,
                                       ("先頭", "セントウ", 1285, 1285): 90, ("事", "コト", 1285, 1285): 2})
        # (word of the development sets, whether it still counts)
        cases = [
            (("既に", "スデニ", 1281, 1281), False),       # the counted texts write it in kana
            (("殆ど", "ホトンド", 1314, 1314), False),     # whatever ids either spelling has
            (("ひとつ", "ヒトツ", 1314, 1314), False),     # its kanji spelling is counted more often
            (("一つ", "ヒトツ", 1285, 1285), True),        # the more often counted spelling itself
            (("戦闘", "セントウ", 1283, 1283), True),      # a homophone is another word, not another spelling
            (("宝珠", "ホウジュ", 1285, 1285), True),      # a word the counted texts lack
            (("こと", "コト", 1285, 1285), False),         # counted in kanji, not itself
            (("ほうじゅ", "ホウジュ", 1285, 1285), True),  # a spelling UniDic knows not
            (("宝珠剣", "ホウジュケン", 1285, 1285, "compound"), True),
        ]
        extra = collections.Counter({key: 4 for key, _ in cases})
        kept = count_words.without_other_spellings(extra, counted,
                                                   lambda surfaces: {s: self.LEXEMES.get(s) for s in surfaces})
        for key, counts in cases:
            with self.subTest(key=key):
                self.assertEqual(key in kept, counts)

    @unittest.skipUnless(os.path.isdir(count_words.UNIDIC), "needs unidic-mecab")
    def test_unidic_reads_the_spellings_of_one_word_alike(self):
        lexemes = count_words.unidic_lexemes(["既に", "すでに", "一つ", "ひとつ", "戦闘", "先頭", "ゾムニャ"])
        self.assertEqual(lexemes["既に"], lexemes["すでに"])
        self.assertEqual(lexemes["一つ"], lexemes["ひとつ"])
        self.assertEqual(len(lexemes["一つ"]), 2)
        self.assertNotEqual(lexemes["戦闘"], lexemes["先頭"])
        self.assertIsNone(lexemes["ゾムニャ"])

    def test_the_script_counts_the_sets_beside_the_general_text(self):
        """Through main() and MeCab-like rows: the development phrase counts at its weight, the measured one not."""
        def fake_analyse(lines, node_format=None):
            return iter([[[w, "1285", "1285", "ア"] for w in line.split("を")] for line in lines])
        with tempfile.TemporaryDirectory() as folder:
            paths = {name: os.path.join(folder, name) for name in ("text", "general", "set", "measured", "out")}
            write(paths["text"], "猫を犬\n")
            write(paths["general"], "猫を猫\n")
            write(paths["set"], "ほうじゅをけん\t宝珠を剣\nせいれいをけん\t精霊を剣\n")
            write(paths["measured"], "せいれいをけん\t精霊を剣\n")
            argv = ["count_words.py", "--general", paths["general"], "--general-weight", "0.1", "--development-set",
                    paths["set"], "--development-weight", "0.5", "--measured", paths["measured"], paths["text"],
                    paths["out"], os.path.join(folder, "h.tsv"), os.path.join(folder, "d.tsv")]
            with mock.patch.object(count_words, "analyse", side_effect=fake_analyse), \
                    mock.patch.object(count_words, "side", return_value="train"), mock.patch.object(sys, "argv", argv):
                count_words.main()
            with open(paths["out"], encoding="utf-8") as f:
                rows = {tuple(line.split("\t")[:1]): int(line.rstrip("\n").split("\t")[4]) for line in f
                        if not line.startswith("#")}
            self.assertEqual(rows, {("猫",): 12, ("犬",): 10, ("宝珠",): 5, ("剣",): 5})
            argv[argv.index("--general"):argv.index("--general") + 4] = []
            with mock.patch.object(sys, "argv", argv), self.assertRaises(SystemExit):
                count_words.main()


class MoreText(unittest.TestCase):
    def test_further_text_is_counted_without_touching_the_sets_or_the_lines_they_hold(self):
        """Through main(): a further text's new lines count as the main text's do; a line the main text has
        counts once, one holding a held-out phrase not at all, and the sets stay as drawn without it."""
        def fake_analyse(lines, node_format=None):
            return iter([[[w, "1285", "1285", "ア"] for w in re.split("[を、]", line)] for line in lines])

        def fake_side(line):
            return "heldout" if "控" in line else "train"

        with tempfile.TemporaryDirectory() as folder:
            paths = {name: os.path.join(folder, name) for name in ("text", "more")}
            write(paths["text"], "猫を犬\n控えめな電源設計\n")
            write(paths["more"], "猫を犬\n控えめな電源設計、基板\n鳥を魚\n")
            results = []
            for more in ([], ["--more", paths["more"]]):
                outs = [os.path.join(folder, f"{name}{len(more)}.tsv") for name in ("counts", "h", "d")]
                argv = ["count_words.py", *more, paths["text"], *outs]
                with mock.patch.object(count_words, "analyse", side_effect=fake_analyse), \
                        mock.patch.object(count_words, "side", side_effect=fake_side), \
                        mock.patch.object(sys, "argv", argv):
                    count_words.main()
                with open(outs[0], encoding="utf-8") as f:
                    counts = {line.split("\t")[0]: int(line.rstrip("\n").split("\t")[4]) for line in f
                              if not line.startswith("#")}
                with open(outs[1], encoding="utf-8") as f:
                    results.append((counts, f.read()))
        (before, heldout_before), (after, heldout_after) = results
        self.assertEqual(before, {"猫": 1, "犬": 1})
        self.assertEqual(after, {"猫": 1, "犬": 1, "鳥": 1, "魚": 1})
        self.assertEqual(heldout_after, heldout_before)
        self.assertIn("控えめな電源設計", heldout_before)


class Transitions(unittest.TestCase):
    # MeCab's rows as analyse yields them: surface, left id, right id, reading ("*" for an unknown word).
    SENTENCE = [["何", "1306", "1306", "ナニ"], ["を", "156", "156", "ヲ"], ["言っ", "830", "830", "イッ"],
                ["て", "307", "307", "テ"], ["ゾムニ", "1285", "1285", "*"]]

    def test_neighbours_and_the_sentence_boundaries_are_counted(self):
        cases = [
            (self.SENTENCE, {(0, 1306): 1, (1306, 156): 1, (156, 830): 1, (830, 307): 1, (307, 1285): 1, (1285, 0): 1}),
            # One token: start to it, it to the end; an empty sentence adds nothing.
            ([["はい", "3", "4", "ハイ"]], {(0, 3): 1, (4, 0): 1}),
            ([], {}),
        ]
        for sentence, expected in cases:
            with self.subTest(sentence=sentence):
                transitions = collections.Counter()
                count_words.count_transitions(sentence, transitions)
                self.assertEqual(dict(transitions), expected)

    def test_count_adds_the_transitions_of_every_sentence_beside_the_words(self):
        fake = [self.SENTENCE[:2], self.SENTENCE[:2]]
        counts, transitions = collections.Counter(), collections.Counter()
        with mock.patch.object(count_words, "analyse", return_value=iter(fake)):
            count_words.count(["何を", "何を"], counts, transitions)
        self.assertEqual(dict(transitions), {(0, 1306): 2, (1306, 156): 2, (156, 0): 2})
        self.assertEqual(counts[("を", "ヲ", 156, 156)], 2)
        # Without a table to fill, only the words are counted.
        with mock.patch.object(count_words, "analyse", return_value=iter(fake)):
            count_words.count(["何を"], collections.Counter())

    def test_general_transitions_are_weighted_as_the_words_are(self):
        main = collections.Counter({(156, 830): 3})
        general = collections.Counter({(156, 830): 1, (156, 786): 2})
        joined = count_words.merge_transitions(main, general, 0.05)
        self.assertEqual(dict(joined), {(156, 830): 61, (156, 786): 2})
        with self.assertRaises(ValueError):
            count_words.merge_transitions(main, general, 0.0)

    def test_the_table_lists_the_pairs_in_order(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.tsv")
            count_words.write_transitions(path, collections.Counter({(156, 830): 3, (0, 2): 1}), "")
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        self.assertTrue(lines[0].startswith("#"))
        self.assertEqual(lines[1:], ["0\t2\t1", "156\t830\t3"])


def tokens(text):
    """MeCab-like rows of `text`, one token per space-separated word (ids and reading made up)."""
    return [[w, "1285", "1285", "ア"] for w in text.split()]


class Repeats(unittest.TestCase):
    def test_a_sentence_counts_only_up_to_the_limit(self):
        # (analysed lines, limit, the runs that are counted)
        cases = [
            # The fixed half of a template counts once; what is kept of a line stays one run.
            (["愛らしい チワワ です 。 成犬 より 安全 。", "愛らしい ビーグル です 。 成犬 より 安全 。"], 1,
             ["愛らしい チワワ です 。 成犬 より 安全 。", "愛らしい ビーグル です 。"]),
            # A sentence dropped in the middle cuts its line in two.
            (["成犬 より 安全 。", "子犬 です 。 成犬 より 安全 。 餌 を 与える"], 1,
             ["成犬 より 安全 。", "子犬 です 。", "餌 を 与える"]),
            # Closing brackets and further marks belong to the sentence they close.
            (["「 はい 。 」 と 言う", "「 はい 。 」 と 聞く"], 1, ["「 はい 。 」 と 言う", "と 聞く"]),
            (["本当 ！ ？ 嘘", "本当 ！ ？ 嘘"], 1, ["本当 ！ ？ 嘘"]),
            # A limit of two keeps the second sighting; none keeps everything.
            (["開く 。", "開く 。", "開く 。"], 2, ["開く 。", "開く 。"]),
            (["開く 。", "開く 。"], 0, ["開く 。", "開く 。"]),
            # Without an end mark a line is one sentence.
            (["ファイル を 開く", "ファイル を 開く 。"], 1, ["ファイル を 開く", "ファイル を 開く 。"]),
        ]
        for lines, limit, expected in cases:
            with self.subTest(lines=lines, limit=limit):
                got = count_words.without_repeats([tokens(l) for l in lines], limit)
                self.assertEqual([" ".join(t[0] for t in run) for run in got], expected)

    def test_count_takes_the_limit_for_words_and_transitions(self):
        fake = [tokens("成犬 。 飼い"), tokens("子犬 。 飼い")]
        counts, transitions = collections.Counter(), collections.Counter()
        with mock.patch.object(count_words, "analyse", return_value=iter(fake)):
            count_words.count(["a", "b"], counts, transitions, repeats=1)
        self.assertEqual(counts[("飼い", "ア", 1285, 1285)], 1)
        self.assertEqual(counts[("子犬", "ア", 1285, 1285)], 1)
        # Each line starts and ends once: the dropped sentence was the second line's end.
        self.assertEqual(transitions[(0, 1285)], 2)
        self.assertEqual(transitions[(1285, 0)], 2)

    def test_the_limit_leaves_the_held_out_and_development_sets_as_they_are(self):
        # Lines that all share a repeated sentence, on every side of the split.
        lines = [f"子犬{'亜' * (i % 15 + 1)}{'伊' * (i // 15 + 1)}です。成犬より安全に飼い慣らせます。" for i in range(150)]
        self.assertEqual({count_words.side(l) for l in lines}, {"train", "dev", "heldout"})

        def analyse(lines, node_format=None):
            # One token a sentence end mark or a run of other characters, reading ア each.
            for line in lines:
                yield [[w, "1285", "1285", "ア"] for w in re.findall(r"[。]|[^。]+", line)]

        outputs = {}
        with tempfile.TemporaryDirectory() as folder:
            text = os.path.join(folder, "text.txt")
            write(text, "\n".join(lines) + "\n")
            for limit in ("0", "1"):
                names = [os.path.join(folder, f"{n}-{limit}.tsv") for n in ("counts", "heldout", "dev")]
                argv = ["count_words.py", "--repeats", limit, text, *names]
                with mock.patch.object(count_words, "analyse", analyse), mock.patch.object(sys, "argv", argv):
                    count_words.main()
                outputs[limit] = []
                for name in names:
                    with open(name, encoding="utf-8") as f:
                        outputs[limit].append(f.read())
        fixed = ("成犬より安全に飼い慣らせます", "ア", 1285, 1285)
        counted = {limit: collections.Counter({tuple(r.split("\t")[:2]): int(r.split("\t")[4])
                                               for r in out[0].splitlines()[1:]}) for limit, out in outputs.items()}
        train = sum(1 for l in lines if count_words.side(l) == "train")
        self.assertEqual(counted["0"][fixed[:2]], train)
        self.assertEqual(counted["1"][fixed[:2]], 1)
        self.assertNotEqual(outputs["0"][2], "")
        self.assertEqual(outputs["0"][1:], outputs["1"][1:])


class Spread(unittest.TestCase):
    def test_the_factor_is_how_many_parts_a_word_fills_against_the_most_its_count_could(self):
        # (counts per part, parts in the text, factor)
        cases = [
            ({0: 1}, 10, 1.0),  # seen once: as widely as it can be
            ({0: 1, 3: 1, 7: 1}, 10, 1.0),  # one sighting in each of three parts
            ({0: 4}, 10, 0.25),  # one part repeats it: a quarter of the four parts it could fill
            ({0: 5, 1: 5}, 10, 0.2),
            ({p: 3 for p in range(4)}, 4, 1.0),  # more sightings than parts, spread evenly
            ({0: 9, 1: 1, 2: 1, 3: 1}, 4, None),  # mostly one part: between the two
            ({}, 4, 1.0),
        ]
        for part_counts, parts, expected in cases:
            with self.subTest(part_counts=part_counts):
                got = count_words.spread_factor(collections.Counter(part_counts), parts)
                if expected is None:
                    self.assertTrue(0.25 < got < 1.0, got)
                else:
                    self.assertAlmostEqual(got, expected)

    def test_a_word_one_part_repeats_counts_less_than_a_homophone_spread_as_often(self):
        # 皮 four times in the first part of the text, 川 once in each of four parts (of two lines, a 石 line
        # beside each).
        train = [l for l in (f"{w}{'亜' * (i + 1)}" for i in range(20) for w in "皮川石") if count_words.side(l) == "train"]
        skin, river, filler = ([l for l in train if l[0] == w][:4] for w in "皮川石")
        ordered = skin + [x for pair in zip(river, filler) for x in pair]

        def analyse(lines, node_format=None):
            for line in lines:
                yield [[line[0], "1285", "1285", "カワ"], [line[1:], "1285", "1285", "ア"]]

        with tempfile.TemporaryDirectory() as folder:
            text = os.path.join(folder, "text.txt")
            write(text, "\n".join(ordered) + "\n")
            got = {}
            for spread in (None, "2,0", "2,1", "2,0.5"):
                names = [os.path.join(folder, f"{n}.tsv") for n in ("counts", "heldout", "dev")]
                argv = ["count_words.py", *(["--spread", spread] if spread else []), text, *names]
                with mock.patch.object(count_words, "analyse", analyse), mock.patch.object(sys, "argv", argv):
                    count_words.main()
                with open(names[0], encoding="utf-8") as f:
                    got[spread] = {r.split("\t")[0]: int(r.split("\t")[4]) for r in f.read().splitlines()[1:]}
        self.assertEqual((got[None]["皮"], got[None]["川"]), (4, 4))
        self.assertEqual(got["2,0"], got[None])
        # Four sightings that fill two parts where they could fill four: 4 × (2 / 4), and 4 × (2 / 4) ** ½.
        self.assertEqual((got["2,1"]["皮"], got["2,1"]["川"]), (2, 4))
        self.assertEqual((got["2,0.5"]["皮"], got["2,0.5"]["川"]), (3, 4))

    def test_bad_settings_are_refused(self):
        for value in ("500", "0,1", "500,-1", "a,1", "500,x"):
            with self.subTest(value=value):
                with self.assertRaises(argparse.ArgumentTypeError):
                    count_words.spread_setting(value)
        with tempfile.TemporaryDirectory() as folder:
            argv = ["count_words.py", "--spread", "500,1", "--repeats", "1", *(os.path.join(folder, n) for n in "abcd")]
            with mock.patch.object(sys, "argv", argv), self.assertRaises(SystemExit) as refused:
                count_words.main()
            self.assertIn("--repeats", str(refused.exception))


class BalanceNouns(unittest.TestCase):
    HEAD, BATTLE = ("先頭", "セントウ", 1285, 1285), ("戦闘", "セントウ", 1283, 1283)
    FIGHT = ("戦闘", "セントウ", 600, 600)  # made up: a verb of the reading, which keeps its count
    SKIN, RIVER = ("皮", "カワ", 1285, 1285), ("川", "カワ", 1285, 1285)

    def test_each_text_weighs_as_its_count_of_the_readings_nouns_to_the_power(self):
        main = {self.HEAD: 100, self.FIGHT: 7, self.SKIN: 3, self.RIVER: 1}
        general = {self.BATTLE: 10, self.SKIN: 6, self.RIVER: 2}
        # (power, expected counts); the general text at weight 1, so the merged counts are the sums.
        cases = [
            (1, {self.HEAD: 100, self.BATTLE: 10, self.FIGHT: 7, self.SKIN: 9, self.RIVER: 3}),
            # Both texts alike: each gives half of the reading's 110 to the noun it writes.
            (0, {self.HEAD: 55, self.BATTLE: 55, self.FIGHT: 7, self.SKIN: 9, self.RIVER: 3}),
            # 10 against √10: 110 × 10 / (10 + √10) and 110 × √10 / (10 + √10).
            (0.5, {self.HEAD: 84, self.BATTLE: 26, self.FIGHT: 7, self.SKIN: 9, self.RIVER: 3}),
        ]
        merged, scale = count_words.merge(collections.Counter(main), collections.Counter(general), 1.0)
        for power, expected in cases:
            with self.subTest(power=power):
                got = count_words.balance_nouns(merged, collections.Counter(main), collections.Counter(general), 1.0,
                                                scale, power)
                self.assertEqual(dict(got), expected)

    def test_the_texts_are_weighed_as_merged_before_they_are_balanced(self):
        # At weight 0.1 the software text counts ten times over: 3 × 10 against 10 × 0.1 × 10 of each noun,
        # so the texts weigh as √30 and √20 (not √3 and √20): 50 × (√30 + √20 / 2) / (√30 + √20) for 先頭.
        main, general = collections.Counter({self.HEAD: 3}), collections.Counter({self.BATTLE: 10, self.HEAD: 10})
        merged, scale = count_words.merge(main, general, 0.1)
        self.assertEqual(dict(merged), {self.HEAD: 40, self.BATTLE: 10})
        got = count_words.balance_nouns(merged, main, general, 0.1, scale, 0.5)
        self.assertEqual(dict(got), {self.HEAD: 39, self.BATTLE: 11})

    def test_a_power_outside_zero_to_one_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            for power in ("-0.5", "2"):
                argv = ["count_words.py", "--general", os.path.join(folder, "g"), "--balance-nouns", power,
                        *(os.path.join(folder, n) for n in "abcd")]
                with self.subTest(power=power), mock.patch.object(sys, "argv", argv), self.assertRaises(SystemExit) as refused:
                    count_words.main()
                self.assertIn("--balance-nouns", str(refused.exception))


class Counters(unittest.TestCase):
    COUNTERS = {("個", "コ"): (1300, 1300), ("件", "ケン"): (1300, 1300)}

    def test_a_noun_that_is_a_counter_counts_as_the_counter_where_a_number_stood(self):
        # (analysed rows: surface, left id, reading with its space mark; the ids counted for each)
        cases = [
            ([("個", 1285, "コ"), ("の", 368, "ノ")], [1300, 368]),  # the line's start: "%d 個の"
            ([("最大", 1285, "サイダイ"), ("個", 1285, " コ")], [1285, 1300]),  # after a space
            ([("n", 1292, "*"), ("件", 1285, " ケン")], [1292, 1300]),
            ([("n", 1292, "*"), ("個", 1285, "コ")], [1292, 1300]),  # after a variable
            # A counter after a word, a noun that is no counter, and a counter MeCab already saw stay.
            ([("各", 1285, "カク"), ("個", 1285, "コ")], [1285, 1285]),
            ([("値", 1285, " アタイ")], [1285]),
            ([("3", 1295, "*"), ("個", 1300, "コ")], [1295, 1300]),
            ([("個", 1285, "カ")], [1285]),  # another reading of the spelling
        ]
        for rows, expected in cases:
            with self.subTest(rows=rows):
                sentence = [[w, str(lid), str(lid), r] for w, lid, r in rows]
                got = count_words.counters_where_numbers_stood(sentence, self.COUNTERS)
                self.assertEqual([int(t[1]) for t in got], expected)
                self.assertEqual([int(t[2]) for t in got], expected)
                self.assertEqual([t[3] for t in got], [r.lstrip() for _, _, r in rows])

    def test_count_moves_the_words_and_their_transitions_to_the_counter(self):
        fake = [[["個", "1285", "1285", "コ"], ["の", "368", "368", "ノ"]]]
        counts, transitions = collections.Counter(), collections.Counter()
        with mock.patch.object(count_words, "analyse", return_value=iter(fake)) as analyse:
            count_words.count(["個の"], counts, transitions, counters=self.COUNTERS)
        self.assertEqual(analyse.call_args.args[1], count_words.SPACED_FORMAT)
        self.assertEqual(counts, collections.Counter({("個", "コ", 1300, 1300): 1, ("の", "ノ", 368, 368): 1}))
        self.assertEqual(transitions, collections.Counter({(0, 1300): 1, (1300, 368): 1, (368, 0): 1}))

    def test_the_counters_are_ipadics_counter_suffixes(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "Suffix.csv"), "w", encoding="euc_jp") as f:
                f.write("個,1300,1300,9115,名詞,接尾,助数詞,*,*,*,個,コ,コ\n"
                        "さん,1301,1301,4000,名詞,接尾,人名,*,*,*,さん,サン,サン\n")
            self.assertEqual(count_words.read_counters(folder), {("個", "コ"): (1300, 1300)})


class CompoundVerbs(unittest.TestCase):
    def test_a_stem_cut_from_its_compound_is_not_counted_alone(self):
        # (surface/left id/right id words, the surfaces counted with the rule on)
        cases = [
            # 飼い|慣らせ: a 五段 連用形 before an independent verb opens a compound.
            ("安全/1287/1287 に/163/163 飼い/832/832 慣らせ/641/641 ます/501/501", ["安全", "に", "慣らせ", "ます"]),
            # The stem of a three-verb chain opens a compound too (読み|直し|始める).
            ("読み/767/767 直し/719/719 始める/622/622", ["始める"]),
            # Before an auxiliary, a particle or a dependent verb it stands alone.
            ("買い/832/832 まし/501/501 た/435/435", ["買い", "まし", "た"]),
            ("買っ/831/831 て/307/307 いる/996/996", ["買っ", "て", "いる"]),
            ("降り/625/625 そう/1301/1301", ["降り", "そう"]),
            # A 連用タ接続 form before a verb is not a stem (MeCab's own cut of a form, not a compound).
            ("言っ/830/830 来る/567/567", ["言っ", "来る"]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                sentence = [[*w.split("/"), "ア"] for w in text.split()]
                counts = collections.Counter()
                with mock.patch.object(count_words, "analyse", return_value=iter([sentence])):
                    count_words.count(["x"], counts, compound_verbs=True)
                self.assertEqual(sorted(k[0] for k in counts if len(k) == 4), sorted(expected))
                with mock.patch.object(count_words, "analyse", return_value=iter([sentence])):
                    count_words.count(["x"], counts)
                self.assertEqual(sorted(k[0] for k in counts if len(k) == 4), sorted(w.split("/")[0] for w in text.split()))


class CompoundPieces(unittest.TestCase):
    def test_a_one_kanji_noun_cut_from_a_compound_is_not_counted_alone(self):
        # (surface/left id/reading words, the surfaces counted with the rule on)
        cases = [
            # 異|界: MeCab reads the piece as the word コト; the compound is still counted whole.
            ("異/1285/コト 界/1298/カイ の/368/ノ", ["界", "の", "異界"]),
            # A suffix after a noun is the suffix it is (最大|値); so is a longer noun in the run.
            ("最大/1285/サイダイ 値/1298/チ", ["最大", "値", "最大値"]),
            # Alone, or in a run too long to be one compound, a one-kanji noun is counted.
            ("川/1285/カワ を/156/ヲ 渡る/569/ワタル", ["川", "を", "渡る"]),
            ("東/1285/ヒガシ 西/1285/ニシ 南/1285/ミナミ 北/1285/キタ", ["東", "西", "南", "北"]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                sentence = [[w.split("/")[0], w.split("/")[1], w.split("/")[1], w.split("/")[2]] for w in text.split()]
                counts = collections.Counter()
                with mock.patch.object(count_words, "analyse", return_value=iter([sentence])):
                    count_words.count(["x"], counts, compound_pieces=True)
                merged, _ = count_words.merge(counts + counts, collections.Counter(), 1.0)  # a compound needs two sightings
                self.assertEqual(sorted(k[0] for k in merged), sorted(expected))


class MixedCompounds(unittest.TestCase):
    def test_runs_of_kanji_and_kana_words_are_joined_where_a_noun_stands(self):
        # (surface/left id/reading words, the joined words)
        cases = [
            ("結果/1314/ケッカ の/368/ノ 貼り/788/ハリ 付け/1298/ヅケ 先/1298/サキ",
             [("貼り付け", "ハリヅケ"), ("貼り付け先", "ハリヅケサキ"), ("付け先", "ヅケサキ")]),
            ("切り取り/1283/キリトリ 線/1298/セン の/368/ノ", [("切り取り線", "キリトリセン")]),
            # A run ending in a verb stem: a noun before a noun or a particle, a verb before a verb or an auxiliary.
            ("並べ/625/ナラベ 替え/625/カエ 順序/1285/ジュンジョ",
             [("並べ替え", "ナラベカエ"), ("並べ替え順序", "ナラベカエジュンジョ"), ("替え順序", "カエジュンジョ")]),
            ("並べ/625/ナラベ 替え/625/カエ を/156/ヲ", [("並べ替え", "ナラベカエ")]),
            ("並べ/625/ナラベ 替え/625/カエ", [("並べ替え", "ナラベカエ")]),
            ("並べ/625/ナラベ 替え/625/カエ ます/501/マス", []),
            ("読み/767/ヨミ 直し/719/ナオシ 始める/622/ハジメル", []),
            # All kanji is the other compound rule's; a piece that opens with kana or MeCab cannot read breaks the run.
            ("日/1285/ニチ 時/1285/ジ", []),
            ("貼り/788/ハリ つけ/1298/ツケ", []),
            ("貼り/788/ハリ 付け/1298/*", []),
            # Longer than six characters.
            ("差し込み/1283/サシコミ 印刷/1283/インサツ 設定/1283/セッテイ", [("差し込み印刷", "サシコミインサツ")]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                sentence = [[w.split("/")[0], w.split("/")[1], w.split("/")[1], w.split("/")[2]] for w in text.split()]
                self.assertEqual(count_words.mixed_compounds(sentence), expected)


class CounterDigits(unittest.TestCase):
    def test_one_digit_numbers_before_a_counter_are_told_apart_by_their_spelling(self):
        counters = {"人", "時", "時間", "本"}
        cases = [
            ("3人と２人と三人", {"人": [2, 1]}),
            ("2時間かけて四時に", {"時間": [1, 0], "時": [0, 1]}),  # the longest counter first
            ("12人、二十人、3.5本、1人、一本", {}),  # longer numbers and 1 are no sighting
            ("数十人と五百人", {}),
            ("3冊", {}),  # not a counter
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(dict(counter_digits.count([line], counters)), expected)

    def test_the_counters_are_ipadics_kanji_counters(self):
        with tempfile.TemporaryDirectory() as folder:
            rows = ["人,1300,1300,3000,名詞,接尾,助数詞,*,*,*,人,ニン,ニン",
                    "ヶ月,1300,1300,3000,名詞,接尾,助数詞,*,*,*,ヶ月,カゲツ,カゲツ",
                    "つ,1300,1300,3000,名詞,接尾,助数詞,*,*,*,つ,ツ,ツ",
                    "さん,1300,1300,3000,名詞,接尾,人名,*,*,*,さん,サン,サン"]
            with open(os.path.join(folder, "Suffix.csv"), "w", encoding="euc-jp") as f:
                f.write("\n".join(rows) + "\n")
            self.assertEqual(counter_digits.ipadic_counters(folder), {"人", "ヶ月"})


class ContractedPhrasesTest(unittest.TestCase):
    def test_the_i_of_teiru_is_dropped_in_the_reading_and_the_text_alike(self):
        cases = [
            (("みていた", "見ていた"), ("みてた", "見てた")),
            (("よんでいます", "読んでいます"), ("よんでます", "読んでます")),
            (("しっていればいい", "知っていればいい"), ("しってればいい", "知ってればいい")),
            (("きていないしねていた", "来ていないし寝ていた"), ("きてないしねてた", "来てないし寝てた")),
            (("かしていただけますか", "貸していただけますか"), None),  # いただく
            (("すてていためる", "捨てて炒める"), None),  # the text writes no い there
            (("みていた", "見ていた|観ていた"), None),  # several right answers
            (("みた", "見た"), None),
        ]
        for row, expected in cases:
            with self.subTest(row=row):
                self.assertEqual(contracted_phrases.contracted(*row), expected)


if __name__ == "__main__":
    unittest.main()
