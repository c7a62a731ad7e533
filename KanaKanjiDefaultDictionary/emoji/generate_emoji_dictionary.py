#!/usr/bin/env python3
"""Generates the engine's emoji dictionary from the CLDR annotations (unicode-cldr-core).

One line per base emoji: the emoji, a TAB, its search words joined by ",", a TAB, its skin-tone
and gender forms joined by ",". The search words are the Japanese and English keywords and
spoken names of the base emoji, lower-cased with katakana turned into hiragana, because the
replacer normalises a query that way before it looks it up. A form (👍🏽, 🙋‍♀) joins the group of the
emoji it is made from and is found through that group's words.
"""
import argparse
import os
import re
import sys

CLDR = "/usr/share/unicode/cldr/common"
LANGUAGES = ("ja", "en")
_ANNOTATION = re.compile(r'<annotation cp="([^"]+)"( type="tts")?>([^<]*)</annotation>')
_SKIN_TONES = {chr(c) for c in range(0x1F3FB, 0x1F400)}
_ZWJ = "\u200d"
_GENDER_SIGNS = ("\u2640", "\u2642")
_VARIATION_SELECTOR = "\ufe0f"


def _unescape(text):
    return (text.replace("&quot;", '"').replace("&apos;", "'").replace("&lt;", "<")
            .replace("&gt;", ">").replace("&amp;", "&"))


def normalised(word):
    """What the replacer's query normalisation makes of a word: lower case, katakana as hiragana."""
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in word.lower())


def base_of(emoji):
    """The emoji a form is made from: without skin tones, and without a trailing gender sign."""
    base = "".join(c for c in emoji if c not in _SKIN_TONES)
    for sign in _GENDER_SIGNS:
        for ending in (_ZWJ + sign + _VARIATION_SELECTOR, _ZWJ + sign):
            if base.endswith(ending) and len(base) > len(ending):
                return base[: -len(ending)]
    return base


def read_annotations(path):
    """(emoji, words) in file order, keywords first, then the spoken name."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    for cp, tts, body in _ANNOTATION.findall(text):
        cp = _unescape(cp)
        words = [w.strip() for w in _unescape(body).split("|")] if not tts else [_unescape(body).strip()]
        out.append((cp, words))
    return out


def usable(word):
    # The file has no escaping: a field separator inside a word would split it.
    return word and not any(c in word for c in ",\t\r\n\u0085\u2028\u2029")


def build(cldr):
    order = []  # emoji in first-seen order
    words = {}  # emoji -> its normalised words, in order
    for language in LANGUAGES:
        for folder in ("annotations", "annotationsDerived"):
            for emoji, found in read_annotations(os.path.join(cldr, folder, language + ".xml")):
                # The file has no escaping: an emoji holding a separator cannot be written.
                if not usable(emoji):
                    continue
                if emoji not in words:
                    words[emoji] = []
                    order.append(emoji)
                row = words[emoji]
                for w in found:
                    w = normalised(w)
                    if usable(w) and w not in row:
                        row.append(w)
    known = set(order)
    groups = {}  # base -> variations
    bases = []
    for emoji in order:
        base = base_of(emoji)
        if base != emoji and base in known:
            groups.setdefault(base, []).append(emoji)
        else:
            groups.setdefault(emoji, [])
            bases.append(emoji)
    lines = []
    for base in bases:
        lines.append(base + "\t" + ",".join(words[base]) + "\t" + ",".join(groups[base]))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cldr", default=CLDR, help="the CLDR folder (with annotations/ and annotationsDerived/)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    lines = build(args.cldr)
    temporary = args.out + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(temporary, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
