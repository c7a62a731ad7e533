#!/usr/bin/env python3
"""Words of UniDic that mecab-ipadic and edict lack, with UniDic's word costs.

usage: unidic_words.py UNIDIC_LEX_CSV IPADIC_FOLDER EDICT_FILE OUT_TABLE
UniDic lists compounds (既読, 英英), given names (龍一) and place names (備後) that neither ipadic
nor edict has. The table keeps the rows that can join the system dictionary as they stand: a class
that maps onto an ipadic class without conjugation (common nouns, proper nouns, adverbs, noun
affixes), a spelling of two or more characters made of kanji and kana with at least one kanji, no
numeral, kana that the reading produces, a spelling and reading ipadic and edict do not have, and a
reading they do not spell in katakana (a loanword's). A word kept so also keeps its spellings in
hiragana that UniDic rates no rarer than the kept spelling (おぬし beside お主), where ipadic and edict
lack them: such a word is mostly written in kana, and with its kanji spelling alone the converter
could only give the kanji.
Each row: surface TAB katakana reading TAB UniDic class TAB UniDic's lowest word cost. The
dictionary build maps the class onto ipadic's and the cost onto ipadic's scale for that class.
"""
import csv
import glob
import os
import sys
import unicodedata

# UniDic's part of speech (its first four fields) to the class name the table carries.
CLASSES = {
    ("名詞", "普通名詞", "一般", "*"): "普通名詞",
    ("名詞", "普通名詞", "サ変可能", "*"): "サ変可能",
    ("名詞", "普通名詞", "サ変形状詞可能", "*"): "サ変可能",
    ("名詞", "普通名詞", "形状詞可能", "*"): "形状詞可能",
    ("名詞", "普通名詞", "副詞可能", "*"): "副詞可能",
    ("名詞", "普通名詞", "助数詞可能", "*"): "普通名詞",
    ("名詞", "固有名詞", "一般", "*"): "固有名詞",
    ("名詞", "固有名詞", "人名", "一般"): "人名",
    ("名詞", "固有名詞", "人名", "姓"): "姓",
    ("名詞", "固有名詞", "人名", "名"): "名",
    ("名詞", "固有名詞", "地名", "一般"): "地名",
    ("名詞", "固有名詞", "地名", "国"): "国",
    ("形状詞", "一般", "*", "*"): "形状詞",
    ("副詞", "*", "*", "*"): "副詞",
    ("代名詞", "*", "*", "*"): "代名詞",
    ("接頭辞", "*", "*", "*"): "接頭辞",
    ("接尾辞", "名詞的", "一般", "*"): "接尾辞",
    ("接尾辞", "名詞的", "助数詞", "*"): "助数詞",
}

HONORIFIC_CLASSES = {"普通名詞", "サ変可能", "形状詞可能", "代名詞"}

# The tags of edict's first sense that make the dictionary build skip a line.
OBSCURE_TAGS = {"arch", "obs", "obsc", "rare", "vulg", "X"}

NUMERALS = set("〇一二三四五六七八九十百千万億兆")


def is_kanji(c):
    return "\u4e00" <= c <= "\u9fff" or "\u3400" <= c <= "\u4dbf" or c in "々〆"


def is_hiragana(c):
    return "\u3041" <= c <= "\u3096"


def is_katakana(c):
    return "\u30a1" <= c <= "\u30fa" or c == "ー"


def to_katakana(text):
    return "".join(chr(ord(c) + 0x60) if is_hiragana(c) else c for c in text)


def kana_in_order(surface, reading):
    """Whether the kana of `surface` appear in `reading` in order, as they stand (見とり read ミドリ
    is left out): a spelling with kana the reading lacks is never what was typed."""
    at = 0
    for c in to_katakana(surface):
        if is_kanji(c):
            continue
        found = reading.find(c, at)
        if found < 0:
            return False
        at = found + 1
    return True


def skip_reason(row):
    """Why a UniDic lexicon row gives no word ("" when it gives one): its class, its conjugation, its
    reading or its spelling."""
    if len(row) < 25:
        return "malformed"
    if tuple(row[4:8]) not in CLASSES:
        return "class"
    if row[8] != "*":
        return "conjugated"
    surface = unicodedata.normalize("NFKC", row[0])
    reading = row[24]
    # A variant reading of the entry (a voiced form, 備後 read ビンゴノ) is not what one types for it.
    if not reading or not all(is_katakana(c) for c in reading) or reading != row[10]:
        return "reading"
    # Another spelling of a word (何如 for 如何) or a kanji spelling of a loanword (洋卓 for テーブル,
    # 仙迷 for センチメートル): the word people type has its own entry. Names have a kana lemma.
    lemma = row[11]
    if "-" in lemma or row[16] == "外" or (any(is_kanji(c) for c in lemma) and lemma != row[12]):
        return "variant"
    if len(surface) < 2 or not all(is_kanji(c) or is_hiragana(c) or is_katakana(c) for c in surface):
        return "spelling"
    if not any(is_kanji(c) for c in surface) or all(c in NUMERALS for c in surface):
        return "spelling"
    # An honorific お or ご before a kanji word starts a common noun or pronoun as a kanji does (お主,
    # お河童頭); given names so spelt (お市) are old ones.
    honorific = CLASSES[tuple(row[4:8])] in HONORIFIC_CLASSES and surface[0] in "おご" and is_kanji(surface[1])
    first = 1 if honorific else 0
    if not is_kanji(surface[first]) or surface[first] == "々" or not kana_in_order(surface, reading):
        return "spelling"
    return ""


def ipadic_spellings(folder):
    spellings = set()
    for path in sorted(glob.glob(os.path.join(folder, "*.csv"))):
        with open(path, encoding="euc-jp", errors="replace") as f:
            for row in csv.reader(f):
                if len(row) >= 12:
                    spellings.add((unicodedata.normalize("NFKC", row[0]), row[11]))
    return spellings


def leading_tags(sense):
    """The comma-separated tags of the parenthesised groups that open a sense ("(pn) (arch) you")."""
    tags = set()
    sense = sense.lstrip(" ")
    while sense[:1] in ("(", "{"):
        close = sense.find(")" if sense[0] == "(" else "}")
        if close < 0:
            break
        if sense[0] == "(":
            tags.update(sense[1:close].split(","))
        sense = sense[close + 1 :].lstrip(" ")
    return tags


def edict_spellings(path):
    """(spelling, katakana reading) of every line of edict (EUC-JP, "SPELLING [READING] /.../") the
    dictionary build keeps: one whose first sense is archaic or obscure (お主) joins no dictionary."""
    spellings = set()
    with open(path, encoding="euc-jp", errors="replace") as f:
        for line in f:
            head, _, rest = line.partition(" ")
            reading = rest[1 : rest.find("]")] if rest.startswith("[") else head
            senses = rest[rest.find("/") + 1 :].split("/") if "/" in rest else [""]
            if leading_tags(senses[0]) & OBSCURE_TAGS:
                continue
            spellings.add((unicodedata.normalize("NFKC", head), to_katakana(unicodedata.normalize("NFKC", reading))))
    return spellings


def unidic_words(rows, known):
    """(surface, reading, class) to the lowest cost of the rows that survive, and the skip counts.
    `known` holds the (spelling, reading) pairs of ipadic and edict."""
    # A reading spelt in katakana as it reads is a loanword's: a kanji spelling of it is ateji (印矩).
    loanwords = {reading for surface, reading in known if surface == reading}
    best = {}
    skipped = {}
    for row in rows:
        why = skip_reason(row)
        surface = unicodedata.normalize("NFKC", row[0]) if not why else ""
        if not why and (surface, row[24]) in known:
            why = "known"
        elif not why and row[24] in loanwords:
            why = "loanword"
        if why:
            skipped[why] = skipped.get(why, 0) + 1
            continue
        key = (surface, row[24], CLASSES[tuple(row[4:8])])
        cost = int(row[3])
        if key not in best or cost < best[key]:
            best[key] = cost
    return best, skipped


def kana_spellings(rows, best, known):
    """(surface, reading, class) to cost of the hiragana spellings of the words in `best` (as
    unidic_words gives it) that UniDic rates no rarer than the word's kept spelling of that class, less
    the (spelling, reading) pairs `known` holds."""
    kana = {}
    for row in rows:
        # Class, conjugation and reading as a kept word's; only the spelling (kana alone, another
        # spelling of the lemma) keeps it out.
        if skip_reason(row) not in ("variant", "spelling"):
            continue
        surface, reading = unicodedata.normalize("NFKC", row[0]), row[24]
        if len(surface) < 2 or not all(is_hiragana(c) for c in surface) or to_katakana(surface) != reading:
            continue
        key = (surface, reading, CLASSES[tuple(row[4:8])])
        kept = best.get((row[11], reading, key[2]))
        cost = int(row[3])
        if kept is None or cost > kept or (surface, reading) in known:
            continue
        if key not in kana or cost < kana[key]:
            kana[key] = cost
    return kana


def main():
    lex_path, ipadic_folder, edict_path, out_path = sys.argv[1:5]
    known = ipadic_spellings(ipadic_folder) | edict_spellings(edict_path)
    with open(lex_path, encoding="utf-8") as f:
        rows = list(csv.reader(f))
    best, skipped = unidic_words(rows, known)
    kana = kana_spellings(rows, best, known)
    best.update(kana)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("# surface\treading\tUniDic class\tUniDic's lowest word cost (words ipadic and edict lack)\n")
        for (surface, reading, cls), cost in sorted(best.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2])):
            out.write(f"{surface}\t{reading}\t{cls}\t{cost}\n")
    print(f"unidic_words: {len(best)} words, {len(kana)} of them kana spellings; left out {', '.join(f'{n} {k}' for k, n in sorted(skipped.items()))}")


if __name__ == "__main__":
    main()
