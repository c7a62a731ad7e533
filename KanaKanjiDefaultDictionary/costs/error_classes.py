#!/usr/bin/env python3
"""Counts the wrong conversions of reading/expected tables by the kind of error a reader sees.

Each wrong phrase's expected text is analysed by MeCab with mecab-ipadic (the sets' readings come
from the same analysis) and set against the words the converter chose (kanakanji-convert --path);
where the two paths differ over a stretch of the reading, the stretch is put in the first class
that fits:
- variant: the same words written otherwise (こと for 事, ない for 無い, 旅だつ for 旅立つ), which no
  reader minds;
- function word: a content word spelt with kanji takes in a particle or auxiliary of the expected
  text (での未使用 for でのみ使用, 手はならない for てはならない);
- split: an expected content word comes out as two or more words (足廃止 for 足は石);
- obscure: the chosen word has a kanji outside the common ones kanjidic grades while the expected
  one has none;
- domain word: the chosen noun is one the corpus counts at least ten times as often as the expected
  one while general Japanese (UniDic's costs) rates the expected one more common (先頭 for 戦闘);
- rare homophone: general Japanese rates the chosen word rarer than the expected one (巻数 for 関数);
- other: anything else (a homophone of about the same standing, a different reading of the text).
A phrase counts once in every class one of its stretches falls in; "reader-visible" counts the
phrases with a stretch outside "variant".

usage: error_classes.py CONVERT DICTIONARY FILE...
"""
import collections
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import count_words  # noqa: E402
import evaluate  # noqa: E402
import train_costs  # noqa: E402

CLASSES = ["function word", "split", "obscure", "domain word", "rare homophone", "other", "variant"]
FUNCTION_POS = ("助詞", "助動詞")
CONTENT_POS = ("名詞", "動詞", "形容詞", "副詞", "連体詞", "接頭詞", "感動詞", "接続詞")
GOLD_FORMAT = ["-F", "%m\t%f[7]\t%f[0]\n", "-U", "%m\t*\t%f[0]\n", "-E", "EOS\n"]
# A domain word is counted this many times as often as the word meant.
DOMAIN_RATIO = 10


def has_kanji(text):
    return any("\u4e00" <= c <= "\u9fff" or c == "々" for c in text)


def is_kana(text):
    return all("\u3041" <= c <= "\u30fc" for c in text)


def written_otherwise(a, b):
    """Whether two words of one reading and part of speech differ only in how much is written in kana
    (事 and こと, 旅立っ and 旅だっ): the kanji of one are among those of the other."""
    if a["pos"].split(",")[0] != b["pos"].split(",")[0]:
        return False
    ka, kb = {c for c in a["surface"] if has_kanji(c)}, {c for c in b["surface"] if has_kanji(c)}
    return ka <= kb or kb <= ka


def to_katakana(text):
    return "".join(chr(ord(c) + 0x60) if "\u3041" <= c <= "\u3096" else c for c in text)


def spans(words):
    """(start, end) of each word in the reading, in kana."""
    out, at = [], 0
    for w in words:
        out.append((at, at + len(w["reading"])))
        at += len(w["reading"])
    return out


def regions(gold, chosen):
    """The stretches where the two paths differ: (gold words, chosen words) between shared boundaries."""
    g_spans, c_spans = spans(gold), spans(chosen)
    g_ends, c_ends = {e for _, e in g_spans}, {e for _, e in c_spans}
    cuts = sorted(g_ends & c_ends)
    out, start = [], 0
    for cut in cuts:
        g = [w for w, (s, e) in zip(gold, g_spans) if s >= start and e <= cut]
        c = [w for w, (s, e) in zip(chosen, c_spans) if s >= start and e <= cut]
        if "".join(w["surface"] for w in g) != "".join(w["surface"] for w in c):
            out.append((g, c, start))
        start = cut
    return out


class Judge:
    """Classifies the stretches by the tables of the costs folder and kanjidic's grades."""

    def __init__(self, counts, general, common_kanji, pos_of_id):
        self.counts, self.general, self.common_kanji, self.pos_of_id = counts, general, common_kanji, pos_of_id

    def rate(self, surface, reading):
        """UniDic's lowest cost of the spelling (any part of speech), or None."""
        return self.general.get((surface, to_katakana(reading)))

    def classify(self, gold, chosen, start):
        g_spans = [(s + start, e + start) for s, e in spans(gold)]
        c_spans = [(s + start, e + start) for s, e in spans(chosen)]
        if len(gold) == len(chosen) and all(gs == cs for gs, cs in zip(g_spans, c_spans)) and all(
                written_otherwise(g, c) for g, c in zip(gold, chosen) if g["surface"] != c["surface"]):
            return "variant"
        for c, (cs, ce) in zip(chosen, c_spans):
            if not has_kanji(c["surface"]) or not c["pos"].startswith(CONTENT_POS):
                continue
            for g, (gs, ge) in zip(gold, g_spans):
                if g["pos"].startswith(FUNCTION_POS) and gs < ce and cs < ge:
                    return "function word"
        for g, (gs, ge) in zip(gold, g_spans):
            if g["pos"].startswith(CONTENT_POS) and sum(1 for cs, ce in c_spans if cs >= gs and ce <= ge) >= 2:
                return "split"
        gold_text = "".join(w["surface"] for w in gold)
        chosen_text = "".join(w["surface"] for w in chosen)
        rare = {ch for ch in chosen_text if has_kanji(ch) and ch not in self.common_kanji}
        if rare and not any(has_kanji(ch) and ch not in self.common_kanji for ch in gold_text):
            return "obscure"
        if len(gold) == 1 and len(chosen) == 1:
            g, c = gold[0], chosen[0]
            g_rate, c_rate = self.rate(g["surface"], g["reading"]), self.rate(c["surface"], c["reading"])
            g_count, c_count = self.counts.get(g["surface"], 0), self.counts.get(c["surface"], 0)
            if (c["pos"].startswith("名詞") and c_count >= DOMAIN_RATIO * max(1, g_count) and g_rate is not None
                    and (c_rate is None or g_rate < c_rate)):
                return "domain word"
            if g_rate is not None and (c_rate is None or c_rate > g_rate):
                return "rare homophone"
        return "other"


def gold_paths(texts):
    """The expected texts' words (surface, hiragana reading, part of speech), None where MeCab knows a word not."""
    out = subprocess.run(count_words.mecab_command() + GOLD_FORMAT, input="\n".join(texts) + "\n", capture_output=True, text=True,
                         check=True).stdout
    paths, words = [], []
    for row in out.split("\n"):
        if row == "EOS":
            paths.append(words)
            words = []
        elif row:
            surface, reading, pos = (row.split("\t") + ["", ""])[:3]
            words.append(None if reading == "*" else {"surface": surface, "reading": count_words.to_hiragana(reading),
                                                      "pos": pos})
    return [None if any(w is None for w in p) else p for p in paths]


def count_classes(rows, outputs, gold, judge):
    """Per class the number of wrong phrases with a stretch of it; also "wrong" and "reader-visible"."""
    table = collections.Counter()
    for (reading, expected), (text, words), g in zip(rows, outputs, gold):
        if evaluate.is_right(text, expected):
            continue
        table["wrong"] += 1
        chosen = [{"surface": s, "reading": count_words.to_hiragana(r), "pos": judge.pos_of_id.get(lid, "")}
                  for s, r, lid, _ in words]
        if g is None or "".join(w["reading"] for w in g) != reading or "".join(w["reading"] for w in chosen) != reading:
            kinds = {"other"}
        else:
            kinds = {judge.classify(gw, cw, start) for gw, cw, start in regions(g, chosen)} or {"variant"}
        for kind in kinds:
            table[kind] += 1
        if kinds - {"variant"}:
            table["reader-visible"] += 1
    return table


def load_judge(ipadic="/usr/share/mecab/dic/ipadic", kanjidic="/usr/share/edict/kanjidic"):
    counts = collections.Counter()
    with open(os.path.join(HERE, "word-counts.tsv"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                fields = line.rstrip("\n").split("\t")
                counts[fields[0]] += int(fields[4])
    general = {}
    with open(os.path.join(HERE, "unidic-costs.tsv"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                surface, reading, _, cost = line.rstrip("\n").split("\t")
                key = (surface, reading)
                general[key] = min(general.get(key, int(cost)), int(cost))
    common = set()
    with open(kanjidic, encoding="euc-jp", errors="replace") as f:
        for line in f:
            fields = line.split()
            if fields and any(x[0] == "G" and x[1:].isdigit() and int(x[1:]) <= 8 for x in fields[1:]):
                common.add(fields[0])
    pos_of_id = {}
    with open(os.path.join(ipadic, "left-id.def"), encoding="euc-jp") as f:
        for line in f:
            number, name = line.rstrip("\n").split(" ", 1)
            pos_of_id[int(number)] = name
    return Judge(counts, general, common, pos_of_id)


def main():
    args = sys.argv[1:]
    converter, dictionary = args.pop(0), args.pop(0)
    judge = load_judge()
    print("set\t" + "\t".join(["wrong", "reader-visible"] + CLASSES))
    for path in args:
        rows = [r for r in evaluate.read_rows(path) if len(r) == 2]
        outputs = train_costs.convert(converter, dictionary, [r[0] for r in rows], 2)
        gold = gold_paths([r[1].split("|")[0] for r in rows])
        table = count_classes(rows, outputs, gold, judge)
        print(os.path.basename(path) + "\t" + "\t".join(str(table[k]) for k in ["wrong", "reader-visible"] + CLASSES))


if __name__ == "__main__":
    main()
