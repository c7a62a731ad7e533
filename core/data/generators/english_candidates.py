#!/usr/bin/env python3
"""Review aid for english.txt: prints the SCOWL words of the given sizes that read completely
as romaji in fragment mode (or up to a final "n"), which the detector would otherwise take
for Japanese, marking those not yet in english.txt with "+". The list itself is reviewed by hand."""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when run from the build
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import romaji  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# Reviewed and left out of english.txt: typed as romaji these letters far more often mean a
# common Japanese word (まで stays, since English "made" is just as common), or the English
# word is too rare or too crude to be worth the risk.
LEFT_OUT = set("""
ma mu pa pi chi ha ho re ore kin ken hen gin bun shin shun wan tango tuba tutu motto hobo douse
mice mane mare hare hone hue oboe semi sue dame tame kite mite matte tome ire roe rue doe hoe
eke mete pare pate nape gibe jibe mien sire shire taro dodo din dike dote demise tannin wane
aye ado bani mamma cacao nano saki
whore rape puke semen vagina vaginae copulate copulation defecate ejaculate ejaculation
""".split())


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--sizes", default="10,20,35")
    args = p.parse_args()
    listed = set()
    with open(os.path.join(HERE, "..", "english.txt"), encoding="utf-8") as f:
        for line in f:
            listed.update(w.lower() for w in re.split(r"[ \t,]+", line.split("#")[0].strip()) if w)
    for size in args.sizes.split(","):
        words = set()
        for kind in ("english", "american", "british", "british_z"):
            with open(f"/usr/share/dict/scowl/{kind}-words.{size}", encoding="utf-8", errors="replace") as f:
                words.update(w.strip() for w in f)
        for w in sorted(words):
            if not re.fullmatch(r"[a-z]{2,}", w):
                continue
            r = romaji.read(w, True)
            if r and r[1] in ("", "n") and w not in LEFT_OUT:
                print(("  " if w in listed else "+ ") + size + " " + w + " " + r[0] + r[1])


if __name__ == "__main__":
    main()
