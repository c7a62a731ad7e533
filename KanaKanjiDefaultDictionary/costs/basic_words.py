#!/usr/bin/env python3
"""The standard spellings of the verbs and adjectives of JUMAN's hand-built basic vocabulary, by lemma.

usage: basic_words.py JUMANDIC_DAT OUT_TABLE
JUMANDIC_DAT is /usr/lib/juman/dic/jumandic.dat of Debian's juman package (its compiled basic
dictionary). Its records are NUL-separated: the surface (a stem for the words that conjugate), a tab,
class bytes, the surface's reading and a quoted list of notes, among them the word's standard
spelling and reading (代表表記:書く/かく). The table keeps, one `spelling<TAB>reading` a line (reading in
hiragana) and sorted, the standard spelling of every verb and adjective. The other surfaces are
left out: they include the kana-mixed spellings JUMAN accepts in text (へき面, 息ぐるしい), which are
what the dictionary build asks the table to tell apart from the usual ones.
"""
import re
import sys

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


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        records = f.read().split(b"\0")
    kept = sorted({pair for pair in map(standard_spelling, records) if pair})
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write("# standard spellings of the verbs and adjectives (by lemma) of JUMAN's basic vocabulary "
                "(juman 7.0, BSD-3-Clause, Copyright (c) 2003 University of Tokyo): spelling<TAB>reading\n")
        for spelling, reading in kept:
            f.write(f"{spelling}\t{reading}\n")
    print(f"basic_words: {len(kept)} spellings")


if __name__ == "__main__":
    main(sys.argv)
