#!/usr/bin/env python3
"""Checks of train_costs.py that need no MeCab, no converter and no dictionary build: the gold
phrases taken from MeCab-like analyses, the reading of the converter's path output, and the moves
the averaged perceptron makes from a wrong conversion.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import argparse
import os
import re
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import train_costs  # noqa: E402

# MeCab rows as count_words.analyse yields them: surface, left id, right id, reading.
TOKYO_EKI_DE = [["東京", "1293", "1293", "トウキョウ"], ["駅", "1285", "1285", "エキ"], ["で", "372", "372", "デ"]]
TOKYO = ("東京", "トウキョウ", 1293, 1293)
EKI = ("駅", "エキ", 1285, 1285)
DE = ("で", "デ", 372, 372)
TOU = ("等", "トウ", 560, 560)
KYOUEKI = ("共益", "キョウエキ", 1283, 1283)


class GoldSentencesTest(unittest.TestCase):
    def test_keeps_phrases_read_whole_in_kana(self):
        cases = [
            ("read whole", TOKYO_EKI_DE, [("とうきょうえきで", "東京駅で", [TOKYO, EKI, DE])]),
            ("a word MeCab does not know", [["東京", "1293", "1293", "トウキョウ"], ["ヴァ", "1285", "1285", "*"]], []),
            ("a reading outside kana", [["Ｘ", "1285", "1285", "エックス"], ["線", "1285", "1285", "セン"], ["値", "1", "1", "Ｘ"]], []),
            ("long vowel mark kept", [["ユーザー", "1285", "1285", "ユーザー"]], [("ゆーざー", "ユーザー", [("ユーザー", "ユーザー", 1285, 1285)])]),
            ("empty analysis", [], []),
        ]
        for name, analysed, expected in cases:
            with self.subTest(name):
                self.assertEqual(train_costs.gold_sentences([analysed]), expected)


class ParsePathTest(unittest.TestCase):
    def test_reads_words_whose_surface_holds_a_space(self):
        text, words = train_costs.parse_path("等共益で\t等 トウ 560 560\t共益 キョウエキ 1283 1283\tで デ 372 372")
        self.assertEqual(text, "等共益で")
        self.assertEqual(words, [TOU, KYOUEKI, DE])
        self.assertEqual(train_costs.parse_path("a b\ta b エービー 1285 1285"), ("a b", [("a b", "エービー", 1285, 1285)]))
        self.assertEqual(train_costs.parse_path("かな"), ("かな", []))


class PathUpdateTest(unittest.TestCase):
    def test_moves_only_entries_on_one_path(self):
        known = {TOKYO, EKI, DE, TOU, KYOUEKI}
        moves, unknown = train_costs.path_update([TOKYO, EKI, DE], [TOU, KYOUEKI, DE], known, 200)
        self.assertEqual(dict(moves), {TOKYO: -200, EKI: -200, TOU: 200, KYOUEKI: 200})
        self.assertEqual(unknown, 0)

    def test_counts_repeated_words_and_skips_gold_words_the_dictionary_lacks(self):
        no = ("の", "ノ", 368, 368)
        moves, unknown = train_costs.path_update([TOKYO, no, EKI, no, EKI], [TOU, no, KYOUEKI, no, KYOUEKI],
                                                 {TOKYO, no, TOU, KYOUEKI}, 100)
        # 駅 is missing from the dictionary: counted twice, never moved.
        self.assertEqual(dict(moves), {TOKYO: -100, TOU: 100, KYOUEKI: 200})
        self.assertEqual(unknown, 2)


class TrainerTest(unittest.TestCase):
    def sentence(self, text, words, weight=1.0):
        return ("", text, words, weight, "software")

    def test_moves_are_shared_with_the_right_phrases_they_put_at_risk(self):
        trainer = train_costs.Trainer(step=200, clip=1500)
        eki2 = ("益", "エキ", 1285, 1285)
        sentences = [self.sentence("東京駅で", [TOKYO, EKI, DE]), self.sentence("益で", [eki2, DE]),
                     self.sentence("等で", [TOU, DE]), self.sentence("東京で", [TOKYO, DE])]
        outputs = [("等共益で", [TOU, KYOUEKI, DE]), ("益で", [eki2, DE]), ("等で", [TOU, DE]), ("東京で", [TOKYO, DE])]
        right, wrong, unknown = trainer.round(sentences, outputs, {TOKYO, EKI, DE, TOU, KYOUEKI, eki2})
        self.assertEqual((right, wrong, unknown), (3, 1, 0))
        # 駅 cheaper risks the phrase that chose its homophone 益, 等 dearer the phrase that chose it;
        # 東京 cheaper risks nothing (the right phrase chose it), nor does 共益 dearer.
        self.assertEqual(trainer.current(), {TOKYO: -200, EKI: -100, TOU: 100, KYOUEKI: 200})

    def test_converter_candidates_outside_the_dictionary_do_not_move(self):
        trainer = train_costs.Trainer(step=200, clip=1500)
        digits = ("３", "サン", 1295, 1295)
        trainer.round([self.sentence("三で", [("三", "サン", 1295, 1295), DE])], [("３で", [digits, DE])],
                      {("三", "サン", 1295, 1295), DE})
        self.assertEqual(trainer.current(), {("三", "サン", 1295, 1295): -200})

    def test_the_step_decays(self):
        trainer = train_costs.Trainer(step=400, clip=1500, decay=1.0)
        for _ in range(3):
            trainer.round([self.sentence("等で", [TOU, DE])], [("東で", [("東", "トウ", 560, 560), DE])],
                          {TOU, DE, ("東", "トウ", 560, 560)})
        self.assertAlmostEqual(trainer.weights[TOU], -(400 + 200 + 400 / 3))

    def test_opposite_requests_cancel_and_weights_are_clipped_and_averaged(self):
        trainer = train_costs.Trainer(step=1000, clip=1500)
        known = {TOKYO, EKI, DE, TOU, KYOUEKI}
        sentences = [self.sentence("東京駅で", [TOKYO, EKI, DE]), self.sentence("等で", [TOU, DE])]
        # The second phrase wants 等 cheaper, the first dearer: it does not move.
        outputs = [("等共益で", [TOU, KYOUEKI, DE]), ("東で", [("東", "トウ", 560, 560), DE])]
        trainer.round(sentences, outputs, known | {("東", "トウ", 560, 560)})
        self.assertNotIn(TOU, trainer.current())
        for _ in range(2):
            trainer.round(sentences[:1], outputs[:1], known)
        self.assertEqual(trainer.weights[KYOUEKI], 1500)  # 1000 a round, clipped
        # Averaged over the three rounds (1000, 1500, 1500); 共益 was asked by one phrase only.
        self.assertEqual(trainer.averaged(min_touched=1)[KYOUEKI], round(4000 / 3))
        self.assertNotIn(KYOUEKI, trainer.averaged(min_touched=2))

    def test_general_phrases_weigh_more(self):
        trainer = train_costs.Trainer(step=300, clip=1500)
        sentences = [self.sentence("等で", [TOU, DE], weight=3.0), self.sentence("東で", [("東", "トウ", 560, 560), DE])]
        # 等 asked cheaper by the heavy phrase, chosen wrongly in the light one: net 2 of 4.
        outputs = [("東で", [("東", "トウ", 560, 560), DE]), ("等で", [TOU, DE])]
        trainer.round(sentences, outputs, {TOU, DE, ("東", "トウ", 560, 560)})
        self.assertAlmostEqual(trainer.weights[TOU], -150)


    def test_rare_entries_get_only_a_little_cheaper(self):
        # 駅 is rare: the same request moves 東京 by the whole step and 駅 no further than the rare clip.
        trainer = train_costs.Trainer(step=800, clip=1500, rare={EKI}, rare_clip=300)
        for _ in range(2):
            trainer.round([self.sentence("東京駅で", [TOKYO, EKI, DE])], [("等共益で", [TOU, KYOUEKI, DE])],
                          {TOKYO, EKI, DE, TOU, KYOUEKI})
        self.assertEqual((trainer.weights[TOKYO], trainer.weights[EKI], trainer.weights[TOU]), (-1500, -300, 1500))

    def test_training_goes_on_from_a_table_keeping_what_no_phrase_moves_now(self):
        # 駅 started far below the rare clip: a further request leaves it there, not pulled up to the clip.
        start = {EKI: -900.0, TOU: 300.0, KYOUEKI: 50.0}
        trainer = train_costs.Trainer(step=200, clip=1500, rare={EKI}, rare_clip=300, start=start)
        trainer.round([self.sentence("東京駅で", [TOKYO, EKI, DE])], [("東京益で", [TOKYO, ("益", "エキ", 1285, 1285), DE])],
                      {TOKYO, EKI, DE, TOU, KYOUEKI, ("益", "エキ", 1285, 1285)})
        self.assertEqual(trainer.weights[EKI], -900)
        # 等 and 共益, which no phrase moved this time, stay in the table.
        self.assertEqual(trainer.averaged(min_touched=2), {EKI: -900, TOU: 300, KYOUEKI: 50})

    def test_a_prior_pulls_moves_back_to_the_table_gone_on_from(self):
        # 駅 keeps the hand-fixed move it started with against a phrase asking it dearer, 等 and 共益
        # (moved only now) fade back toward no move; without a prior the phrase's request wins outright.
        start = {EKI: -900.0}
        known = {TOKYO, EKI, DE, TOU, KYOUEKI}
        wrong = [("等共益で", [TOU, KYOUEKI, DE])]
        gold = [self.sentence("東京駅で", [TOKYO, EKI, DE])]
        free = train_costs.Trainer(step=200, clip=1500, start=start)
        held = train_costs.Trainer(step=200, clip=1500, start=start, prior=0.5)
        for trainer in (free, held):
            trainer.round(gold, wrong, known)
        self.assertEqual((free.weights[EKI], free.weights[TOU]), (-1100, 200))
        self.assertEqual((held.weights[EKI], held.weights[TOU]), (-1000, 100))
        # Rounds no phrase asks anything in bring every weight back toward its prior.
        for _ in range(3):
            held.round([], [], known)
        self.assertAlmostEqual(held.weights[EKI], -912.5)
        self.assertAlmostEqual(held.weights[TOU], 12.5)

    def test_counted_entries_are_those_counted_often_enough(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "counts.tsv")
            with open(path, "w", encoding="utf-8") as f:
                f.write("# surface\treading\tleft id\tright id\tcount\n駅\tエキ\t1285\t1285\t14.3\n益\tエキ\t1285\t1285\t0.07\n")
            self.assertEqual(train_costs.counted_entries(path, 1.0), {EKI})


class SoftwareHomophonesTest(unittest.TestCase):
    """--software-homophones: the software text's own spelling of a reading (型 for カタ) loses no ground
    to a homophone (the game text's 肩) through the other texts' phrases alone."""
    TYPE, SHOULDER, EXCESS = ("型", "カタ", 1285, 1285), ("肩", "カタ", 1285, 1285), ("過多", "カタ", 1285, 1285)
    SUFFIX = ("方", "カタ", 1298, 1298)
    GA = ("が", "ガ", 148, 148)

    def test_a_reading_has_an_own_spelling_when_the_software_text_writes_it_mostly(self):
        def phrases(kind, word, n):
            return [("", word[0], [word], 1.0, kind)] * n
        software = phrases("software", self.TYPE, 3) + phrases("software", self.SHOULDER, 1)
        cases = [
            # (phrases, least, own spellings)
            (software + phrases("general", self.SHOULDER, 5), 3, {("カタ", 1285): "型"}),  # the game text's count no matter
            # A suffix read alike is counted apart (方 of 使い方).
            (software + phrases("software", self.SUFFIX, 4), 3, {("カタ", 1285): "型", ("カタ", 1298): "方"}),
            (software, 4, {}),  # written too seldom
            (phrases("software", self.TYPE, 2) + phrases("software", self.SHOULDER, 2), 1, {}),  # no spelling ahead
        ]
        for sentences, least, want in cases:
            with self.subTest(least=least, want=want):
                self.assertEqual(train_costs.software_spellings(sentences, least), want)

    def test_other_texts_phrases_alone_move_no_homophone_past_the_own_spelling(self):
        known = {self.TYPE, self.SHOULDER, self.EXCESS, self.SUFFIX, self.GA, TOU, ("東", "トウ", 560, 560)}
        cases = [
            # (kind, gold, chosen, moves)
            ("general", self.SHOULDER, self.TYPE, {}),
            ("development", self.SHOULDER, self.EXCESS, {self.EXCESS: 200}),
            ("word group", self.SHOULDER, self.TYPE, {}),
            ("software", self.SHOULDER, self.TYPE, {self.SHOULDER: -200, self.TYPE: 200}),
            ("general", self.TYPE, self.SHOULDER, {self.TYPE: -200, self.SHOULDER: 200}),
            ("kept", self.SHOULDER, self.TYPE, {self.SHOULDER: -200, self.TYPE: 200}),
            # A reading without an own spelling, or under other ids, trains as before.
            ("general", self.SUFFIX, self.TYPE, {self.SUFFIX: -200}),  # the own spelling no dearer still
            ("general", TOU, ("東", "トウ", 560, 560), {TOU: -200, ("東", "トウ", 560, 560): 200}),
        ]
        for kind, gold, chosen, want in cases:
            with self.subTest(kind=kind, gold=gold[0], chosen=chosen[0]):
                trainer = train_costs.Trainer(step=200, clip=1500,
                                              guard=train_costs.software_homophone_guard({("カタ", 1285): "型"}))
                trainer.round([("", gold[0] + "が", [gold, self.GA], 1.0, kind)],
                              [(chosen[0] + "が", [chosen, self.GA])], known)
                self.assertEqual(trainer.current(), want)


class KeepConversionsTest(unittest.TestCase):
    """The keeper against a small converter: each reading is one word, the entry of least cost plus
    move wins, the pair move after the sentence start counted in."""
    EKI2 = ("益", "エキ", 1283, 1283)
    TOU2 = ("東", "トウ", 560, 560)
    BASE = {EKI: 100, EKI2: 150, TOU: 300, TOU2: 200, TOKYO: 500}

    def world(self):
        built = {}

        def build(table, pairs):
            built["moves"], built["pairs"] = dict(table), dict(pairs)

        def convert_all(readings):
            outputs, candidates = [], []
            for reading in readings:
                costs = sorted((self.BASE[e] + built["moves"].get(e, 0) + built["pairs"].get((0, e[2]), 0), e)
                               for e in self.BASE if train_costs.count_words.to_hiragana(e[1]) == reading)
                outputs.append((costs[0][1][0], [costs[0][1]]))
                candidates.append([(e[0], -c, [(e[0], e[1])]) for c, e in costs])
            return outputs, candidates
        return build, convert_all

    def keep(self, table, pairs, margin=0.0, reference=None, phrases=(("えき", "駅"), ("とうきょう", "東京"))):
        build, convert_all = self.world()
        keeper = train_costs.ConversionKeeper(phrases, margin)
        broken = train_costs.keep_conversions(keeper, table, pairs, reference or {}, {}, build, convert_all,
                                              log=lambda *_: None)
        return broken, table, pairs

    def test_a_lost_conversion_gets_the_reference_moves_back_and_the_rest_stays(self):
        cases = [
            # (what the table did, the table and pairs after)
            ("made the rival cheaper", {self.EKI2: -100, TOKYO: -50}, {}, {TOKYO: -50}, {}),
            ("made the right word dearer", {EKI: 80, TOKYO: -50}, {}, {TOKYO: -50}, {}),
            ("made the right word's connection dearer", {TOKYO: -50}, {(0, 1285): 80}, {TOKYO: -50}, {}),
            ("lost nothing", {self.EKI2: -40, TOKYO: -50}, {}, {self.EKI2: -40, TOKYO: -50}, {}),
        ]
        for name, table, pairs, want_table, want_pairs in cases:
            with self.subTest(name):
                broken, table, pairs = self.keep(table, pairs)
                self.assertEqual((broken, table, pairs), ([], want_table, want_pairs))

    def test_what_is_set_back_first_the_paths_then_their_rows(self):
        # A lost conversion: the reference's path 東京 駅, the chosen 等 共益; the rival 益 named besides.
        broken = [(0, [TOKYO, EKI, TOU, KYOUEKI], [("益", "エキ")])]
        eki2 = ("益", "エキ", 1283, 1283)
        # 東京 also under the ids of the table, which the builder changed for the path.
        table = {TOKYO: -50, TOU: -80, eki2: -30, DE: 40, ("東京", "トウキョウ", 1290, 1290): -70}
        pairs = {(0, 1293): 20, (1293, 1285): -10, (1293, 372): 15, (560, 372): 5}
        reference, reference_pairs = {TOKYO: -20}, {(1293, 372): 7}
        moved = train_costs.ConversionKeeper.mend(table, pairs, reference, reference_pairs, broken)
        self.assertEqual((table, pairs), ({TOKYO: -20, DE: 40}, {(1293, 372): 15, (560, 372): 5}))
        self.assertEqual(moved, 6)
        # Then the rows of the right ids the paths cross: every pair out of 東京 (1293) and 等 (560).
        moved = train_costs.ConversionKeeper.mend(table, pairs, reference, reference_pairs, broken, rows=True)
        self.assertEqual((pairs, moved), ({(1293, 372): 7}, 2))

    def test_a_phrase_priced_from_its_pieces_is_won_back_through_them(self):
        # Set phrases no table names: each costs the chain of its pieces with the connections between
        # them, as the builder prices edict's (お風呂に入る from お 風呂 に 入る). 駅で and its homophone
        # 益で share で; the table moves only pieces and joins, never the phrases.
        phrases = {("駅で", "エキデ"): [EKI, DE], ("益で", "エキデ"): [self.EKI2, DE]}
        built = {}

        def build(table, pairs):
            built["moves"], built["pairs"] = dict(table), dict(pairs)

        def convert_all(readings):
            def cost(chain):
                joins = [(a[3], b[2]) for a, b in zip(chain, chain[1:])] + [(0, chain[0][2])]
                return sum(self.BASE.get(e, 0) + built["moves"].get(e, 0) for e in chain) + \
                    sum(built["pairs"].get(p, 0) for p in joins)
            found = sorted((cost(chain), (s, r, chain[0][2], chain[-1][3])) for (s, r), chain in phrases.items())
            return [(found[0][1][0], [found[0][1]])], [[(w[0], -c, [(w[0], w[1])]) for c, w in found]]

        cases = [
            # (what the table did, the table and pairs after)
            ("made a piece of the right phrase dearer", {EKI: 80, TOKYO: -50}, {}, {TOKYO: -50}, {}),
            ("made a piece of the rival phrase cheaper", {self.EKI2: -100, TOKYO: -50}, {}, {TOKYO: -50}, {}),
            ("made the join inside the right phrase dearer", {TOKYO: -50}, {(1285, 372): 80, (1293, 372): 5},
             {TOKYO: -50}, {(1293, 372): 5}),
        ]
        for name, table, pairs, want_table, want_pairs in cases:
            with self.subTest(name):
                keeper = train_costs.ConversionKeeper([("えきで", "駅で")], 0.0)
                broken = train_costs.keep_conversions(keeper, table, pairs, {}, {}, build, convert_all,
                                                      log=lambda *_: None, listed=lambda: self.BASE.keys() | {DE})
                self.assertEqual((broken, table, pairs), ([], want_table, want_pairs))

    def test_a_margin_holds_the_gap_the_reference_had_up_to_the_margin(self):
        # The reference has 駅 50 ahead of 益: with a margin of 30, 益 may come 20 nearer, not 25.
        for move, want in ((-20, {self.EKI2: -20}), (-25, {})):
            with self.subTest(move):
                self.assertEqual(self.keep({self.EKI2: move}, {}, margin=30)[1], want)
        # A reference nearer its rival than the margin is held only to its own gap.
        for move, want in ((-30, {self.EKI2: -30}), (-45, {self.EKI2: -40})):
            with self.subTest(reference_move=move):
                self.assertEqual(self.keep({self.EKI2: move}, {}, margin=30, reference={self.EKI2: -40})[1], want)

    def test_conversions_the_reference_gets_wrong_are_not_kept(self):
        # 等 loses to 東 under the reference too: the table may keep its move for 東.
        broken, table, _ = self.keep({self.TOU2: -50}, {}, phrases=[("とう", "等")])
        self.assertEqual((broken, table), ([], {self.TOU2: -50}))

    def test_a_conversion_the_counts_lose_is_kept_where_the_committed_build_had_it(self):
        # New counts make 駅 dearer (200 against 100), so the reference loses it to 益 as well; only the
        # committed build, priced from the old counts, shows it was right, and its prices win it back.
        counts_now = {**self.BASE, EKI: 200}
        committed_right = ({EKI: 100, self.EKI2: 150}, True)
        committed_wrong = ({EKI: 200, self.EKI2: 150}, False)
        cases = [
            # (name, table, the committed build's prices and whether it converts えき right, table after)
            ("the counts alone lost it", {}, committed_right, {EKI: -100}),
            ("the table made the rival cheaper too", {self.EKI2: -30}, committed_right, {EKI: -100}),
            ("the committed build had it wrong as well", {}, committed_wrong, {}),
            ("no committed build to check", {}, None, {}),
            # The committed build's 駅 won by less than a unit its prices show: the tie it leaves is broken.
            ("won by a hair", {}, ({EKI: 150, self.EKI2: 150}, True, {EKI: 149.6}), {EKI: -51}),
        ]
        for name, table, committed, want in cases:
            with self.subTest(name):
                built = {}

                def build(moves, pairs):
                    built["moves"] = dict(moves)

                def priced():
                    return {e: c + built["moves"].get(e, 0) for e, c in counts_now.items()}

                def convert_all(readings, prices=None):
                    prices = prices or priced()
                    outputs, candidates = [], []
                    for reading in readings:
                        costs = sorted((c, e) for e, c in prices.items()
                                       if train_costs.count_words.to_hiragana(e[1]) == reading)
                        outputs.append((costs[0][1][0], [costs[0][1]]))
                        candidates.append([(e[0], -c, [(e[0], e[1])]) for c, e in costs])
                    return outputs, candidates

                check = None
                if committed:
                    prices, right, *exact = committed
                    check = (convert_all(["えき"], {**prices, **(exact[0] if exact else {})}), prices)
                    self.assertEqual(check[0][0][0][0] == "駅", right)
                keeper = train_costs.ConversionKeeper([("えき", "駅")], 0.0)
                broken = train_costs.keep_conversions(keeper, table, {}, {}, {}, build, convert_all,
                                                      log=lambda *_: None, committed=check, priced=priced)
                self.assertEqual((broken, table), ([], want))
                build(table, {})
                self.assertEqual(convert_all(["えき"])[0][0][0], "駅" if want else "益")

    def test_the_cases_a_test_pins_are_kept_as_a_set_is(self):
        with tempfile.TemporaryDirectory() as folder:
            source, table = os.path.join(folder, "PinnedTest.cpp"), os.path.join(folder, "set.tsv")
            with open(source, "w", encoding="utf-8") as f:
                f.write('const ReadingCase cases[] = {\n  {u"えき", u"駅"},\n  {u"とうきょう",  u"東京"},  // why\n};\n'
                        'EXPECT_EQ(x, u"駅");\n')
            with open(table, "w", encoding="utf-8") as f:
                f.write("# reading\ttext\nえき\t駅|益\nとうきょう\t東京\n")
            self.assertEqual(train_costs.kept_set(source), [("えき", "駅"), ("とうきょう", "東京")])
            self.assertEqual(train_costs.kept_set(table), [("えき", "駅"), ("とうきょう", "東京")])
        # The system's own pinned conversions are found where the option's help says.
        self.assertIn(("ともだちをさそう", "友達を誘う"), train_costs.kept_set(train_costs.PINNED_TEST))

    def test_reads_the_candidates_the_converter_prints(self):
        lines = ["東京駅で\t-1200.5 東京/トウキョウ 駅/エキ で/デ", "東京益で\t-1300 東京/トウキョウ 益/エキ で/デ", "東京\t-900 東京/トウキョウ"]
        found = train_costs.read_candidates(lines)
        self.assertEqual(found[0], ("東京駅で", -1200.5, [("東京", "トウキョウ"), ("駅", "エキ"), ("で", "デ")]))
        # The rival is the best other candidate that reads the whole reading, not a shorter one.
        self.assertEqual(train_costs.rival_gap(found, "とうきょうえきで", "東京駅で"), (99.5, found[1][2]))
        self.assertEqual(train_costs.rival_gap(found[:1] + found[2:], "とうきょうえきで", "東京駅で"), (float("inf"), []))
        self.assertEqual(train_costs.rival_gap(found[1:], "とうきょうえきで", "東京駅で"), (None, []))


class RivalBoundTest(unittest.TestCase):
    # 買った typed alone: the corpus's games write 勝った more often, UniDic rates 買っ far more common.
    KAT = ("勝っ", "カッ", 742, 742)
    KAI = ("買っ", "カッ", 829, 829)
    KAP = ("かっ", "カッ", 829, 829)  # UniDic lists no such spelling
    KATA = ("カッ", "カッ", 742, 742)  # a kana spelling UniDic prices lowest of all
    HANASHI = ("話", "ハナシ", 1283, 1283)
    HANASHI_VERB = ("放し", "ハナシ", 735, 735)
    GENERAL = {("勝っ", "カッ", 742): 6121, ("買っ", "カッ", 829): 4711, ("カッ", "カッ", 742): 1000, ("話", "ハナシ", 1283): 4170,
               ("放し", "ハナシ", 735): 2532}
    KINDS = train_costs.rival_kinds({742: "動詞,自立,*,*,五段・タ行,連用タ接続,*", 829: "動詞,自立,*,*,五段・ワ行促音便,連用タ接続,*",
                                     735: "動詞,自立,*,*,五段・サ行,連用形,*", 1283: "名詞,サ変接続,*,*,*,*,*"})

    def bound(self, margin=500, scale=0.5):
        base = {self.KAT: 5000.0, self.KAI: 5400.0, self.KAP: 7000.0, self.KATA: 6000.0, self.HANASHI: 4000.0,
                self.HANASHI_VERB: 4500.0}
        return train_costs.RivalBound(base, self.GENERAL, margin, scale, self.KINDS)

    def test_an_entry_stays_dearer_than_a_rival_rated_clearly_more_common_by_a_share_of_the_gap(self):
        bound = self.bound()
        # UniDic's gap 1410 is 910 past the margin: 勝っ stays 455 above 買っ's 5400, whatever its own cost.
        self.assertEqual(bound.rivals(self.KAT), [(self.KAI, 455.0)])
        self.assertEqual(bound.floor(self.KAT, {}), 0.0)  # already below: may stay, not go further
        self.assertEqual(bound.floor(self.KAT, {self.KAI: -1000}), -145.0)
        # The more common rival, and the entry UniDic lacks, are not bounded (nor by a kana spelling);
        # nor is anything past a wide margin, nor a noun by a verb form UniDic rates far more common.
        for entry in (self.KAI, self.KAP, self.HANASHI):
            self.assertEqual(bound.floor(entry, {}), float("-inf"))
        self.assertEqual(self.bound(margin=2000).rivals(self.KAT), [])

    def test_training_and_averaging_keep_the_bound(self):
        bound = self.bound()
        bound.base[self.KAT] = 6500.0
        trainer = train_costs.Trainer(step=800, clip=1500, bound=bound)
        known = {self.KAT, self.KAI, TA}
        for _ in range(3):
            trainer.round([("かった", "勝った", [self.KAT, TA], 1.0, "software")], [("買った", [self.KAI, TA])], known)
        # 勝っ comes down to 455 above 買っ and no further, nor does 買っ get dearer to let it pass.
        self.assertEqual(trainer.weights[self.KAT], 5400 + 455 - 6500)
        self.assertEqual(trainer.weights[self.KAI], 0)
        self.assertEqual(trainer.averaged(min_touched=1), {self.KAT: 5400 + 455 - 6500})
        # Unbounded, the same phrase turns them round.
        free = train_costs.Trainer(step=800, clip=1500)
        for _ in range(3):
            free.round([("かった", "勝った", [self.KAT, TA], 1.0, "software")], [("買った", [self.KAI, TA])], known)
        self.assertEqual((free.weights[self.KAT], free.weights[self.KAI]), (-1500, 1500))

    def test_a_table_trained_before_is_bounded_by_its_own_moves(self):
        bound = self.bound()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "adjustments.tsv")
            train_costs.write_table(path, {self.KAT: -900, self.KAI: -100, self.KAP: -3000, TA: 40}, "trained before")
            table = train_costs.read_table(path)
        # 勝っ, below 買っ already, keeps no cheaper move; the others keep theirs, and a bounded move of 0 goes.
        self.assertEqual(bound.apply(table), {self.KAI: -100.0, self.KAP: -3000.0, TA: 40.0})
        # 買っ may get dearer only up to 455 under 勝っ's moved cost.
        bound.base[self.KAT] = 6500.0
        self.assertEqual(bound.apply({self.KAT: -200.0, self.KAI: 900.0}), {self.KAT: -200.0, self.KAI: 445.0})


# Left ids of the parts of speech the word groups are cut by.
POS = {1285: "名詞,一般,*,*,*,*,*", 1293: "名詞,固有名詞,地域,一般,*,*,*", 1310: "名詞,接尾,一般,*,*,*,*", 1306: "名詞,非自立,一般,*,*,*,*",
       560: "接頭詞,名詞接続,*,*,*,*,*", 158: "助詞,格助詞,一般,*,*,*,*", 772: "動詞,自立,*,*,五段・ワ行促音便,基本形,*",
       779: "動詞,自立,*,*,五段・ワ行促音便,連用タ接続,*", 796: "動詞,非自立,*,*,一段,連用形,*", 435: "助動詞,*,*,*,特殊・タ,基本形,*"}
NI, GA, WO = ("に", "ニ", 158, 158), ("が", "ガ", 158, 158), ("を", "ヲ", 158, 158)
SENRO, SAN, O = ("線路", "センロ", 1285, 1285), ("さん", "サン", 1310, 1310), ("お", "オ", 560, 560)
KA, KAU, TA = ("買っ", "カッ", 779, 779), ("買う", "カウ", 772, 772), ("た", "タ", 435, 435)
CHA, KOTO = ("茶", "チャ", 1285, 1285), ("こと", "コト", 1306, 1306)
ITE = ("い", "イ", 796, 796)


class WordGroupTest(unittest.TestCase):
    def test_groups_open_on_content_words_that_are_not_suffixes_nor_compound_pieces(self):
        cases = [
            ("particles join the word", [TOKYO, EKI, NI, SENRO, GA], [[TOKYO, EKI, NI], [SENRO, GA]]),
            ("a suffix joins the noun", [TOKYO, SAN, NI, KA, TA], [[TOKYO, SAN, NI], [KA, TA]]),
            ("a prefix takes its noun", [O, CHA, WO, KAU], [[O, CHA, WO], [KAU]]),
            ("a dependent noun opens a group, a dependent verb does not", [KAU, KOTO, GA, KA, ITE],
             [[KAU], [KOTO, GA], [KA, ITE]]),
            ("a phrase opening on a particle", [NI, KAU], [[NI], [KAU]]),
        ]
        for name, words, groups in cases:
            with self.subTest(name):
                self.assertEqual(train_costs.word_groups(words, POS), groups)

    def test_group_phrases_are_groups_words_alone_and_noun_led_pairs_by_their_commonest_text(self):
        kau_ka = ("買", "カウ", 1285, 1285)
        sentences = [("", "", [EKI, NI, SENRO, GA, KA, TA])] * 2 + [("", "", [EKI, NI, KAU])] * 2 + \
                    [("", "", [kau_ka])] + [("", "", [KA, TA, EKI])]
        phrases = train_costs.group_phrases(sentences, POS, 0)
        # Groups and words alone, most frequent first (かう: 買う twice, 買 once), then the pairs that open
        # on a noun; what is seen once (たえき) is left out.
        self.assertEqual([(r, t) for r, t, _ in phrases],
                         [("えき", "駅"), ("えきに", "駅に"), ("かう", "買う"), ("かった", "買った"), ("せんろ", "線路"),
                          ("せんろが", "線路が"), ("えきにかう", "駅に買う"), ("えきにせんろが", "駅に線路が"),
                          ("せんろがかった", "線路が買った")])
        self.assertEqual(phrases[0][2], [EKI])
        self.assertEqual([(r, t) for r, t, _ in train_costs.group_phrases(sentences, POS, 1)],
                         [("えき", "駅"), ("えきにかう", "駅に買う")])


class FunctionWordWeightTest(unittest.TestCase):
    POS = {**POS, 307: "助詞,接続助詞,*,*,*,*,て", 261: "助詞,係助詞,*,*,*,*,は", 349: "助詞,副助詞,*,*,*,*,のみ",
           368: "助詞,連体化,*,*,*,*,の", 372: "助詞,格助詞,一般,*,*,*,で"}
    TE, HA, TE_HAND = ("て", "テ", 307, 307), ("は", "ハ", 261, 261), ("手", "テ", 1285, 1285)
    DE, NOMI, NO, MI = ("で", "デ", 372, 372), ("のみ", "ノミ", 349, 349), ("の", "ノ", 368, 368), ("未", "ミ", 560, 560)

    def test_a_kanji_content_word_over_a_particle_or_auxiliary_of_the_gold_path(self):
        ishi, haishi, kana_te = ("石", "イシ", 1285, 1285), ("廃止", "ハイシ", 1285, 1285), ("て", "テ", 1285, 1285)
        cases = [
            ([self.DE, self.NOMI], [self.DE, self.NO, self.MI], True),  # での未 for でのみ
            ([self.TE, self.HA], [self.TE_HAND, self.HA], True),  # 手は for ては
            ([self.HA, ishi], [haishi], True),  # 廃止 for は石: the particle inside a longer word
            ([TOU, DE], [("東", "トウ", 1285, 1285), DE], False),  # a homophone: no function word taken in
            ([self.TE, self.HA], [kana_te, self.HA], False),  # a content word in kana
            ([self.TE_HAND, self.HA], [self.TE, self.HA], False),  # the other way round: gold has the noun
            ([SENRO, NI], [SENRO, NI], False),
        ]
        for gold, chosen, taken in cases:
            self.assertEqual(train_costs.takes_in_function_word(gold, chosen, self.POS), taken, (gold, chosen))

    def test_such_a_phrase_moves_its_entries_by_its_weight_and_others_as_before(self):
        known = {self.TE, self.HA, self.TE_HAND, NI, TOU, DE, ("東", "トウ", 1285, 1285)}
        sentences = [("", "ては", [self.TE, self.HA], 1.0, "software"), ("", "手に", [self.TE_HAND, NI], 1.0, "software"),
                     ("", "等で", [TOU, DE], 1.0, "software")]
        outputs = [("手は", [self.TE_HAND, self.HA]), ("手に", [self.TE_HAND, NI]), ("東で", [("東", "トウ", 1285, 1285), DE])]
        plain = train_costs.Trainer(step=200, clip=1500)
        weighed = train_costs.Trainer(step=200, clip=1500, error_weight=train_costs.function_word_weight(self.POS, 3.0))
        for trainer in (plain, weighed):
            trainer.round(sentences, outputs, known)
        # 手 dearer, and て cheaper, risk the right phrase that chose 手: one request against it, or three.
        self.assertEqual((plain.current()[self.TE_HAND], plain.current()[self.TE]), (100, -100))
        self.assertEqual((weighed.current()[self.TE_HAND], weighed.current()[self.TE]), (150, -150))
        self.assertEqual(weighed.current()[TOU], plain.current()[TOU])


class PairUpdateTest(unittest.TestCase):
    # 言っ (ワ行促音便) against 炒っ (ラ行連用タ接続) after を, before て.
    WO, TE = ("を", "ヲ", 156, 156), ("て", "テ", 307, 307)
    ITTE, ITTE_WRONG = ("言っ", "イッ", 830, 830), ("炒っ", "イッ", 790, 790)

    def test_pairs_run_from_the_sentence_start_to_its_end(self):
        cases = [
            ("no words", [], [(0, 1316)]),
            ("one word", [TOKYO], [(0, 1293), (1293, 1316)]),
            ("left and right ids differ", [("言っ", "イッ", 830, 831), self.TE], [(0, 830), (831, 307), (307, 1316)]),
        ]
        for name, words, expected in cases:
            with self.subTest(name):
                self.assertEqual(train_costs.connection_pairs(words), expected)

    def test_moves_only_pairs_on_one_path_once_per_crossing(self):
        gold = [self.WO, self.ITTE, self.TE, self.WO, self.ITTE, self.TE]
        chosen = [self.WO, self.ITTE_WRONG, self.TE, self.WO, self.ITTE, self.TE]
        # Shared pairs (start → を, て → を, を → 言っ once, 言っ → て once, て → end) stay.
        self.assertEqual(dict(train_costs.pair_update(gold, chosen)),
                         {(156, 830): -1, (830, 307): -1, (156, 790): 1, (790, 307): 1})
        self.assertEqual(dict(train_costs.pair_update(gold, gold)), {})

    def test_pairs_move_by_their_own_step_shared_with_the_right_phrases_at_risk(self):
        trainer = train_costs.Trainer(step=200, clip=1500, pair_step=100, pair_clip=150)
        known = {self.WO, self.ITTE, self.ITTE_WRONG, self.TE}
        wrong = ("", "を言って", [self.WO, self.ITTE, self.TE], 1.0, "general")
        # A right phrase crossing を → 炒っ: making that pair dearer risks it; another crossing
        # を → 言っ's rival pair from the same right id (を → て) is risked by making を → 言っ cheaper.
        right = [("", "を炒って", [self.WO, self.ITTE_WRONG, self.TE], 1.0, "general"),
                 ("", "をて", [self.WO, self.TE], 1.0, "general")]
        outputs = [("を炒って", [self.WO, self.ITTE_WRONG, self.TE]), ("を炒って", [self.WO, self.ITTE_WRONG, self.TE]),
                   ("をて", [self.WO, self.TE])]
        trainer.round([wrong] + right, outputs, known)
        self.assertEqual(trainer.current_pairs(), {(156, 830): -100 / 3, (830, 307): -100, (156, 790): 50, (790, 307): 50})
        for _ in range(3):
            trainer.round([wrong], outputs[:1], known)
        self.assertEqual(trainer.pair_weights[(830, 307)], -150)  # clipped by the pair clip
        # Averaged over the four rounds; the pairs one phrase asked for stay out at min_touched 2.
        self.assertEqual(trainer.averaged_pairs(min_touched=1)[(830, 307)], round((-100 - 150 * 3) / 4))
        self.assertEqual(trainer.averaged_pairs(min_touched=2), {})
        # The word moves keep their own step and clip: 100 (shared with the right phrase), then 200 a round.
        self.assertEqual(trainer.averaged(min_touched=1)[self.ITTE_WRONG], round((100 + 300 + 500 + 700) / 4))

    def test_without_a_pair_step_pairs_stay(self):
        trainer = train_costs.Trainer(step=200, clip=1500)
        trainer.round([self.sentence_wrong()], [("を炒って", [self.WO, self.ITTE_WRONG, self.TE])],
                      {self.WO, self.ITTE, self.ITTE_WRONG, self.TE})
        self.assertEqual(trainer.current_pairs(), {})
        self.assertTrue(trainer.current())

    def sentence_wrong(self):
        return ("", "を言って", [self.WO, self.ITTE, self.TE], 1.0, "general")

    def test_pair_table_lists_pairs_in_id_order(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "pairs.tsv")
            train_costs.write_pair_table(path, {(830, 307): -100, (0, 156): 12}, "note")
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        self.assertTrue(lines[0].startswith("# right id") and "note" in lines[0])
        self.assertEqual(lines[1:], ["0\t156\t12", "830\t307\t-100", ""])


class RouteMovesTest(unittest.TestCase):
    """The function-word routes: connection moves by class pair, shared by the cells of the class."""
    POS = {0: "BOS/EOS,*,*,*,*,*,BOS/EOS", 156: "助詞,格助詞,一般,*,*,*,を", 307: "助詞,接続助詞,*,*,*,*,て",
           560: "名詞,接尾,助数詞,*,*,*,*", 790: "動詞,自立,*,*,五段・ラ行,連用タ接続,*",
           830: "動詞,自立,*,*,五段・ワ行促音便,連用タ接続,*", 700: "動詞,自立,*,*,一段,連用形,*",
           1285: "名詞,一般,*,*,*,*,*", 1286: "名詞,一般,*,*,*,*,*", 1283: "名詞,サ変接続,*,*,*,*,*"}
    WO, TE, ITTE = ("を", "ヲ", 156, 156), ("て", "テ", 307, 307), ("言っ", "イッ", 830, 830)
    IRU = ("居", "イ", 700, 700)
    NOUN, KO = ("異", "イ", 1285, 1285), ("個", "コ", 560, 560)

    def routes(self, evidence=0.0, clip=400):
        return train_costs.RouteMoves(train_costs.route_classes(self.POS), step=100, clip=clip, evidence=evidence)

    def test_function_words_keep_their_id_and_content_words_share_a_class_by_form(self):
        classes = train_costs.route_classes(self.POS)
        self.assertEqual([classes[i] for i in (156, 560)], [("function", 156), ("function", 560)])
        self.assertEqual(classes[790], classes[830])  # one form, two conjugation types
        self.assertNotEqual(classes[830], classes[700])  # another form
        self.assertEqual(classes[1285], classes[1286])
        self.assertNotEqual(classes[1285], classes[1283])
        self.assertNotIn(0, classes)
        routes = self.routes()
        # Only pairs with a function word on a side move; the start before a counter does.
        cases = [((156, 830), True), ((830, 307), True), ((0, 560), True), ((560, 1316), True),
                 ((1285, 1283), False), ((0, 1285), False), ((830, 1316), False)]
        for pair, moves in cases:
            with self.subTest(pair=pair):
                self.assertEqual(routes.key(pair) is not None, moves)

    def test_a_split_moves_every_cell_of_both_routes_scaled_by_the_evidence(self):
        # を言って read as を異て: を → the verb form and the form → て cheaper, for 炒っ's cells too
        # (never written there); を → a common noun and that noun → て dearer, for every noun of the
        # class. The start → を and て → end routes are on both paths and stay.
        gold, chosen = [self.WO, self.ITTE, self.TE], [self.WO, self.NOUN, self.TE]
        cheaper = [(156, 790), (156, 830), (790, 307), (830, 307)]
        dearer = [(156, 1285), (156, 1286), (1285, 307), (1286, 307)]
        # (evidence, phrases asking, right phrases crossing を → noun, the move's size)
        cases = [(0, 1, 0, 100), (1, 1, 0, 50), (3, 1, 0, 25), (1, 3, 0, 75), (0, 1, 1, 100)]
        for evidence, asking, right, size in cases:
            with self.subTest(evidence=evidence, asking=asking, right=right):
                routes = self.routes(evidence)
                for k in range(asking):
                    routes.wrong(gold, chosen, 1.0, f"phrase {k}")
                for _ in range(right):
                    routes.right([self.WO, self.NOUN], 1.0)
                routes.finish(shrink=1.0)
                # A right phrase crossing を → noun shares the risk of both moves out of を (dearer: it
                # crosses that route; cheaper: it crosses a rival route from を): half as far.
                want = {**{c: -size for c in cheaper}, **{c: size for c in dearer}}
                for c in cheaper[:2] + dearer[:2]:
                    want[c] /= 1 + right
                self.assertEqual({c: round(w, 6) for c, w in routes.current().items()}, want)

    def test_a_route_moved_by_few_phrases_stays_out_of_the_averaged_table(self):
        routes = self.routes(clip=150)
        for _ in range(2):
            routes.wrong([self.KO], [self.WO], 1.0, "こ")
            routes.finish(shrink=1.0)
        self.assertEqual(routes.averaged(rounds=2, min_touched=2), {})
        averaged = routes.averaged(rounds=2, min_touched=1)
        self.assertEqual(averaged[(0, 560)], round((-100 - 150) / 2))  # the second move clipped
        self.assertEqual(averaged[(156, 1316)], round((100 + 150) / 2))

    def test_the_trainer_adds_the_routes_cells_to_the_single_pairs(self):
        trainer = train_costs.Trainer(step=200, clip=1500, pair_step=100, pair_clip=800, routes=self.routes())
        known = {self.WO, self.ITTE, self.NOUN, self.TE}
        trainer.round([("", "を言って", [self.WO, self.ITTE, self.TE], 1.0, "general")],
                      [("を異て", [self.WO, self.NOUN, self.TE])], known)
        pairs = trainer.current_pairs()
        self.assertEqual(pairs[(156, 830)], -100 - 100)  # the single pair and its route
        self.assertEqual(pairs[(156, 790)], -100)  # the route alone
        self.assertEqual(train_costs.Trainer(step=200, clip=1500, pair_step=100, pair_clip=800).averaged_pairs(), {})
        self.assertEqual(trainer.averaged_pairs(min_touched=1, route_min_touched=1)[(156, 790)], -100)
        self.assertNotIn((156, 790), trainer.averaged_pairs(min_touched=1, route_min_touched=2))


class TrainingSetTest(unittest.TestCase):
    def test_leaves_out_held_out_lines_and_measured_phrases(self):
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, "broad"))
            software = ["ファイルを開きます。設定を変更します", "ファイルを保存します。設定を変更します"]
            general = ["東京駅で待ち合わせ、ファイルを保存します"]
            with open(os.path.join(work, "text.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(software) + "\n")
            with open(os.path.join(work, "broad", "text.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(general) + "\n")
            with open(os.path.join(work, "held.tsv"), "w", encoding="utf-8") as f:
                f.write("へんこうします\t設定を変更します\n")
            analysed = []

            def analyse(phrases):
                analysed.append(list(phrases))
                return [[[p, "1285", "1285", "ア"]] for p in phrases]

            with mock.patch.object(train_costs, "HELD_SETS", [os.path.join(work, "held.tsv")]), \
                    mock.patch.object(train_costs.count_words, "side", lambda line: "dev" if line.startswith("ファイルを開") else "train"), \
                    mock.patch.object(train_costs.count_words, "analyse", analyse):
                sentences = train_costs.load_training_set(work, 0, 2.0, 1)
        # The line held out by count_words.side is gone whole, so is a measured phrase of a training
        # line; the general text's phrase the software text has is kept once, as software text.
        self.assertEqual(analysed, [["ファイルを保存します"], ["東京駅で待ち合わせ"]])
        self.assertEqual([(s[1], s[3], s[4]) for s in sentences],
                         [("ファイルを保存します", 1.0, "software"), ("東京駅で待ち合わせ", 2.0, "general")])

    def test_development_pairs_join_while_held_out_halves_stay_out(self):
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, "broad"))
            for name in ("text.txt", os.path.join("broad", "text.txt")):
                with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                    f.write("ファイルを保存します\n")
            development, held = os.path.join(work, "dev.tsv"), os.path.join(work, "held.tsv")
            with open(development, "w", encoding="utf-8") as f:
                # Kept; its analysis reading otherwise; the held-out half's reading; the software text's.
                f.write("かわ\t川|河\nはし\t箸\nいし\t石\nふぁいるをほぞんします\tファイルを保存します\n")
            with open(held, "w", encoding="utf-8") as f:
                f.write("いし\t意志\n")
            readings = {"川": "カワ", "箸": "ハシラ", "石": "イシ", "ファイルを保存します": "ファイルヲホゾンシマス"}

            def analyse(phrases):
                return [[[p, "1285", "1285", readings[p]]] for p in phrases]

            with mock.patch.object(train_costs, "HELD_SETS", [development, held]), \
                    mock.patch.object(train_costs.count_words, "side", lambda line: "train"), \
                    mock.patch.object(train_costs.count_words, "analyse", analyse):
                sentences = train_costs.load_training_set(work, 0, 1.0, 1, [development], 3.0)
        self.assertEqual([(s[0], s[1], s[2], s[3], s[4]) for s in sentences],
                         [("ふぁいるをほぞんします", "ファイルを保存します", [("ファイルを保存します", "ファイルヲホゾンシマス", 1285, 1285)],
                           1.0, "software"),
                          ("かわ", "川", [("川", "カワ", 1285, 1285)], 3.0, "development")])

    def test_conversions_to_keep_train_at_their_weight_less_the_measured_ones(self):
        with tempfile.TemporaryDirectory() as work:
            pinned, held = os.path.join(work, "PinnedTest.cpp"), os.path.join(work, "held.tsv")
            with open(pinned, "w", encoding="utf-8") as f:
                # Kept; its analysis reading otherwise; a measured set's phrase.
                f.write('{u"かわ", u"川"}, {u"はし", u"箸"}, {u"いし", u"石"},\n')
            with open(held, "w", encoding="utf-8") as f:
                f.write("いし\t石\n")
            readings = {"川": "カワ", "箸": "ハシラ", "石": "イシ"}
            with mock.patch.object(train_costs, "HELD_SETS", [held]), \
                    mock.patch.object(train_costs, "REGRESSION_SET", held), \
                    mock.patch.object(train_costs.count_words, "analyse",
                                      lambda phrases: [[[p, "1285", "1285", readings[p]]] for p in phrases]):
                kept = train_costs.kept_training_pairs([pinned], 5.0)
        self.assertEqual(kept, [("かわ", "川", [("川", "カワ", 1285, 1285)], 5.0, "kept")])


class WidePairsTest(unittest.TestCase):
    SETTEI, SI = ("設定", "セッテイ", 1283, 1283), ("し", "シ", 600, 600)
    LONG = ("東西南北上下左右前後春夏秋冬朝昼晩一二三四五六七八九十百千", "トウザイ", 1285, 1285)
    WIDE_POS = {**POS, 1283: "名詞,サ変接続,*,*,*,*,*", 600: "動詞,自立,*,*,サ変・スル,連用形,*"}

    def test_leftover_runs_are_what_the_phrase_cut_leaves_out(self):
        long = "東西南北上下左右前後春夏秋冬朝昼晩一二三四五六七八九十百千万億兆京"
        lines = ["[OK]ボタンをクリックして、ファイルを保存します", "東京駅で待つ、" + long + "。短いXX", "Fileを保存"]
        # A kept phrase (ファイルを保存します) and runs under six characters (短い, を保存) are not leftovers;
        # a run inside a mixed chunk is, and so is a long chunk whole (its windows are taken later).
        self.assertEqual(train_costs.leftover_runs(lines), ["ボタンをクリックして", long])

    def test_windows_are_two_or_three_word_groups_never_the_whole_nor_opening_on_a_suffix_verb(self):
        sentences = [("", "", [SENRO, WO, self.SETTEI, self.SI, TA, TOKYO, EKI, NI])]
        sentences += [("", "", [TOKYO, EKI, NI, SENRO, GA, KA, TA])] * 2
        windows = train_costs.group_windows(sentences, self.WIDE_POS)
        # Groups 線路を|設定|した|東京駅に and 東京駅に|線路が|買った: した東京駅に opens on the する of 設定,
        # 線路を設定 and 設定した are too short, and the second sentence's three groups are its whole.
        self.assertEqual([(n, r, t) for n, r, t, _ in windows],
                         [(2, "せんろがかった", "線路が買った"), (2, "とうきょうえきにせんろが", "東京駅に線路が"),
                          (1, "せっていしたとうきょうえきに", "設定した東京駅に"), (1, "せんろをせっていした", "線路を設定した")])
        self.assertEqual(windows[0][3], [SENRO, GA, KA, TA])

    def test_wide_pairs_take_leftovers_then_windows_read_alike_by_unidic(self):
        sentence = ("", "東京駅に線路が買った", [TOKYO, EKI, NI, SENRO, GA, KA, TA])
        leftovers = {"software": [("せんろがかう", "線路が買う", [SENRO, GA, KAU]), ("えきにかう", "駅に買う", [EKI, NI, KAU])],
                     "general": [("とうざいにせんろがかった", self.LONG[0] + "に線路が買った", [self.LONG, NI, SENRO, GA, KA, TA])]}
        asked = []
        # UniDic reads 駅に買う otherwise (say, as a name): left out.
        readings = {"線路が買う": "せんろがかう", "駅に買う": "えきにかいう", "線路が買った": "せんろがかった",
                    "東京駅に線路が": "とうきょうえきにせんろが"}
        pairs = train_costs.wide_pairs([sentence], leftovers, POS, 10, {"とうきょうえきにせんろが"}, {"えきに"},
                                       {"software": 1.0, "general": 0.5, "window": 2.0},
                                       lambda texts: asked.extend(texts) or [readings.get(t) for t in texts])
        # The long leftover is too long to train whole but gives its window 線路が買った (seen twice, so
        # first); 東京駅に線路が reads as a measured phrase and is never asked about.
        self.assertEqual([(r, t, w, k) for r, t, _, w, k in pairs],
                         [("せんろがかう", "線路が買う", 1.0, "leftover"), ("せんろがかった", "線路が買った", 2.0, "window")])
        self.assertEqual(asked, ["線路が買う", "駅に買う", "線路が買った"])
        self.assertEqual(len(train_costs.wide_pairs([sentence], leftovers, POS, 1, set(), set(),
                                                    {"software": 1.0, "general": 0.5, "window": 2.0},
                                                    lambda texts: [readings.get(t) for t in texts])), 1)

    @unittest.skipUnless(os.path.isdir(train_costs.UNIDIC), "needs unidic-mecab")
    def test_unidic_reads_the_pieces_with_mecab(self):
        self.assertEqual(train_costs.unidic_readings(["東京駅で待つ", "ヴァヴァヴァ"]), ["とうきょうえきでまつ", None])
        pairs = [("とうきょうえきでまつ", "東京駅で待つ"), ("ひがしきょうえきでまつ", "東京駅で待つ")]
        self.assertEqual(train_costs.readings_agree(pairs), pairs[:1])


class SourceWeightTest(unittest.TestCase):
    def test_word_groups_and_windows_weigh_by_the_share_the_general_text_writes(self):
        # Made-up pairs: 駅に is written once by each text, 線路が only by the general text, 買う only by
        # the software text; 東京駅に線路が is a window of the general phrase; 川 no phrase writes.
        kawa = ("川", "カワ", 1285, 1285)
        sentences = [("えきにかう", "駅に買う", [EKI, NI, KAU], 1.0, "software"),
                     ("えきにせんろが", "駅に線路が", [EKI, NI, SENRO, GA], 0.4, "general"),
                     ("とうきょうえきにせんろが", "東京駅に線路が", [TOKYO, EKI, NI, SENRO, GA], 0.4, "general"),
                     ("えきに", "駅に", [EKI, NI], 2.0, "word group"),
                     ("せんろが", "線路が", [SENRO, GA], 2.0, "word group"),
                     ("かう", "買う", [KAU], 2.0, "word group"),
                     ("えきにせんろが", "駅に線路が", [EKI, NI, SENRO, GA], 1.0, "window"),
                     ("かわ", "川", [kawa], 1.0, "window"),
                     ("せんろが", "線路が", [SENRO, GA], 3.0, "development")]
        weighed = train_costs.weigh_derived_pairs(sentences, 0.5, POS)
        # 駅に: half its writings are the general text's (東京駅 stays one group, so it writes 東京駅に).
        self.assertEqual([(s[1], s[3], s[4]) for s in weighed],
                         [("駅に買う", 1.0, "software"), ("駅に線路が", 0.4, "general"), ("東京駅に線路が", 0.4, "general"),
                          ("駅に", 1.5, "word group"), ("線路が", 1.0, "word group"),
                          ("買う", 2.0, "word group"), ("駅に線路が", 0.5, "window"), ("川", 1.0, "window"),
                          ("線路が", 3.0, "development")])
        self.assertEqual(train_costs.weigh_derived_pairs(sentences, 1.0, POS), sentences)

    def test_source_factors_name_general_or_development(self):
        self.assertEqual(train_costs.source_factors([]), {"general": 1.0, "development": 1.0})
        self.assertEqual(train_costs.source_factors(["general=0.5", "development=0"]),
                         {"general": 0.5, "development": 0.0})
        for spec in ("software=0.5", "general", "general=x", "general=-1", "general=nan"):
            with self.subTest(spec), self.assertRaises(SystemExit):
                train_costs.source_factors([spec])


class StartPairsTest(unittest.TestCase):
    def test_pairs_go_on_from_a_table_and_the_prior_pulls_them_back_to_it(self):
        start = {(0, 1285): -50.0, (5, 6): 30.0}
        trainer = train_costs.Trainer(step=200, clip=1500, pair_step=100, pair_clip=800, start_pairs=start, prior=0.5)
        self.assertEqual(trainer.current_pairs(), start)
        # 東京 was right, 駅 chosen: the start → 駅 pair goes 100 dearer, then half way back to its -50;
        # start → 東京, in no table, 100 cheaper and half way back to none.
        trainer.round([("", "東京", [TOKYO], 1.0, "software")], [("駅", [EKI])], {TOKYO, EKI})
        self.assertEqual(trainer.pair_weights[(0, 1285)], 0)
        self.assertEqual(trainer.pair_weights[(0, 1293)], -50)
        # A pair of the table no phrase moves stays in the averaged table however few phrases touched it.
        self.assertEqual(trainer.averaged_pairs(min_touched=5), {(5, 6): 30})


class KeepMarginInTrainingTest(unittest.TestCase):
    EKI2 = ("益", "エキ", 1283, 1283)
    TOU2 = ("東", "トウ", 560, 560)
    KYOU = ("今日", "キョウ", 1285, 1285)
    ICHI = ("一", "イチ", 1285, 1285)

    def test_a_kept_conversion_nearer_its_rival_than_the_margin_trains_against_the_rival(self):
        batch = [("えき", "駅", [EKI], 5.0, "kept"), ("とうきょう", "東京", [TOKYO], 5.0, "kept"),
                 ("とう", "等", [TOU], 5.0, "kept"), ("えき", "駅", [EKI], 1.0, "software"),
                 ("いち", "一", [self.ICHI], 5.0, "kept")]
        outputs = [("駅", [EKI]), ("東京", [TOKYO]), ("東", [self.TOU2]), ("駅", [EKI]), ("一", [self.ICHI])]
        candidates = {
            "えき": [("駅", -1.0, [("駅", "エキ")]), ("益", -1.5, [("益", "エキ")])],
            "とうきょう": [("東京", -1.0, [("東京", "トウキョウ")]), ("東今日", -3.0, [("東", "トウ"), ("今日", "キョウ")])],
            # The rival is the converter's own number, no entry to move.
            "いち": [("一", -1.0, [("一", "イチ")]), ("1", -1.2, [("1", "イチ")])],
        }
        asked = []

        def candidates_of(readings):
            asked.extend(readings)
            return [candidates[r] for r in readings]

        entries = train_costs.spelling_entries({EKI: 10, self.EKI2: 20, ("益", "エキ", 1285, 1285): 30, TOKYO: 5,
                                                TOU: 1, self.TOU2: 1, self.KYOU: 1, self.ICHI: 1})
        got, near = train_costs.margin_outputs(batch, outputs, candidates_of, 1.0, entries)
        # Only the kept conversions the converter gets right are asked about; 駅 is 0.5 above 益, within
        # the margin, so it trains as if 益 (its cheapest entry) had been chosen; the lost 等 stays lost
        # as it came, the ordinary phrase and the far or unmovable rivals stay right.
        self.assertEqual(asked, ["えき", "とうきょう", "いち"])
        self.assertEqual(near, 1)
        self.assertEqual(got, [("益", [self.EKI2])] + outputs[1:])
        trainer = train_costs.Trainer(step=200, clip=1500)
        right, wrong, _ = trainer.round(batch, got, set(entries.values()))
        self.assertEqual((right, wrong), (3, 2))
        moves = trainer.current()
        self.assertLess(moves[EKI], 0)
        self.assertGreater(moves[self.EKI2], 0)
        self.assertNotIn(TOKYO, moves)


class VariantTargetTest(unittest.TestCase):
    TOKI = ("時", "トキ", 1313, 1313)
    TOKI_KANA = ("とき", "トキ", 1313, 1313)
    KANSUU = ("関数", "カンスウ", 1285, 1285)
    KANSUU2 = ("巻数", "カンスウ", 1285, 1285)
    WO = ("を", "ヲ", 158, 158)
    # UniDic's lexemes of the made-up texts: the two spellings of とき are one word, 関数 and 巻数 are not.
    LEXEMES = {"ときを": (("26231", "トキ", ""), ("41407", "ヲ", "")), "時を": (("26231", "トキ", ""), ("41407", "ヲ", "")),
               "関数を": (("7661", "カンスウ", ""), ("41407", "ヲ", "")),
               "巻数を": (("7660", "カンスウ", ""), ("41407", "ヲ", ""))}

    def test_a_variant_only_difference_is_not_trained_and_a_real_error_still_is(self):
        batch = [("ときを", "ときを", [self.TOKI_KANA, self.WO], 1.0, "software"),
                 ("かんすうを", "関数を", [self.KANSUU, self.WO], 1.0, "general"),
                 ("ときを", "ときを", [self.TOKI_KANA, self.WO], 5.0, "kept"),
                 ("かんすうを", "関数を", [self.KANSUU, self.WO], 1.0, "software")]
        outputs = [("時を", [self.TOKI, self.WO]), ("巻数を", [self.KANSUU2, self.WO]), ("時を", [self.TOKI, self.WO]),
                   ("関数を", [self.KANSUU, self.WO])]
        asked = []

        def lexemes_of(texts):
            asked.extend(texts)
            return [self.LEXEMES.get(t) for t in texts]

        pairs, got, variants = train_costs.variant_outputs(batch, outputs, lexemes_of)
        # Only the wrong ordinary pairs are read; a pinned spelling stays wrong as it came.
        self.assertEqual(asked, ["ときを", "時を", "関数を", "巻数を"])
        self.assertEqual(variants, 1)
        self.assertEqual(pairs, batch)
        self.assertEqual(got, [("ときを", [self.TOKI, self.WO])] + outputs[1:])
        trainer = train_costs.Trainer(step=200, clip=1500)
        right, wrong, _ = trainer.round(batch, got, {self.TOKI, self.TOKI_KANA, self.KANSUU, self.KANSUU2, self.WO})
        self.assertEqual((right, wrong), (2, 2))
        moves = trainer.current()
        # 時 moves only for the pinned pair (dearer); the ordinary pair asked nothing of it.
        self.assertAlmostEqual(moves[self.TOKI], 200 * 5 / (5 + 1))
        self.assertLess(moves[self.KANSUU], 0)
        self.assertGreater(moves[self.KANSUU2], 0)

    def test_variant_words_beside_a_real_error_move_nothing_while_the_error_still_trains(self):
        suru = ("する", "スル", 610, 610)
        ki, ki2 = ("木", "キ", 1285, 1285), ("気", "キ", 1285, 1285)
        # 関数をするときを (gold) came out as 巻数をする時を: 時 is とき spelt otherwise, 巻数 a real error;
        # 気/木 are read with one kana and never taken for variants.
        batch = [("かんすうをするときを", "関数をするときを", [self.KANSUU, self.WO, suru, self.TOKI_KANA, self.WO], 1.0,
                  "software"),
                 ("きを", "気を", [ki2, self.WO], 1.0, "software")]
        outputs = [("巻数をする時を", [self.KANSUU2, self.WO, suru, self.TOKI, self.WO]), ("木を", [ki, self.WO])]
        lexemes = {"時": (("26231", "トキ", ""),), "とき": (("26231", "トキ", ""),), "関数": (("7661", "カンスウ", ""),),
                   "巻数": (("7660", "カンスウ", ""),), "巻数をする時を": (), "関数をするときを": None, "気を": (1,),
                   "木を": (2,)}
        asked = []

        def lexemes_of(texts):
            asked.append(list(texts))
            return [lexemes[t] for t in texts]

        pairs, got, variants = train_costs.variant_outputs(batch, outputs, lexemes_of, words_too=True)
        self.assertEqual(variants, 0)
        self.assertEqual(asked[1], ["とき", "巻数", "時", "関数"])
        self.assertEqual(got, [("巻数をする時を", [self.KANSUU2, self.WO, suru, self.TOKI_KANA, self.WO]), outputs[1]])
        trainer = train_costs.Trainer(step=200, clip=1500)
        trainer.round(pairs, got, {self.KANSUU, self.KANSUU2, self.WO, suru, self.TOKI, self.TOKI_KANA, ki, ki2})
        moves = trainer.current()
        self.assertNotIn(self.TOKI, moves)
        self.assertNotIn(self.TOKI_KANA, moves)
        self.assertLess(moves[self.KANSUU], 0)
        self.assertGreater(moves[ki], 0)
        # Without the option the variant word trains with the error.
        _, plain, _ = train_costs.variant_outputs(batch, outputs, lexemes_of)
        self.assertEqual(plain, outputs)

    def test_with_a_weight_a_variant_stays_wrong_and_moves_that_much(self):
        batch = [("ときを", "ときを", [self.TOKI_KANA, self.WO], 2.0, "software")]
        outputs = [("時を", [self.TOKI, self.WO])]
        pairs, got, variants = train_costs.variant_outputs(batch, outputs, lambda texts: [self.LEXEMES[t] for t in texts],
                                                           weight=0.25)
        self.assertEqual((pairs, got, variants), ([batch[0][:3] + (0.5, "software")], outputs, 1))
        trainer = train_costs.Trainer(step=200, clip=1500)
        self.assertEqual(trainer.round(pairs, got, {self.TOKI, self.TOKI_KANA, self.WO})[:2], (0, 1))
        self.assertLess(trainer.current()[self.TOKI_KANA], 0)

    def test_a_text_unidic_does_not_know_is_no_variant(self):
        batch = [("ときを", "ときを", [self.TOKI_KANA, self.WO], 1.0, "software")]
        outputs = [("時を", [self.TOKI, self.WO])]
        got = train_costs.variant_outputs(batch, outputs, lambda texts: [None, self.LEXEMES["時を"]])
        self.assertEqual(got, (batch, outputs, 0))

    @unittest.skipUnless(os.path.isdir(train_costs.UNIDIC), "needs unidic-mecab")
    def test_unidic_gives_spellings_of_one_word_one_lexeme(self):
        read = train_costs.unidic_lexemes(["その時に", "そのときに", "さらに良い", "更によい", "関数を", "巻数を", "ヴァヴァヴァ"])
        self.assertEqual(read[0], read[1])
        self.assertEqual(read[2], read[3])
        self.assertNotEqual(read[4], read[5])
        self.assertEqual(read[4][1], ("41407", "ヲ", ""))
        self.assertIsNone(read[6])


class VariantClassesTest(unittest.TestCase):
    # Made-up MeCab rows (lemma id, kana, form, class, spelling) of each text: one lexeme, two spellings.
    ROWS = {"あわない": [("242", "アワ", "未然形", "動詞", "あわ"), ("27438", "ナイ", "終止形", "助動詞", "ない")],
            "合わない": [("242", "アワ", "未然形", "動詞", "合わ"), ("27438", "ナイ", "終止形", "助動詞", "ない")],
            "ときに": [("26231", "トキ", "", "名詞", "とき"), ("28178", "ニ", "", "助詞", "に")],
            "時に": [("26231", "トキ", "", "名詞", "時"), ("28178", "ニ", "", "助詞", "に")],
            "さらに": [("14449", "サラニ", "", "副詞", "さらに")], "更に": [("14449", "サラニ", "", "副詞", "更に")],
            "よい": [("38988", "ヨイ", "終止形", "形容詞", "よい")], "良い": [("38988", "ヨイ", "終止形", "形容詞", "良い")]}
    ALL_BUT_VERBS = frozenset(train_costs.UNIDIC_CLASSES) - {"動詞"}

    @classmethod
    def mecab(cls, command, input, **_):
        with_class = "%f[0]" in " ".join(command)
        rows = [["\t".join(row if with_class else row[:3]) for row in cls.ROWS[t]] + ["EOS"] for t in input.split("\n")[:-1]]
        return mock.Mock(stdout="\n".join(r for text in rows for r in text) + "\n")

    def test_only_the_named_classes_count_as_variants_and_a_verb_spelt_otherwise_trains(self):
        # (reading, gold, chosen): one lexeme spelt two ways, of a verb, a formal noun, an adverb, an adjective.
        cases = [("あわない", "合わない", "あわない"), ("ときに", "時に", "ときに"), ("さらに", "更に", "さらに"),
                 ("よい", "良い", "よい")]
        word = {t: (t, "", 1285, 1285) for c in cases for t in c[1:]}
        batch = [(c[0], c[1], [word[c[1]]], 1.0, "software") for c in cases]
        outputs = [(c[2], [word[c[2]]]) for c in cases]
        for classes, right in ((None, {"合わない", "時に", "更に", "良い"}), (self.ALL_BUT_VERBS, {"時に", "更に", "良い"}),
                               (frozenset({"名詞"}), {"時に"})):
            with self.subTest(classes=classes), mock.patch.object(train_costs.subprocess, "run", self.mecab):
                _, got, counted = train_costs.variant_outputs(batch, outputs, lambda texts: train_costs.unidic_lexemes(
                    texts, classes=classes))
                self.assertEqual(counted, len(right))
                # A variant counted right comes back as its gold text on the words the converter chose.
                self.assertEqual(got, [(c[1], out[1]) if c[1] in right else out for c, out in zip(cases, outputs)])
        # Without verbs, the verb's kanji spelling wins its move back; the variants of the rest move nothing.
        with mock.patch.object(train_costs.subprocess, "run", self.mecab):
            _, got, _ = train_costs.variant_outputs(batch, outputs, lambda texts: train_costs.unidic_lexemes(
                texts, classes=self.ALL_BUT_VERBS))
        trainer = train_costs.Trainer(step=200, clip=1500)
        trainer.round(batch, got, set(word.values()))
        moves = trainer.current()
        self.assertEqual(set(moves), {word["合わない"], word["あわない"]})
        self.assertLess(moves[word["合わない"]], 0)
        self.assertGreater(moves[word["あわない"]], 0)

    def test_class_names_are_checked(self):
        self.assertEqual(train_costs.variant_classes("名詞, 副詞,形容詞"), frozenset({"名詞", "副詞", "形容詞"}))
        for spec in ("", ",", "名詞,verb", "動詞 名詞", "noun"):
            with self.subTest(spec), self.assertRaises(SystemExit) as refused:
                train_costs.variant_classes(spec)
            self.assertIn("--variant-classes", str(refused.exception))

    def test_the_option_needs_variants(self):
        argv = ["train_costs.py", "work", "out.tsv", "--variant-classes", "名詞"]
        with mock.patch.object(sys, "argv", argv), self.assertRaises(SystemExit) as refused:
            train_costs.main()
        self.assertIn("need --variants", str(refused.exception))

    @unittest.skipUnless(os.path.isdir(train_costs.UNIDIC), "needs unidic-mecab")
    def test_unidic_reads_a_verb_spelt_two_ways_as_two_words_when_verbs_are_left_out(self):
        texts = ["いかなければ", "行かなければ", "その時に", "そのときに", "さらに良い", "更によい", "あわない", "合わない"]
        every = train_costs.unidic_lexemes(texts, classes=frozenset(train_costs.UNIDIC_CLASSES))
        self.assertEqual(every, train_costs.unidic_lexemes(texts))
        read = train_costs.unidic_lexemes(texts, classes=self.ALL_BUT_VERBS)
        self.assertEqual((every[0], every[6]), (every[1], every[7]))
        self.assertNotEqual(read[0], read[1])
        self.assertNotEqual(read[6], read[7])
        # Only the verb keeps its spelling: the auxiliaries after it read alike.
        self.assertEqual(read[0][1:], read[1][1:])
        self.assertEqual((read[2], read[4]), (read[3], read[5]))


class VariantSourcesTest(unittest.TestCase):
    """The variant target restricted to the pairs of some sources: the rest train toward their spelling."""
    TOKI, TOKI_KANA = ("時", "トキ", 1285, 1285), ("とき", "トキ", 1285, 1285)
    KAWA = ("川", "カワ", 1285, 1285)

    @staticmethod
    def lexemes_of(texts):
        # Made-up lexemes: 時 and とき are one word, everything else is its own spelling.
        return [("lexeme", t.replace("時", "とき")) for t in texts]

    def batch(self):
        toki, kana = self.TOKI, self.TOKI_KANA
        # (pair, chosen words): each conversion only spells 時/とき otherwise than its pair. ときを is written
        # twice by the general text's phrases and once by the software text's; えきにときを only by the
        # software text's; ときにかう by no phrase.
        rows = [(("えきにときを", "駅に時を", [EKI, NI, toki, WO], 1.0, "software"), [EKI, NI, kana, WO]),
                (("せんろがときを", "線路がときを", [SENRO, GA, kana, WO], 0.5, "general"), [SENRO, GA, toki, WO]),
                (("かわでときを", "川でときを", [self.KAWA, DE, kana, WO], 0.5, "general"), [self.KAWA, DE, toki, WO]),
                (("ときに", "ときに", [kana, NI], 0.5, "development"), [toki, NI]),
                (("ときを", "ときを", [kana, WO], 1.0, "word group"), [toki, WO]),
                (("えきにときを", "駅に時を", [EKI, NI, toki, WO], 1.0, "window"), [EKI, NI, kana, WO]),
                (("ときにかう", "時に買う", [toki, NI, KAU], 1.0, "leftover"), [kana, NI, KAU]),
                (("ときを", "時を", [toki, WO], 5.0, "kept"), [kana, WO])]
        return [r[0] for r in rows], [("".join(w[0] for w in r[1]), r[1]) for r in rows]

    def test_only_the_named_sources_variants_count_right(self):
        batch, outputs = self.batch()
        cases = [("every source", None, ["software", "general", "general", "development", "word group", "window",
                                          "leftover"]),
                 ("general: its phrases and the word group it writes more", {"general"},
                  ["general", "general", "word group"]),
                 ("general and development", {"general", "development"},
                  ["general", "general", "development", "word group"]),
                 ("software: its phrase, the window it writes and the leftover nobody writes", {"software"},
                  ["software", "window", "leftover"])]
        for name, sources, counted in cases:
            with self.subTest(name):
                takes = train_costs.variant_target_of(batch, sources, POS)
                pairs, got, variants = train_costs.variant_outputs_by_source(batch, outputs, takes,
                                                                             lexemes_of=self.lexemes_of)
                self.assertEqual(pairs, batch)
                self.assertEqual(variants, len(counted))
                right = [s[4] for s, out in zip(batch, got) if out[0] == s[1]]
                self.assertEqual(right, counted)
                # A counted variant keeps the words it chose; a pair not taken keeps its wrong output as it came.
                for s, out, before in zip(batch, got, outputs):
                    self.assertEqual(out[1], before[1])
                    if out[0] != s[1]:
                        self.assertEqual(out, before)

    def test_a_weighed_variant_of_a_source_not_named_trains_at_its_full_weight(self):
        batch, outputs = self.batch()
        takes = train_costs.variant_target_of(batch, {"general"}, POS)
        pairs, got, variants = train_costs.variant_outputs_by_source(batch, outputs, takes, lexemes_of=self.lexemes_of,
                                                                     weight=0.5)
        self.assertEqual((got, variants), (outputs, 3))
        self.assertEqual([p[3] for p in pairs], [1.0, 0.25, 0.25, 0.5, 0.5, 1.0, 1.0, 5.0])
        # The software pair's spelling is trained: 時 cheaper, とき dearer.
        trainer = train_costs.Trainer(step=200, clip=1500)
        trainer.round(pairs[:1], got[:1], {self.TOKI, self.TOKI_KANA, EKI, NI, WO})
        self.assertLess(trainer.current()[self.TOKI], 0)
        self.assertGreater(trainer.current()[self.TOKI_KANA], 0)

    def test_source_names_are_checked(self):
        self.assertIsNone(train_costs.variant_sources([]))
        self.assertEqual(train_costs.variant_sources(["general"]), {"general"})
        self.assertEqual(train_costs.variant_sources(["general,development", "software"]),
                         {"general", "development", "software"})
        for specs in (["genral"], ["general,"], [""], ["kept"], ["word group"]):
            with self.subTest(specs), self.assertRaises(SystemExit):
                train_costs.variant_sources(specs)

    def test_the_command_refuses_a_bad_source_and_one_without_the_variant_target(self):
        for extra in (["--variant-sources", "general"], ["--variants", "--variant-sources", "games"]):
            with self.subTest(extra), mock.patch.object(sys, "argv", ["train_costs.py", "work", "out.tsv"] + extra), \
                    mock.patch.object(train_costs, "load_training_set") as load, self.assertRaises(SystemExit) as stop:
                train_costs.main()
            self.assertIn("--variant", str(stop.exception.code))
            load.assert_not_called()


class ReportSetsTest(unittest.TestCase):
    def test_report_measures_the_extra_development_sets_beside_dev_and_general(self):
        got = train_costs.report_sets(["domain/dev.tsv"], [os.path.join(HERE, "general-dev-all.tsv")])
        self.assertEqual(got, [os.path.join(HERE, "dev.tsv"), os.path.join(HERE, "general-dev.tsv"),
                               os.path.abspath("domain/dev.tsv")])

    def test_a_set_trained_on_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            trained = os.path.join(tmp, "general-dev-all.tsv")
            with self.assertRaises(SystemExit) as refused:
                train_costs.report_sets([os.path.join(tmp, ".", "general-dev-all.tsv")], [trained])
            self.assertIn("trained on", str(refused.exception))


def product_table_options():
    """The table options the product build passes dictbuilder (KanaKanjiDefaultDictionary/CMakeLists.txt)."""
    with open(os.path.join(HERE, "..", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    return set(re.findall(r"optional_table\((--[a-z-]+)", text)) | set(re.findall(r"(--meaning-[a-z]+) \$", text))


class DictbuilderCommandTest(unittest.TestCase):
    """Training converts against dictionaries it builds itself; one built with fewer tables than the
    product's would train the moves against rules the shipped dictionary does not share."""
    TABLES = ["connection-counts.tsv", "unidic-costs.tsv", "unidic-words.tsv", "meaning-classes.tsv",
              "meaning-pairs.tsv", "counter-digits.tsv", "web-spellings.tsv", "basic-words.tsv", "word-counts.tsv"]

    def command(self, costs, missing=()):
        for name in self.TABLES:
            if name not in missing:
                open(os.path.join(costs, name), "w").close()
        enamdict = os.path.join(costs, "enamdict")
        open(enamdict, "w").close()
        options = argparse.Namespace(dictbuilder="dictbuilder", edict="edict", enamdict=enamdict, ipadic="ipadic",
                                     parameters="-", kanjidic="kanjidic")
        return train_costs.dictbuilder_command(options, "out", "adjustments.tsv", pairs="pairs.tsv", costs=costs)

    def test_passes_every_table_the_product_build_does_from_the_folder_given(self):
        with tempfile.TemporaryDirectory() as costs:
            command = self.command(costs)
            self.assertEqual(product_table_options() - set(command), set())
            for option, name in (("--web-spellings", "web-spellings.tsv"), ("--basic-words", "basic-words.tsv"),
                                 ("--counter-digits", "counter-digits.tsv")):
                with self.subTest(option):
                    self.assertEqual(command[command.index(option) + 1], os.path.join(costs, name))

    def test_a_table_the_folder_lacks_is_left_out_as_the_build_does(self):
        cases = [("web-spellings.tsv", "--web-spellings"), ("basic-words.tsv", "--basic-words"),
                 ("counter-digits.tsv", "--counter-digits"), ("meaning-pairs.tsv", "--meaning-classes")]
        for name, option in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as costs:
                self.assertNotIn(option, self.command(costs, missing={name}))


if __name__ == "__main__":
    unittest.main()
