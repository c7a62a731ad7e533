#!/usr/bin/env python3
"""Checks of verbs_alone.py: which of edict's words make the set, and what counts as right."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import verbs_alone  # noqa: E402

EDICT = [
    "誘う [さそう] /(v5u,vt) to invite/to ask/(P)/\n",
    "刺す [さす] /(v5s,vt) to pierce/(P)/\n",
    "滲む(P);にじむ [にじむ(P)] /(v5m,vi) to run (of ink)/(P)/\n",
    "誘う [いざなう] /(v5u,vt) to invite (literary)/\n",
    "左右 [さそう] /(n) left and right/(P)/\n",
    "居る [いる] /(v1,vi) to be/(P)/\n",
    "暗い [くらい] /(adj-i) dark/(P)/\n",
]


class VerbsAloneTest(unittest.TestCase):
    def test_common_verbs_and_adjectives_with_every_common_spelling_of_their_reading(self):
        # さす and いる are under three kana; いざなう is not a common word.
        self.assertEqual(verbs_alone.rows(EDICT), [
            ("くらい", "くらい|暗い"),
            ("さそう", "さそう|左右|誘う"),  # a common noun of the reading counts as right too
            ("にじむ", "にじむ|滲む"),        # the (P) markers of heads and readings are left out
        ])

    def test_common_nouns_with_every_common_spelling_of_their_reading(self):
        # 左右 is the only common noun of three kana or more; 誘う is a verb.
        self.assertEqual(verbs_alone.rows(EDICT, nouns=True), [("さそう", "さそう|左右|誘う")])


if __name__ == "__main__":
    unittest.main()
