#!/usr/bin/env python3
"""Generates the core's word lists that come from edict and the CLDR Japanese annotations.

Writes readings.txt, translations.txt, loanwords.txt, meanings.txt and emoji-cldr.txt into
the output folder. Deterministic: the same Debian data gives the same bytes.
"""

import argparse
import glob
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when run from the build
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edictlib  # noqa: E402
from edictlib import clean_gloss, is_hiragana_reading, is_kanji, is_katakana, katakana_to_hiragana  # noqa: E402

CLDR_FILES = (
    "/usr/share/unicode/cldr/common/annotations/ja.xml",
    "/usr/share/unicode/cldr/common/annotationsDerived/ja.xml",
)
IPADIC_DIR = "/usr/share/mecab/dic/ipadic"

# Conjugation classes the typo corrector derives stems from.
_VERB_CLASSES = {"v5b", "v5g", "v5k", "v5k-s", "v5m", "v5n", "v5r", "v5r-i", "v5s", "v5t",
                 "v5u", "v5u-s", "v5aru"}
# Senses not worth offering: archaic, obscure, vulgar or rare.
_SKIP_SENSE_TAGS = {"arch", "obs", "obsc", "vulg", "X", "rare", "male-sl", "derog"}


def write(path, header, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for h in header:
            f.write("# " + h + "\n" if h else "#\n")
        for line in lines:
            f.write(line + "\n")


def conjugation_class(entry, reading):
    for code in entry.pos_codes():
        if code in ("v1", "v1-s") and reading.endswith("る"):
            return "v1"
        if code in _VERB_CLASSES:
            return code
        if code in ("adj-i", "adj-ix") and reading.endswith("い"):
            return "i"
        if code == "vk" and reading.endswith("くる"):
            return "vk"
        if code in ("vs-s", "vs-i") and reading.endswith("する"):
            return "vs"
    return ""


def make_readings(common):
    classes = {}
    for e in common:
        r = katakana_to_hiragana(e.reading)
        if not is_hiragana_reading(r):
            continue
        c = conjugation_class(e, r)
        if r not in classes or (not classes[r] and c):
            classes[r] = c
    return [r + ("\t" + c if c else "") for r, c in sorted(classes.items())]


def translation_tag(codes):
    for c in codes:
        if c in ("n", "n-adv", "n-t", "pn"):
            return "n"
        if c == "adj-na":
            return "na"
        if c in ("adj-i", "adj-ix"):
            return "i"
        if c in ("v1", "v1-s", "vk", "vs-s", "vs-i", "vz") or c in _VERB_CLASSES:
            return "v"
        if c in ("adv", "adv-to"):
            return "adv"
    return None


_WORD = re.compile(r"^[A-Za-z][A-Za-z' .-]*[A-Za-z.]$|^[A-Za-z]$")


def translation_words(sense, tag):
    words = []
    for g in sense.glosses:
        w = clean_gloss(g)
        if tag == "v" and w.startswith("to "):
            w = w[3:]
        if not w or len(w) > 24 or len(w.split()) > 3 or not _WORD.match(w):
            continue
        words.append(w)
    return words


def make_translations(common):
    table = {}
    for e in common:
        if "\t" in e.surface or "," in e.surface:
            continue
        for s in e.senses:
            if s.tags & _SKIP_SENSE_TAGS:
                continue
            tag = translation_tag(s.pos)
            if tag is None:
                continue
            words = table.setdefault(e.surface, {}).setdefault(tag, [])
            for w in translation_words(s, tag):
                if w not in words and len(words) < 9:
                    words.append(w)
    lines = []
    for surface, by_tag in table.items():
        for tag, words in by_tag.items():
            if words:
                lines.append(surface + "\t" + tag + "\t" + ",".join(words))
    return lines


def make_meanings(common):
    readings_of = {}
    for e in common:
        readings_of.setdefault(e.surface, set()).add(e.reading)
    lines = []
    seen = set()
    for e in common:
        if "\t" in e.surface or not any(is_kanji(c) or is_katakana(c) for c in e.surface):
            continue
        reading = katakana_to_hiragana(e.reading) if len(readings_of[e.surface]) > 1 else ""
        kept = 0
        for s in e.senses:
            if kept == 3:
                break
            if s.tags & _SKIP_SENSE_TAGS:
                continue
            glosses = [clean_gloss(g) for g in s.glosses]
            text = "; ".join(g for g in glosses if g).replace("\t", " ")
            if not text:
                continue
            if len(text) > 60:
                text = text[:59].rstrip(" ;,") + "…"
            line = e.surface + "\t" + reading + "\t" + text
            if line in seen:
                continue
            seen.add(line)
            lines.append(line)
            kept += 1
    return lines


_LATIN_CANDIDATE = re.compile(r"^[A-Za-z0-9][A-Za-z0-9.+&'!-]*$")


# How a Latin word's first letter may sound when Japanese writes it in kana.
_LETTER_NAMES = {
    "a": ("えー", "えい"), "b": ("びー",), "c": ("しー",), "d": ("でぃー", "でー"), "e": ("いー",),
    "f": ("えふ",), "g": ("じー",), "h": ("えいち", "えっち"), "i": ("あい",), "j": ("じぇー", "じぇい"),
    "k": ("けー", "けい"), "l": ("える",), "m": ("えむ",), "n": ("えぬ",), "o": ("おー",), "p": ("ぴー",),
    "q": ("きゅー",), "r": ("あーる",), "s": ("えす",), "t": ("てぃー",), "u": ("ゆー",),
    "v": ("ぶい", "ゔぃー", "びー"), "w": ("だぶりゅー", "だぶる"), "x": ("えっくす",), "y": ("わい",),
    "z": ("ぜっと", "ぜっど", "じー"),
}
_FIRST_SOUNDS = {
    "a": "あえおいや", "b": "ばびぶべぼゔ", "c": "かきくけこさしすせそちつ", "d": "だぢづでどじ",
    "e": "えいあ", "f": "ふは", "g": "がぎぐげごじ", "h": "はひふへほ", "i": "いあ", "j": "じ",
    "k": "かきくけこ", "l": "らりるれろ", "m": "まみむめも", "n": "なにぬねの", "o": "おあ",
    "p": "ぱぴぷぺぽふ", "q": "く", "r": "らりるれろ", "s": "さしすせそずつ", "t": "たちつてと",
    "u": "うあゆ", "v": "ゔばびぶべぼ", "w": "わうを", "x": "えざじず", "y": "やゆよいい", "z": "ざじずぜぞ",
}


def sounds_like(word, reading):
    """Whether a Latin word could be what its kana reading spells: an acronym read letter by
    letter, or a word whose first letter fits the reading's first sound."""
    letters = [c for c in word.lower() if c.isalpha()]
    if not letters or not reading:
        return False
    if word.isupper() and len(letters) <= 6:
        return any(reading.startswith(n) for n in _LETTER_NAMES[letters[0]])
    return reading[0] in _FIRST_SOUNDS[letters[0]]


def _squash(text):
    return re.sub(r"[^a-z0-9]", "", text.lower())


def make_loanwords(entries):
    table = {}
    for e in entries:
        reading = katakana_to_hiragana(e.reading)
        if not is_hiragana_reading(reading):
            continue
        candidates = []
        if e.surface.isascii() and len(e.surface) >= 2 and any(c.isalpha() for c in e.surface):
            for g in (g for s in e.senses for g in s.glosses):
                if _LATIN_CANDIDATE.match(g) and _squash(g) == _squash(e.surface):
                    candidates.append(g)
            if _LATIN_CANDIDATE.match(e.surface):
                candidates.append(e.surface)
        elif all(is_katakana(c) or c in "ー・" for c in e.surface):
            for s in e.senses:
                if s.tags & _SKIP_SENSE_TAGS:
                    continue
                for g in s.glosses:
                    g = clean_gloss(g)
                    if (len(g) >= 2 and _LATIN_CANDIDATE.match(g) and any(c.isupper() for c in g)
                            and not g.isdigit() and sounds_like(g, reading)):
                        candidates.append(g)
        if not candidates:
            continue
        row = table.setdefault(reading, [])
        for c in candidates:
            if c not in row:
                row.append(c)
    return [r + " " + " ".join(ws) for r, ws in sorted(table.items())]


def read_ipadic_readings_with_cost():
    """(surface, katakana reading) to the lowest word cost IPADIC gives it."""
    best = {}
    for path in sorted(glob.glob(os.path.join(IPADIC_DIR, "*.csv"))):
        with open(path, "rb") as f:
            text = f.read().decode("euc_jp", errors="replace")
        for line in text.split("\n"):
            cols = line.split(",")
            if len(cols) < 12 or cols[11] == "*":
                continue
            key = (cols[0], cols[11])
            cost = int(cols[3])
            if key not in best or cost < best[key]:
                best[key] = cost
    return best


def read_ipadic_readings():
    """Surface to katakana reading, the lowest-cost entry winning."""
    best = {}
    for path in sorted(glob.glob(os.path.join(IPADIC_DIR, "*.csv"))):
        with open(path, "rb") as f:
            text = f.read().decode("euc_jp", errors="replace")
        for line in text.split("\n"):
            cols = line.split(",")
            if len(cols) < 12 or cols[11] == "*":
                continue
            cost = int(cols[3])
            if cols[0] not in best or cost < best[cols[0]][0]:
                best[cols[0]] = (cost, cols[11])
    return {s: r for s, (_, r) in best.items()}


_ANNOTATION = re.compile(r'<annotation cp="([^"]+)"( type="tts")?>([^<]*)</annotation>')


def _unescape(text):
    return (text.replace("&quot;", '"').replace("&apos;", "'").replace("&lt;", "<")
            .replace("&gt;", ">").replace("&amp;", "&"))


def make_emoji(entries):
    readings = {}
    for e in entries:  # common words first, then the rest, each in file order
        if e.common:
            readings.setdefault(e.surface, e.reading)
    for e in entries:
        readings.setdefault(e.surface, e.reading)
    ipadic = read_ipadic_readings()
    longest = 12

    def reading_of(word):
        if all(is_katakana(c) or "\u3041" <= c <= "\u3096" or c == "ー" for c in word):
            return katakana_to_hiragana(word)
        if not all(is_kanji(c) or is_katakana(c) or "\u3041" <= c <= "\u3096" or c == "ー" for c in word):
            return None
        out = []
        i = 0
        while i < len(word):
            for j in range(min(len(word), i + longest), i, -1):
                piece = word[i:j]
                # A lone kanji inside a name reads best as IPADIC's most frequent reading.
                if len(piece) == 1:
                    r = ipadic.get(piece) or readings.get(piece)
                else:
                    r = readings.get(piece) or ipadic.get(piece)
                if r is not None:
                    out.append(r)
                    i = j
                    break
            else:
                c = word[i]
                if is_kanji(c):
                    return None
                out.append(c)
                i += 1
        r = katakana_to_hiragana("".join(out))
        return r if is_hiragana_reading(r) else None

    table = {}
    for path in CLDR_FILES:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for cp, _, body in _ANNOTATION.findall(text):
            cp = _unescape(cp)
            if "\t" in cp:
                continue
            for keyword in _unescape(body).split("|"):
                keyword = keyword.strip()
                r = reading_of(keyword) if keyword else None
                if not r:
                    continue
                row = table.setdefault(r, [])
                if cp not in row:
                    row.append(cp)
    return [r + "\t" + "\t".join(cps) for r, cps in sorted(table.items())]


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--out", required=True, help="output folder")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    entries = edictlib.read_entries()
    common = [e for e in entries if e.common]
    write(os.path.join(args.out, "readings.txt"), [
        "readings.txt: readings of common Japanese words in hiragana, used to check whether a",
        "corrected or typed reading looks Japanese. Format: reading, optionally a tab and a conjugation class",
        "(v1, v5*, vk, vs, i) from which the typo corrector derives conjugated stems.",
        "Source: the common (P) entries of EDICT (EDRDG, CC BY-SA 3.0), generated at build time.",
    ], make_readings(common))
    write(os.path.join(args.out, "translations.txt"), [
        "translations.txt: English translation candidates for Japanese words.",
        "Format: surface, tab, part of speech (n, na, i, v, adv), tab, English words separated by commas.",
        "Source: the common (P) entries of EDICT (EDRDG, CC BY-SA 3.0), generated at build time.",
    ], make_translations(common))
    write(os.path.join(args.out, "loanwords.txt"), [
        "loanwords.txt: words written in Latin letters, offered as conversion candidates for their kana reading.",
        "Format: reading, then the words in Latin letters, separated by spaces.",
        "Source: EDICT (EDRDG, CC BY-SA 3.0): Latin headwords and katakana words glossed by a name;",
        "generated at build time.",
    ], make_loanwords(entries))
    write(os.path.join(args.out, "meanings.txt"), [
        "meanings.txt: meanings shown beside conversion candidates, so homophones can be told apart.",
        "Format: surface, tab, reading (empty when the meaning holds for every reading), tab, meaning.",
        "Debian packages no Japanese monolingual dictionary, so the meanings are the English glosses",
        "of the common (P) entries of EDICT (EDRDG, CC BY-SA 3.0), one sense per line, generated at build time.",
    ], make_meanings(common))
    write(os.path.join(args.out, "emoji-cldr.txt"), [
        "emoji-cldr.txt: emoji and symbols by their Japanese names, listed after the hand-written emoji.",
        "Format: reading, tab, emoji, tab, emoji ... (tab is the only separator).",
        "Source: the Japanese annotations of Unicode CLDR (unicode-cldr-core, Unicode License); readings of",
        "kanji names from EDICT (CC BY-SA 3.0) and IPADIC; generated at build time.",
    ], make_emoji(entries))


if __name__ == "__main__":
    main()
