#!/usr/bin/env python3
"""The lemmas of verbs and adjectives people write: JUMAN's basic vocabulary and web text's forms.

usage: basic_words.py JUMANDIC_DAT OUT_TABLE [WEB_SPELLINGS IPADIC_FOLDER]
JUMANDIC_DAT is /usr/lib/juman/dic/jumandic.dat of Debian's juman package (its compiled basic
dictionary). Its records are NUL-separated: the surface (a stem for the words that conjugate), a tab,
class bytes, the surface's reading and a quoted list of notes, among them the word's standard
spelling and reading (代表表記:書く/かく). The table keeps, one `spelling<TAB>reading` a line (reading in
hiragana) and sorted, the standard spelling of every verb and adjective. The other surfaces are
left out: they include the kana-mixed spellings JUMAN accepts in text (へき面, 息ぐるしい), which are
what the dictionary build asks the table to tell apart from the usual ones.
With WEB_SPELLINGS (web-spellings.tsv, see web_spellings.py) and ipadic's folder, the table also keeps
the lemma of every verb and adjective form web text writes: the list is cut as MeCab with ipadic cuts,
so a form it holds (引き取っ) is an ipadic entry with a base form (引き取る), whose reading is the form's
with its kana ending swapped for the lemma's. A form whose entries name more than one lemma (行っ:
行く or 行う; 開い: ひらく or あく) says nothing of which one the web wrote, so it gives none. Web lemmas
are kept only for the readings JUMAN's standard spellings do not write.
"""
import glob
import os
import re
import sys

from count_words import to_hiragana
from unidic_words import is_kanji, is_katakana, to_katakana

# The class byte after the tab is the class's place in JUMAN.grammar plus 0x20: 動詞, 形容詞. Nouns are
# left to the web list: counted beside it they lost か月 to 花月 (see generate).
KEPT_CLASSES = {0x22, 0x23}
# The surface's reading, one flag byte, then the notes, which begin with the standard spelling.
STANDARD = re.compile(r"[ぁ-ゖー]+ [^ ]?\"代表表記:([^/ \"]+)/([ぁ-ゖー]+)[ \"]")


def standard_spelling(record):
    """The (spelling, reading) a record names as its word's standard one, or None."""
    _, tab, rest = record.partition(b"\t")
    if not tab or not rest or rest[0] not in KEPT_CLASSES:
        return None
    m = STANDARD.search(rest.decode("utf-8", "replace"))
    return m.groups() if m else None


def lemma_reading(form, reading, lemma):
    """The lemma's katakana reading from a form's (書か カカ, 書く: カク), as the dictionary build takes it,
    or None where the form does not show it: a bare stem (見 ミ), or a kanji in the differing part."""
    stem = 0
    while stem < len(form) and stem < len(lemma) and form[stem] == lemma[stem]:
        stem += 1
    form_ending, lemma_ending = to_katakana(form[stem:]), to_katakana(lemma[stem:])
    if not form_ending and stem < len(lemma) and (not form or is_kanji(form[-1])):
        return None
    if (not all(map(is_katakana, form_ending)) or not reading.endswith(form_ending)
            or not all(map(is_katakana, lemma_ending))):
        return None
    return reading[:len(reading) - len(form_ending)] + lemma_ending


def web_lemmas(web_spellings, ipadic):
    """(lemma, hiragana reading) of each verb and adjective form in `web_spellings` whose ipadic entries
    name one lemma. カ変 and サ変・スル read their kanji otherwise in each form (来い コイ), so they give none."""
    named = {}
    for path in sorted(glob.glob(os.path.join(ipadic, "*.csv"))):
        with open(path, encoding="euc-jp", errors="replace") as f:
            for line in f:
                fields = line.rstrip("\n").split(",")
                if len(fields) < 12 or fields[0] not in web_spellings or fields[4] not in ("動詞", "形容詞"):
                    continue
                if "カ変" in fields[8] or "サ変・スル" in fields[8]:
                    continue
                lemma = fields[0] if fields[10] == "*" else fields[10]
                reading = lemma_reading(fields[0], fields[11], lemma)
                named.setdefault(fields[0], set()).add((lemma, to_hiragana(reading)) if reading else None)
    return {next(iter(pairs)) for pairs in named.values() if len(pairs) == 1 and None not in pairs}


def read_web_spellings(path):
    with open(path, encoding="utf-8") as f:
        return {line.rstrip("\n") for line in f if not line.startswith("#")}


def main(argv):
    if len(argv) not in (3, 5):
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        records = f.read().split(b"\0")
    kept = {pair for pair in map(standard_spelling, records) if pair}
    juman = len(kept)
    if len(argv) == 5:
        # JUMAN's standard spelling of a reading is checked by hand; the web writes kana-mixed ones too
        # (書きとめ), which would spare what the rule judges, so the web speaks only for other readings.
        readings = {reading for _, reading in kept}
        kept |= {pair for pair in web_lemmas(read_web_spellings(argv[3]), argv[4]) if pair[1] not in readings}
    kept = sorted(kept)
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write("# standard spellings of the verbs and adjectives (by lemma) of JUMAN's basic vocabulary "
                "(juman 7.0, BSD-3-Clause, Copyright (c) 2003 University of Tokyo)" +
                (" and, for the readings those do not write, the lemmas of the forms web text writes"
                 " (tesseract-ocr-jpn's word list, Apache-2.0)"
                 if len(argv) == 5 else "") + ": spelling<TAB>reading\n")
        for spelling, reading in kept:
            f.write(f"{spelling}\t{reading}\n")
    print(f"basic_words: {len(kept)} spellings, {juman} from JUMAN")


if __name__ == "__main__":
    main(sys.argv)
