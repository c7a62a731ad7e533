#!/usr/bin/env python3
"""Splits the corpus text into training text and held-out phrases, analyses the training text with
MeCab (mecab-ipadic) and counts every word by surface, reading, left and right id, and every run of
two or more katakana tokens (or with an unknown one) as one general noun: the katakana words ipadic lacks.

usage: count_words.py TEXT OUT_COUNTS OUT_HELDOUT_TSV OUT_DEV_TSV
The held-out and development phrases (about 3 % each, chosen by a hash of the line so repeated
lines fall on one side) are never counted. Each phrase is written as reading TAB text, the reading
from MeCab's analysis.
"""
import collections
import hashlib
import re
import subprocess
import sys

PHRASE = re.compile(r"^[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff\u3005]{6,32}$")
KATAKANA = re.compile(r"^[\u30a1-\u30fa][\u30a1-\u30fa\u30fc]*$")
GENERAL_NOUN = 1285  # ipadic's 名詞,一般
KANJI = re.compile(r"^[\u4e00-\u9fff\u3005]+$")
# ipadic's content noun ids (一般, サ変接続, 形容動詞語幹, 固有名詞, 接尾, 副詞可能): not 数, 代名詞, 非自立.
NOUN_IDS = {1283, 1285, 1287, 1288, 1289, 1290, 1291, 1292, 1293, 1294, 1297, 1298, 1299, 1300, 1303, 1305, 1314}
FORMAT = ["-F", "%m\t%phl\t%phr\t%f[7]\n", "-U", "%m\t%phl\t%phr\t*\n", "-E", "EOS\n"]


def side(line):
    h = int(hashlib.sha1(line.encode("utf-8")).hexdigest()[:8], 16) % 100
    return "heldout" if h < 3 else "dev" if h < 6 else "train"


def analyse(lines):
    out = subprocess.run(["mecab"] + FORMAT, input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    sentence = []
    for row in out.split("\n"):
        if row == "EOS":
            yield sentence
            sentence = []
        elif row:
            parts = row.split("\t")
            if len(parts) == 4:
                sentence.append(parts)


def to_hiragana(text):
    return "".join(chr(ord(c) - 0x60) if 0x30A1 <= ord(c) <= 0x30F6 else c for c in text)


def main():
    text_path, counts_path, heldout_path, dev_path = sys.argv[1:5]
    with open(text_path, encoding="utf-8") as f:
        lines = sorted(set(l.strip() for l in f if l.strip()))
    train, phrases = [], {"heldout": [], "dev": []}
    for line in lines:
        s = side(line)
        if s == "train":
            train.append(line)
        else:
            for chunk in re.split(r"[、。，．！？「」『』（）()・：:；;\s]+", line):
                if PHRASE.match(chunk):
                    phrases[s].append(chunk)
    counts = collections.Counter()
    for sentence in analyse(train):
        for surface, lid, rid, reading in sentence:
            if reading != "*":
                counts[(surface, reading, int(lid), int(rid))] += 1
        # A katakana word ipadic lacks comes out in katakana pieces (アイコ|ン, イン|ポート): the whole run
        # is counted as a general noun, so the dictionary build can add it.
        # So is a katakana word MeCab does not know at all.
        run, unknown = [], False
        for token in sentence + [None]:
            if token is not None and KATAKANA.match(token[0]):
                run.append(token[0])
                unknown = unknown or token[3] == "*"
                continue
            if len(run) >= 2 or unknown:
                word = "".join(run)
                counts[(word, word, GENERAL_NOUN, GENERAL_NOUN)] += 1
            run, unknown = [], False
        # A kanji compound ipadic lacks comes out as two or three kanji nouns (描|画, 日|時): counted whole
        # with the pieces' readings, up to four characters, so the build can add it.
        run = []
        for token in sentence + [None]:
            if token is not None and KANJI.match(token[0]) and token[3] != "*" and int(token[1]) in NOUN_IDS:
                run.append(token)
                continue
            if 2 <= len(run) <= 3 and sum(len(t[0]) for t in run) <= 4:
                counts[("".join(t[0] for t in run), "".join(t[3] for t in run), GENERAL_NOUN, GENERAL_NOUN, "compound")] += 1
            run = []
    # A compound row that repeats a whole word MeCab also produced is dropped: the word is in ipadic.
    words = {(k[0], k[1]) for k in counts if len(k) == 4}
    for key in [k for k in counts if len(k) == 5]:
        n = counts.pop(key)
        if (key[0], key[1]) not in words and n >= 2:
            counts[key[:4]] += n
    with open(counts_path, "w", encoding="utf-8") as out:
        out.write("# surface\treading\tleft id\tright id\tcount (mecab-ipadic analysis of the corpus)\n")
        for (surface, reading, lid, rid), n in sorted(counts.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2], kv[0][3])):
            out.write(f"{surface}\t{reading}\t{lid}\t{rid}\t{n}\n")
    for name, path in (("heldout", heldout_path), ("dev", dev_path)):
        unique = sorted(set(phrases[name]))
        with open(path, "w", encoding="utf-8") as out:
            for chunk, sentence in zip(unique, analyse(unique)):
                if sentence and all(r != "*" for _, _, _, r in sentence):
                    reading = to_hiragana("".join(r for _, _, _, r in sentence))
                    if re.fullmatch(r"[\u3041-\u3096\u30fc]+", reading):
                        out.write(f"{reading}\t{chunk}\n")


if __name__ == "__main__":
    main()
