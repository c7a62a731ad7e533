#!/usr/bin/env python3
"""Connection costs between mecab-ipadic's ids read from UniDic's connection matrix.

usage: unidic_connections.py [--spread] [--grammar] [--soft-min T] UNIDIC_LEX_CSV UNIDIC_MATRIX_BIN IPADIC_FOLDER WORD_COUNTS OUT_TABLE [TOP]
UniDic's matrix was trained on a large balanced corpus of written Japanese, so it knows how particles,
auxiliaries and verb forms join in general text, which the software text counted here teaches thinly.
Each ipadic id stands for the UniDic ids of the entries both dictionaries list (the same surface,
reading and part of speech, as unidic_costs.py matches them), weighed by the entry's corpus count
plus one and kept to its TOP (default 8) heaviest UniDic ids. A pair's UniDic cost is the weighted
mean of UniDic's costs over those ids' pairs. Each matrix's row and column means answer to its own
word costs, so only UniDic's interaction (a cost less its row's and its column's mean, over the pairs
both sides map) is taken, scaled by the least-squares line against ipadic's interaction (--spread: to
its spread instead), and put on ipadic's row and column means. Writes right id TAB left id TAB cost.
--grammar writes only the joins that carry grammar (grammar_join): how a particle or a verb form joins
does not depend on the text's subject, while the joins of two content words are where a balanced
corpus's habits part from a user's text. --soft-min T takes a soft minimum of the mapped pairs' costs
(-T log of the weighted sum of exp(-cost / T)) instead of their mean, so that one UniDic reading of an
ipadic id that joins cheaply is not drowned by its others.
"""
import array
import csv
import math
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from unidic_costs import ipadic_words, unidic_classes  # noqa: E402


def read_counts(path):
    """(surface, reading, left id) to the corpus count of word-counts.tsv."""
    counts = defaultdict(float)
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 5:
                counts[(fields[0], fields[1], int(fields[2]))] += float(fields[4])
    return counts


def id_weights(lex_path, ipadic_folder, counts, top):
    """ipadic id to ({UniDic left id: share}, {UniDic right id: share}), each kept to `top` ids."""
    wanted = ipadic_words(ipadic_folder)
    unidic = defaultdict(list)  # (surface, reading, UniDic class) to its (left id, right id)s
    with open(lex_path, encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) >= 25 and (row[0], row[24]) in wanted:
                unidic[(row[0], row[24], row[4])].append((int(row[1]), int(row[2])))
    lefts = defaultdict(lambda: defaultdict(float))
    rights = defaultdict(lambda: defaultdict(float))
    for (surface, reading), ids in wanted.items():
        for lid, pos1, pos2 in ids:
            matched = [p for c in unidic_classes(pos1, pos2) for p in unidic.get((surface, reading, c), ())]
            if not matched:
                continue
            share = (counts.get((surface, reading, lid), 0.0) + 1.0) / len(matched)
            for left, right in matched:
                lefts[lid][left] += share
                rights[lid][right] += share

    def kept(weights):
        best = sorted(weights.items(), key=lambda kv: -kv[1])[:top]
        total = sum(w for _, w in best)
        return [(u, w / total) for u, w in best]

    return {i: (kept(lefts[i]), kept(rights[i])) for i in lefts}


def class_names(ipadic_folder):
    """ipadic id to its class name in left-id.def (the same in right-id.def)."""
    names = {}
    with open(os.path.join(ipadic_folder, "left-id.def"), encoding="euc-jp", errors="replace") as f:
        for line in f:
            number, _, name = line.rstrip("\n").partition(" ")
            names[int(number)] = name
    return names


def is_grammar(name):
    """A particle or auxiliary, or a bound verb or adjective (いる of ている, しまう, っぽい)."""
    fields = name.split(",")
    return fields[0] in ("助詞", "助動詞") or (
        fields[0] in ("動詞", "形容詞") and len(fields) > 1 and fields[1] in ("非自立", "接尾"))


def grammar_join(before, after):
    """Whether the join of a word of class `before` to one of class `after` carries grammar: grammar on
    either side, or an independent verb or adjective before it in a form other than its end form
    (行か|ない, 書き|名詞; 吸う|名詞 is a join of two content words)."""
    if is_grammar(before) or is_grammar(after):
        return True
    fields = before.split(",")
    return (fields[0] in ("動詞", "形容詞") and len(fields) > 5 and fields[1] == "自立"
            and not fields[5].startswith("基本形"))


def read_matrix_def(path):
    with open(path, encoding="utf-8") as f:
        rows, columns = map(int, f.readline().split())
        costs = array.array("h", bytes(2 * rows * columns))
        for line in f:
            r, l, c = line.split()
            costs[int(r) * columns + int(l)] = int(c)
    return rows, columns, costs


def main():
    args = sys.argv[1:]
    spread = "--spread" in args
    grammar = "--grammar" in args
    args = [a for a in args if a not in ("--spread", "--grammar")]
    temperature = 0.0
    if "--soft-min" in args:
        at = args.index("--soft-min")
        temperature = float(args[at + 1])
        del args[at:at + 2]
    lex_path, matrix_path, ipadic_folder, counts_path, out_path = args[:5]
    top = int(args[5]) if len(args) > 5 else 8
    weights = id_weights(lex_path, ipadic_folder, read_counts(counts_path), top)
    matrix = array.array("h")
    with open(matrix_path, "rb") as f:
        matrix.fromfile(f, os.path.getsize(matrix_path) // 2)
    right_size = matrix[0]  # the bin is indexed right id + right_size * left id after two sizes
    rows, columns, ipadic = read_matrix_def(os.path.join(ipadic_folder, "matrix.def"))
    ids = sorted(i for i in weights if 0 < i < min(rows, columns))
    # Per UniDic left id used, the column offset; per ipadic right id, its mean over each left id.
    lefts_used = sorted({u for i in ids for u, _ in weights[i][0]})
    raw = {}
    for r in ids:
        column = {}
        for u in lefts_used:
            base = 2 + right_size * u
            if temperature > 0:
                column[u] = sum(w * math.exp(-matrix[base + ur] / temperature) for ur, w in weights[r][1])
            else:
                column[u] = sum(w * matrix[base + ur] for ur, w in weights[r][1])
        for l in ids:
            mixed = sum(w * column[u] for u, w in weights[l][0])
            raw[(r, l)] = -temperature * math.log(mixed) if temperature > 0 else mixed
    # Each matrix's row and column means are its own dictionary's business (its word costs balance
    # them), so only UniDic's interaction (the cost less its row's and column's means) is taken, put on
    # ipadic's row and column means, scaled by the least-squares line against ipadic's interaction
    # (--spread: to its spread).
    n = len(raw)

    def centred(cost):
        rows_mean, columns_mean = defaultdict(float), defaultdict(float)
        for (r, l) in raw:
            c = cost(r, l)
            rows_mean[r] += c / len(ids)
            columns_mean[l] += c / len(ids)
        grand = sum(rows_mean.values()) / len(ids)
        return rows_mean, columns_mean, grand, {(r, l): cost(r, l) - rows_mean[r] - columns_mean[l] + grand for r, l in raw}

    _, _, _, unidic_part = centred(lambda r, l: raw[(r, l)])
    ipadic_rows, ipadic_columns, ipadic_grand, ipadic_part = centred(lambda r, l: ipadic[r * columns + l])
    sxx = sum(x * x for x in unidic_part.values())
    sxy = sum(x * ipadic_part[k] for k, x in unidic_part.items())
    a = sxy / sxx
    if spread:
        a = (sum(y * y for y in ipadic_part.values()) / sxx) ** 0.5
    b = ipadic_grand
    target = {(r, l): ipadic_rows[r] + ipadic_columns[l] - ipadic_grand + a * x for (r, l), x in unidic_part.items()}
    names = class_names(ipadic_folder) if grammar else {}
    written = 0
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(f"# right id\tleft id\tcost (UniDic's matrix over {len(ids)} ipadic ids, its interaction x {a:.4f} on ipadic's means"
                  f"{', grammar joins only' if grammar else ''}{f', soft minimum at {temperature:g}' if temperature > 0 else ''})\n")
        for (r, l) in sorted(raw):
            cost = max(-32768, min(32767, round(target[(r, l)])))
            if grammar and not grammar_join(names.get(r, ""), names.get(l, "")):
                continue
            out.write(f"{r}\t{l}\t{cost}\n")
            written += 1
    print(f"unidic_connections: {len(ids)} ids, {n} pairs ({written} written), interaction scaled by {a:.4f}")


if __name__ == "__main__":
    main()
