#!/usr/bin/env python3
"""Per-spelling word costs from UniDic for the spellings of mecab-ipadic.

usage: unidic_costs.py UNIDIC_LEX_CSV IPADIC_FOLDER OUT_TABLE
UniDic's word costs were trained on a balanced corpus of modern Japanese, so they tell how common a
spelling is in general text. For every word of mecab-ipadic (surface, reading, left id) that UniDic
also lists with that surface and reading (its kana field, the reading of the surface form) and a
matching part of speech, the table keeps UniDic's lowest cost: surface TAB katakana reading TAB
ipadic left id TAB cost. The part of speech must match so that a rare noun spelt like a common
particle does not take the particle's cost. The dictionary build makes these costs
relative within each ipadic part of speech, so only their spread matters.
"""
import csv
import glob
import os
import sys


# ipadic's part of speech (with its second level where it decides) to UniDic's first level.
IPADIC_TO_UNIDIC = {
    "名詞": {"名詞", "代名詞", "形状詞"},
    "名詞,接尾": {"名詞", "接尾辞"},
    "名詞,代名詞": {"代名詞", "名詞"},
    "動詞": {"動詞"},
    "動詞,接尾": {"動詞", "接尾辞"},
    "形容詞": {"形容詞"},
    "形容詞,接尾": {"形容詞", "接尾辞"},
    "副詞": {"副詞"},
    "助詞": {"助詞"},
    "助動詞": {"助動詞"},
    "接頭詞": {"接頭辞"},
    "連体詞": {"連体詞"},
    "接続詞": {"接続詞"},
    "感動詞": {"感動詞"},
    "フィラー": {"感動詞"},
    "記号": {"記号", "補助記号"},
}


def unidic_classes(pos1, pos2):
    return IPADIC_TO_UNIDIC.get(f"{pos1},{pos2}") or IPADIC_TO_UNIDIC.get(pos1, set())


def ipadic_words(folder):
    """(surface, reading) to the set of (left id, UniDic classes) of ipadic's words."""
    words = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.csv"))):
        with open(path, encoding="euc-jp", errors="replace") as f:
            for row in csv.reader(f):
                if len(row) >= 12:
                    words.setdefault((row[0], row[11]), set()).add((int(row[1]), row[4], row[5]))
    return words


def main():
    lex_path, ipadic_folder, out_path = sys.argv[1:4]
    wanted = ipadic_words(ipadic_folder)
    best = {}  # (surface, reading, UniDic class) to the lowest cost
    with open(lex_path, encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) < 25 or (row[0], row[24]) not in wanted:
                continue
            key = (row[0], row[24], row[4])
            cost = int(row[3])
            if key not in best or cost < best[key]:
                best[key] = cost
    rows = {}
    for (surface, reading), ids in wanted.items():
        for lid, pos1, pos2 in ids:
            costs = [best[(surface, reading, c)] for c in unidic_classes(pos1, pos2) if (surface, reading, c) in best]
            if costs:
                rows[(surface, reading, lid)] = min(costs)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("# surface\treading\tipadic left id\tUniDic's lowest word cost of the spelling, reading and part of speech\n")
        for (surface, reading, lid), cost in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2])):
            out.write(f"{surface}\t{reading}\t{lid}\t{cost}\n")
    print(f"unidic_costs: {len(rows)} ipadic words of {len(wanted)} spellings found in UniDic")


if __name__ == "__main__":
    main()
