#!/usr/bin/env python3
"""Checks of unidic_connections.py on a three-id dictionary and a UniDic matrix written here.

usage: python3 -m unittest discover -s KanaKanjiDefaultDictionary/costs -p 'test_*.py'
"""
import array
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "unidic_connections.py")

# UniDic's interaction between ids 1-3: every row and column sums to nothing, and no reflection of it
# is itself, so a matrix read the wrong way round (left id for right) shows.
INTERACTION = {(1, 1): 200, (1, 2): -50, (1, 3): -150, (2, 1): -100, (2, 2): 50, (2, 3): 50,
               (3, 1): -100, (3, 3): 100}


def ipadic_cost(r, l):
    """ipadic's own costs: row and column offsets of their own, and twice UniDic's interaction."""
    return 1000 + 50 * r - 20 * l + 2 * INTERACTION.get((r, l), 0)


class UnidicConnectionsTest(unittest.TestCase):
    def write_fixture(self, folder):
        ipadic = os.path.join(folder, "ipadic")
        os.makedirs(ipadic)
        words = [("を", 1, "ヲ"), ("が", 2, "ガ"), ("に", 3, "ニ"), ("へ", 4, "ヘ")]  # へ: no UniDic entry
        with open(os.path.join(ipadic, "Auxil.csv"), "w", encoding="euc-jp") as f:
            for surface, i, reading in words:
                f.write(f"{surface},{i},{i},100,助詞,格助詞,一般,*,*,*,{surface},{reading},{reading}\n")
        with open(os.path.join(ipadic, "left-id.def"), "w", encoding="euc-jp") as f:
            # Ids 1 and 2 named as content words, so that only 3's joins carry grammar.
            f.write("0 BOS/EOS,*,*,*,*,*,BOS/EOS\n1 名詞,一般,*,*,*,*,*\n2 動詞,自立,*,*,五段・ワ行促音便,基本形,*\n"
                    "3 助詞,格助詞,一般,*,*,*,を\n4 助詞,格助詞,一般,*,*,*,へ\n")
        with open(os.path.join(ipadic, "matrix.def"), "w", encoding="utf-8") as f:
            f.write("5 5\n")
            for r in range(5):
                for l in range(5):
                    f.write(f"{r} {l} {ipadic_cost(r, l) if r and l else 0}\n")
        lex = os.path.join(folder, "lex.csv")
        with open(lex, "w", encoding="utf-8") as f:
            for surface, i, reading in words[:3]:
                # UniDic's ids differ from ipadic's: ipadic id i is UniDic's left 5 - i, right i + 1.
                f.write(",".join([surface, str(5 - i), str(i + 1), "100", "助詞", "格助詞"] + ["*"] * 18 + [reading]) + "\n")
        # UniDic's matrix.bin: its two sizes, then right id + right size * left id, one value each.
        right_size, left_size = 5, 5
        matrix = array.array("h", [right_size, left_size] + [0] * (right_size * left_size))
        for r in range(1, 4):
            for l in range(1, 4):
                matrix[2 + (r + 1) + right_size * (5 - l)] = 3000 + 7 * r + 11 * l + INTERACTION.get((r, l), 0)
        bin_path = os.path.join(folder, "matrix.bin")
        with open(bin_path, "wb") as f:
            matrix.tofile(f)
        counts = os.path.join(folder, "counts.tsv")
        with open(counts, "w", encoding="utf-8") as f:
            f.write("# surface\treading\tleft id\tright id\tcount\n")
        return lex, bin_path, ipadic, counts

    def run_script(self, *flags):
        with tempfile.TemporaryDirectory() as folder:
            lex, bin_path, ipadic, counts = self.write_fixture(folder)
            out = os.path.join(folder, "out.tsv")
            subprocess.run([sys.executable, "-B", SCRIPT, *flags, lex, bin_path, ipadic, counts, out],
                           check=True, capture_output=True)
            with open(out, encoding="utf-8") as f:
                return {(int(r), int(l)): int(c) for r, l, c in
                        (line.split("\t") for line in f if not line.startswith("#"))}

    def test_the_interaction_lands_on_ipadics_means(self):
        # Matched in spread, UniDic's interaction (x 2) on ipadic's row and column means gives back
        # ipadic's own matrix; UniDic's offsets (7 r + 11 l) and id numbering leave no trace, and the
        # id UniDic lacks and the sentence's start and end get no row.
        want = {(r, l): ipadic_cost(r, l) for r in range(1, 4) for l in range(1, 4)}
        self.assertEqual(self.run_script("--spread"), want)
        # The least-squares line finds the same scale here, the two interactions agreeing exactly.
        self.assertEqual(self.run_script(), want)
        # Each id here maps to one UniDic id, so a soft minimum of its pairs is their mean.
        self.assertEqual(self.run_script("--spread", "--soft-min", "40"), want)

    def test_grammar_scope_keeps_only_the_joins_that_carry_grammar(self):
        want = {(r, l): ipadic_cost(r, l) for r in range(1, 4) for l in range(1, 4) if 3 in (r, l)}
        self.assertEqual(self.run_script("--spread", "--grammar"), want)

    def test_which_joins_carry_grammar(self):
        sys.path.insert(0, HERE)
        from unidic_connections import grammar_join
        noun = "名詞,一般,*,*,*,*,*"
        cases = [
            ("助詞,格助詞,一般,*,*,*,を", "動詞,自立,*,*,五段・ワ行促音便,基本形,*", True),  # を|吸う
            (noun, "助動詞,*,*,*,特殊・ダ,基本形,だ", True),                                   # 名詞|だ
            ("動詞,自立,*,*,一段,連用形,*", "動詞,非自立,*,*,一段,基本形,*", True),            # 見|いる
            (noun, "形容詞,接尾,*,*,形容詞・アウオ段,基本形,っぽい", True),                     # 名詞|っぽい
            ("動詞,自立,*,*,五段・カ行イ音便,連用形,*", noun, True),                           # 書き|名詞
            ("形容詞,自立,*,*,形容詞・アウオ段,連用テ接続,*", noun, True),                     # 高く|名詞
            ("動詞,自立,*,*,五段・ワ行促音便,基本形,*", noun, False),                          # 吸う|名詞
            ("動詞,自立,*,*,五段・ラ行,基本形-促音便,*", noun, False),                        # an end form's variant
            (noun, "動詞,自立,*,*,一段,連用形,*", False),                                      # 名詞|見
            (noun, "名詞,サ変接続,*,*,*,*,*", False),
            ("名詞,接尾,一般,*,*,*,*", noun, False),                                          # a noun suffix is no verb
            ("BOS/EOS,*,*,*,*,*,BOS/EOS", noun, False),
        ]
        for before, after, grammar in cases:
            with self.subTest(before=before, after=after):
                self.assertEqual(grammar_join(before, after), grammar)


if __name__ == "__main__":
    unittest.main()
