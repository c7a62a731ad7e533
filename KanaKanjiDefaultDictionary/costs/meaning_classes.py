#!/usr/bin/env python3
"""Counts which clause follows which in the corpus text, for the dictionary's meaning classes.

Cuts each MeCab (mecab-ipadic) analysed sentence into clauses the way the converter does (a clause
starts at a content word or a prefix after anything but a prefix), takes each clause's head (its last
word that weighs in the meaning context: a content word, a dependent verb or a noun suffix), keyed by
its base form (買い, 買う and 買っ share one), and counts head-to-head pairs of neighbouring clauses.
Then the meaning-classes tool clusters the heads and writes the tables the dictionary build reads.

usage: meaning_classes.py [--general GENERAL_TEXT [--general-weight W]] [--repeats N] [--general-repeats N] TEXT OUT_HEAD_PAIRS
The held-out and development lines (count_words.side) are never counted; nor are the general text's
lines that the main text has too (they are counted with the main text, or held out, there). A
repeated sentence counts at most N times, as in count_words.
Writes "previous head TAB next head TAB count" lines (an empty head: a clause without one), counts scaled to whole numbers as in count_words.
"""
import argparse
import collections

import count_words
from count_words import side, without_repeats

FORMAT = ["-F", "%m\t%phl\t%phr\t%f[6]\n", "-U", "%m\t%phl\t%phr\t*\n", "-E", "EOS\n"]

# Word classes of the context ids, as the converter sorts them: 3 start or end, 0 prefix-like
# (opens a clause but does not let one start after it), 1 content word, 2 everything else.
START, PREFIX, CONTENT, OTHER = 3, 0, 1, 2


def _between(c, lo, hi):
    return lo <= c <= hi


def word_type(cid):
    if cid in (0, 1316):
        return START
    if cid == 6 or _between(cid, 557, 560) or cid == 1315:
        return PREFIX
    if (_between(cid, 561, 867) or _between(cid, 1283, 1296) or _between(cid, 1306, 1309) or _between(cid, 11, 52)
            or _between(cid, 555, 556) or _between(cid, 1281, 1282) or cid == 1314 or _between(cid, 1, 5) or cid == 9):
        return CONTENT
    return OTHER


def starts_clause(previous_rid, lid):
    """Whether a word of left id `lid` after one of right id `previous_rid` opens a new clause."""
    r, l = word_type(lid), word_type(previous_rid)
    if r == START or l == START:
        return False
    return r in (PREFIX, CONTENT) and l != PREFIX


def weighs_in(lid, rid):
    """Whether a word's meaning counts for its clause: a content word, a dependent verb or a noun suffix."""
    return (_between(lid, 895, 1280) or _between(rid, 895, 1280) or _between(lid, 1297, 1305)
            or _between(rid, 1297, 1305) or word_type(lid) == CONTENT or word_type(rid) == CONTENT)


def clause_heads(sentence):
    """The head of each clause of `sentence` ((surface, lid, rid, base form) tuples) in order: the base
    form (the surface when MeCab gives none) of the clause's last word that weighs in, or None."""
    heads = []
    head, open_clause, previous_rid = None, False, 0
    for surface, lid, rid, base in sentence:
        lid, rid = int(lid), int(rid)
        if open_clause and starts_clause(previous_rid, lid):
            heads.append(head)
            head = None
        open_clause = True
        if weighs_in(lid, rid):
            head = surface if base == "*" else base
        previous_rid = rid
    if open_clause:
        heads.append(head)
    return heads


def analyse(lines):
    return count_words.analyse(lines, FORMAT)


def count_pairs(sentences, pairs, weight=1):
    """Adds `weight` to `pairs` for each two neighbouring clause heads (None: a clause without one)."""
    for sentence in sentences:
        heads = clause_heads(sentence)
        for a, b in zip(heads, heads[1:]):
            pairs[(a, b)] += weight


def main():
    options = argparse.ArgumentParser(description="Counts neighbouring clause heads of the corpus text.")
    options.add_argument("text_path")
    options.add_argument("pairs_path")
    options.add_argument("--general", help="general text, counted apart and weighted")
    options.add_argument("--general-weight", type=float, default=1.0)
    options.add_argument("--repeats", type=int, default=0, help="the most times one sentence of the main text counts (0: no limit)")
    options.add_argument("--general-repeats", type=int, default=0, help="the same for the general text")
    options = options.parse_args()
    with open(options.text_path, encoding="utf-8") as f:
        lines = sorted(set(l.strip() for l in f if l.strip()))
    train = [l for l in lines if side(l) == "train"]
    main_pairs = collections.Counter()
    count_pairs(without_repeats(analyse(train), options.repeats), main_pairs)
    general_pairs = collections.Counter()
    if options.general:
        with open(options.general, encoding="utf-8") as f:
            general_lines = sorted(set(l.strip() for l in f if l.strip()) - set(lines))
        count_pairs(without_repeats(analyse(general_lines), options.general_repeats), general_pairs)
    if not options.general_weight > 0:
        raise SystemExit("the general text's weight must be above zero")
    scale = max(1.0, 1.0 / options.general_weight)
    joined = collections.Counter({k: round(scale * n) for k, n in main_pairs.items()})
    for k, n in general_pairs.items():
        joined[k] += max(1, round(scale * options.general_weight * n))
    with open(options.pairs_path, "w", encoding="utf-8") as out:
        for (a, b), n in sorted(joined.items(), key=lambda kv: (-kv[1], kv[0][0] or "", kv[0][1] or "")):
            out.write(f"{a or ''}\t{b or ''}\t{n}\n")


if __name__ == "__main__":
    main()
