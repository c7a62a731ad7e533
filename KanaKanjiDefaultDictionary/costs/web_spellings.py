#!/usr/bin/env python3
"""The spellings web text writes, from tesseract's Japanese word list, for the dictionary's words.

usage: web_spellings.py WORD_LIST IPADIC_FOLDER EDICT UNIDIC_WORDS OUT_TABLE
WORD_LIST is the word list of tesseract-ocr-jpn's LSTM model (dawg2wordlist of its word DAWG): Japanese
web text cut as MeCab with ipadic cuts it, without frequencies. The table keeps, one a line and
sorted, its spellings of two or more characters that ipadic, edict or UniDic's added words
(unidic-words.tsv) spell: the list has no words of one character, and the dictionary build looks up
only its own spellings.
"""
import glob
import os
import re
import sys


def dictionary_spellings(ipadic, edict, unidic_words):
    spellings = set()
    for path in sorted(glob.glob(os.path.join(ipadic, "*.csv"))):
        with open(path, encoding="euc-jp", errors="replace") as f:
            for line in f:
                spellings.add(line.split(",", 1)[0])
    with open(edict, encoding="euc_jp", errors="replace") as f:
        for line in f:
            # 漢字;漢字(P) [かな;かな] /...
            head = line.split(" /", 1)[0]
            for part in re.split(r"[ \[\];]+", head):
                part = re.sub(r"\(.*?\)", "", part)
                if part:
                    spellings.add(part)
    with open(unidic_words, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                spellings.add(line.split("\t", 1)[0])
    return spellings


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    word_list, ipadic, edict, unidic_words, out = argv[1:]
    known = dictionary_spellings(ipadic, edict, unidic_words)
    with open(word_list, encoding="utf-8") as f:
        words = {line.strip() for line in f}
    kept = sorted(w for w in words if len(w) >= 2 and w in known)
    with open(out, "w", encoding="utf-8") as f:
        f.write("# spellings of two or more characters that Japanese web text writes "
                "(tesseract-ocr-jpn's word list, Apache-2.0) and the dictionary's sources spell\n")
        for w in kept:
            f.write(w + "\n")
    print(f"web_spellings: {len(kept)} of {len(words)} listed words kept")


if __name__ == "__main__":
    main(sys.argv)
