#!/usr/bin/env python3
"""Per-spelling writing priors from edict, for the mecab-ipadic entries they name.

usage: edict_priors.py EDICT IPADIC_FOLDER OUT_TSV
Writes surface TAB reading (katakana) TAB mark, one row per ipadic spelling edict marks: "uk" for a
kanji spelling of a word usually written in kana, "P" for a spelling of a common word. The dictionary
build turns the marks into cost changes.
"""
import glob
import os
import re
import sys

KANJI = re.compile(r"[\u4e00-\u9fff\u3005]")


def katakana(text):
    return "".join(chr(ord(c) + 0x60) if 0x3041 <= ord(c) <= 0x3096 else c for c in text)


def main():
    edict, ipadic, out_path = sys.argv[1:4]
    uk_heads, common = set(), set()
    with open(edict, encoding="euc-jp", errors="replace") as f:
        next(f)
        for line in f:
            m = re.match(r"^(\S+) (?:\[(\S+)\] )?/(.*)/$", line.rstrip("\n"))
            if not m:
                continue
            heads = [h.split("(")[0] for h in m.group(1).split(";")]
            readings = [katakana(r.split("(")[0]) for r in (m.group(2) or "").split(";") if r]
            body = m.group(3)
            senses = re.findall(r"\(\d+\)", body)
            if "(uk)" in body and (not senses or body.count("(uk)") >= len(senses)):
                uk_heads.update(h for h in heads if KANJI.search(h))
            if body.endswith("(P)") or "/(P)" in body:
                common.update((h, r) for h in heads for r in (readings or [katakana(h)]))
    # A conjugated ipadic line carries its base form: a kana-usual word's mark applies to all its forms.
    marks = {}
    for path in sorted(glob.glob(os.path.join(ipadic, "*.csv"))):
        with open(path, encoding="euc-jp", errors="replace") as f:
            for line in f:
                fields = line.rstrip("\n").split(",")
                if len(fields) != 13:
                    continue
                surface, base, reading = fields[0], fields[10], katakana(fields[11])
                key = (surface, reading)
                if base in uk_heads and KANJI.search(surface):
                    marks[key] = "uk"
                elif key not in marks and ((surface, reading) in common):
                    marks[key] = "P"
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("# surface\treading\tmark (edict: uk usually written in kana, P common word)\n")
        for (surface, reading), mark in sorted(marks.items(), key=lambda kv: (kv[0][1], kv[0][0])):
            out.write(f"{surface}\t{reading}\t{mark}\n")


if __name__ == "__main__":
    main()
