#!/usr/bin/env python3
"""Turns a phrase set (reading TAB text, the readings in hiragana or katakana) into a file for
`norvanta --check-inputs`: each reading typed as the romaji an input method reads back into the same
kana (ん before a vowel, y or n as "nn", っ as a doubled consonant, ティ as "thi", ー as "-"),
followed by a space so that Return converts it, TAB, the text. The product's whole road (the
language detection, the core's clause choices and context cues, the engine) then answers for the
set, not the engine alone. A reading with a character the table cannot type is left out.

usage: typed_inputs.py < SET.tsv > SET-typed.txt
       norvanta --check-inputs SET-typed.txt
"""
import sys

BASE = {
    'あ': 'a', 'い': 'i', 'う': 'u', 'え': 'e', 'お': 'o', 'か': 'ka', 'き': 'ki', 'く': 'ku', 'け': 'ke', 'こ': 'ko',
    'さ': 'sa', 'し': 'shi', 'す': 'su', 'せ': 'se', 'そ': 'so', 'た': 'ta', 'ち': 'chi', 'つ': 'tsu', 'て': 'te',
    'と': 'to', 'な': 'na', 'に': 'ni', 'ぬ': 'nu', 'ね': 'ne', 'の': 'no', 'は': 'ha', 'ひ': 'hi', 'ふ': 'fu',
    'へ': 'he', 'ほ': 'ho', 'ま': 'ma', 'み': 'mi', 'む': 'mu', 'め': 'me', 'も': 'mo', 'や': 'ya', 'ゆ': 'yu',
    'よ': 'yo', 'ら': 'ra', 'り': 'ri', 'る': 'ru', 'れ': 're', 'ろ': 'ro', 'わ': 'wa', 'を': 'wo', 'ん': 'n',
    'が': 'ga', 'ぎ': 'gi', 'ぐ': 'gu', 'げ': 'ge', 'ご': 'go', 'ざ': 'za', 'じ': 'ji', 'ず': 'zu', 'ぜ': 'ze',
    'ぞ': 'zo', 'だ': 'da', 'ぢ': 'di', 'づ': 'du', 'で': 'de', 'ど': 'do', 'ば': 'ba', 'び': 'bi', 'ぶ': 'bu',
    'べ': 'be', 'ぼ': 'bo', 'ぱ': 'pa', 'ぴ': 'pi', 'ぷ': 'pu', 'ぺ': 'pe', 'ぽ': 'po', 'ゔ': 'vu',
    'ぁ': 'xa', 'ぃ': 'xi', 'ぅ': 'xu', 'ぇ': 'xe', 'ぉ': 'xo', 'ゃ': 'xya', 'ゅ': 'xyu', 'ょ': 'xyo', 'ゎ': 'xwa',
    'ー': '-',
}
# A kana and the small kana after it, typed as one syllable.
PAIRS = {
    'ふぁ': 'fa', 'ふぃ': 'fi', 'ふぇ': 'fe', 'ふぉ': 'fo', 'ふゅ': 'fyu', 'うぃ': 'wi', 'うぇ': 'we', 'うぉ': 'who',
    'てぃ': 'thi', 'でぃ': 'dhi', 'てゅ': 'thu', 'でゅ': 'dhu', 'とぅ': 'twu', 'どぅ': 'dwu', 'ちぇ': 'che',
    'しぇ': 'she', 'じぇ': 'je', 'つぁ': 'tsa', 'つぃ': 'tsi', 'つぇ': 'tse', 'つぉ': 'tso', 'いぇ': 'ye',
    'ゔぁ': 'va', 'ゔぃ': 'vi', 'ゔぇ': 've', 'ゔぉ': 'vo',
}
YOON = {'ゃ': 'a', 'ゅ': 'u', 'ょ': 'o'}
YOON_HEAD = {'し': 'sh', 'ち': 'ch', 'じ': 'j'}
# ん is typed "nn" where a single n would join what follows (な, や, あ ...).
N_JOINS = set('あいうえおやゆよなにぬねのん')


def hiragana(text):
    return ''.join(chr(ord(c) - 0x60) if 'ァ' <= c <= 'ヶ' else c for c in text)


def romaji(reading):
    """The romaji for `reading` (kana), or None when a character cannot be typed."""
    kana = hiragana(reading)
    out = []
    i = 0
    while i < len(kana):
        c, rest = kana[i], kana[i + 1:]
        if c == 'っ':
            following = romaji(rest[:2]) if rest else None
            out.append(following[0] if following and following[0] not in 'aiueon-' else 'xtsu')
            i += 1
        elif kana[i:i + 2] in PAIRS:
            out.append(PAIRS[kana[i:i + 2]])
            i += 2
        elif rest[:1] in YOON and c in BASE and c not in YOON:
            out.append(YOON_HEAD.get(c, BASE[c][:-1] + 'y') + YOON[rest[0]])
            i += 2
        elif c == 'ん':
            out.append('nn' if not rest or rest[0] in N_JOINS else 'n')
            i += 1
        elif c in BASE:
            out.append(BASE[c])
            i += 1
        else:
            return None
    return ''.join(out)


def main():
    for line in sys.stdin:
        fields = line.rstrip('\n').split('\t')
        if len(fields) < 2 or line.startswith('#'):
            continue
        typed = romaji(fields[0])
        if typed:
            print(f"{typed} \t{fields[1]}")


if __name__ == '__main__':
    main()
