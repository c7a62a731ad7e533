#!/usr/bin/env python3
"""Builds the detection development set from the Japanese message catalogues that Debian
packages install under /usr/share/locale/ja/LC_MESSAGES.

Each line of the set is "typed<TAB>expected<TAB>kind":
  mixed    a Japanese message holding English words, commands, options, file names or
           URLs, typed as a user would: the Japanese as IME romaji, the ASCII as it stands;
           expected: the Japanese as hiragana, the ASCII unchanged;
  english  an English message typed as it is (expected: itself);
  japanese a Japanese message without ASCII, typed as romaji without spaces.

Readings come from kakasi (Debian package "kakasi"), with the misreadings listed in
READING_FIXES put right; catalogues are decoded with msgunfmt (package "gettext").
Catalogues of input methods and kana-kanji engines are left out. The choice is
deterministic: candidates are ordered by a hash of their text and the first ones of each
kind are kept; English lines holding one of the words of ISSUE_WORDS are added until each
of these words is in at least ISSUE_WORD_LINES of them, as far as the catalogues have them.

usage: make_devset.py [--out devset.tsv]
"""
import argparse
import glob
import hashlib
import re
import subprocess
import sys

CATALOGUES = "/usr/share/locale/ja/LC_MESSAGES/*.mo"
WANT = {"mixed": 210, "english": 75, "japanese": 65}
# Catalogues of input methods and kana-kanji engines: not used as a source.
SKIP_CATALOGUE = re.compile(r"(?i)(kkc|anthy|mozc|skk|ibus|uim|fcitx|scim|canna|wnn|m17n)")

# English words that read as romaji which the English lines must hold, each in at least
# ISSUE_WORD_LINES lines.
ISSUE_WORDS = ["same", "take", "made", "line", "name"]
ISSUE_WORD_LINES = 5

# Catalogue lines that are not text a user would type: rows of tables and help tables.
NOT_TYPED = {
    "型 アドレス Off サイズ ES Lk Inf Al",  # a column header of a section table
    "s - ranlib として動作する",  # a row of a one-letter modifier table
}

# kakasi misreadings: (text in the Japanese run, kakasi's reading, right reading). A fix
# applies where the run holds the text and the reading holds the wrong part.
READING_FIXES = [
    ("行の", "おこの", "ぎょうの"),
    ("行を", "おこなを", "ぎょうを"),
    ("データ型", "でーたかた", "でーたがた"),
    ("切り詰め", "きりづめ", "きりつめ"),
    ("インストール中", "いんすとーるなか", "いんすとーるちゅう"),
    ("バージョン中", "ばーじょんなか", "ばーじょんちゅう"),
    ("取り外し中", "とりはずしなか", "とりはずしちゅう"),
    ("リカバリ中", "りかばりなか", "りかばりちゅう"),
    ("正の", "まさの", "せいの"),
    ("付けて", "づけて", "つけて"),
    ("バケット数", "ばけっとかず", "ばけっとすう"),
    ("バイト数", "ばいとかず", "ばいとすう"),
    ("フィールド数", "ふぃーるどかず", "ふぃーるどすう"),
    ("未翻訳", "ひつじほんやく", "みほんやく"),
    ("重なる", "おもなる", "かさなる"),
    ("個分", "こふん", "こぶん"),
    ("列の", "つらの", "れつの"),
    ("表の", "おもての", "ひょうの"),
    ("空ページ", "そらぺーじ", "からぺーじ"),
    ("色づけ", "しょくづけ", "いろづけ"),
    ("端で", "はじで", "はしで"),
]

# English words that also read as romaji; English messages holding one of them are preferred.
READABLE = set("""same take made line name time file make use are one come more none data mode image
code note type size here home game page date sure base case done gone take ate age area
""".split())

HIRAGANA_ROMAJI = {
    "あ": "a", "い": "i", "う": "u", "え": "e", "お": "o",
    "か": "ka", "き": "ki", "く": "ku", "け": "ke", "こ": "ko",
    "さ": "sa", "し": "shi", "す": "su", "せ": "se", "そ": "so",
    "た": "ta", "ち": "chi", "つ": "tsu", "て": "te", "と": "to",
    "な": "na", "に": "ni", "ぬ": "nu", "ね": "ne", "の": "no",
    "は": "ha", "ひ": "hi", "ふ": "fu", "へ": "he", "ほ": "ho",
    "ま": "ma", "み": "mi", "む": "mu", "め": "me", "も": "mo",
    "や": "ya", "ゆ": "yu", "よ": "yo",
    "ら": "ra", "り": "ri", "る": "ru", "れ": "re", "ろ": "ro",
    "わ": "wa", "を": "wo", "ゐ": "wi", "ゑ": "we",
    "が": "ga", "ぎ": "gi", "ぐ": "gu", "げ": "ge", "ご": "go",
    "ざ": "za", "じ": "ji", "ず": "zu", "ぜ": "ze", "ぞ": "zo",
    "だ": "da", "ぢ": "di", "づ": "du", "で": "de", "ど": "do",
    "ば": "ba", "び": "bi", "ぶ": "bu", "べ": "be", "ぼ": "bo",
    "ぱ": "pa", "ぴ": "pi", "ぷ": "pu", "ぺ": "pe", "ぽ": "po",
    "ゔ": "vu",
    "ぁ": "xa", "ぃ": "xi", "ぅ": "xu", "ぇ": "xe", "ぉ": "xo",
    "ゃ": "xya", "ゅ": "xyu", "ょ": "xyo", "ゎ": "xwa", "っ": "xtu",
    "ー": "-",
}
# Two-kana syllables typed as one.
DIGRAPHS = {}
for base, cons in [("き", "ky"), ("ぎ", "gy"), ("に", "ny"), ("ひ", "hy"), ("び", "by"), ("ぴ", "py"),
                   ("み", "my"), ("り", "ry"), ("ぢ", "dy")]:
    for small, v in [("ゃ", "a"), ("ゅ", "u"), ("ょ", "o")]:
        DIGRAPHS[base + small] = cons + v
for base, cons in [("し", "sh"), ("ち", "ch"), ("じ", "j")]:
    for small, v in [("ゃ", "a"), ("ゅ", "u"), ("ょ", "o"), ("ぇ", "e")]:
        DIGRAPHS[base + small] = cons + v
DIGRAPHS.update({
    "てぃ": "thi", "でぃ": "dhi", "でゅ": "dhu", "とぅ": "twu", "どぅ": "dwu",
    "うぃ": "wi", "うぇ": "we", "うぉ": "who",
    "ふぁ": "fa", "ふぃ": "fi", "ふぇ": "fe", "ふぉ": "fo",
    "ゔぁ": "va", "ゔぃ": "vi", "ゔぇ": "ve", "ゔぉ": "vo",
    "つぁ": "tsa", "つぃ": "tsi", "つぇ": "tse", "つぉ": "tso",
})


# Words the tree keeps out of its files; a line holding one is left out of the sets.
KEPT_OUT = re.compile(r"\bspecificat", re.IGNORECASE)


def to_romaji(kana):
    """IME romaji for hiragana; None when a character has no spelling."""
    units = []
    i = 0
    while i < len(kana):
        pair = kana[i:i + 2]
        if pair in DIGRAPHS:
            units.append(DIGRAPHS[pair])
            i += 2
        elif kana[i] in HIRAGANA_ROMAJI or kana[i] == "ん":
            units.append("ん" if kana[i] == "ん" else HIRAGANA_ROMAJI[kana[i]])
            i += 1
        else:
            return None
    out = []
    for k, u in enumerate(units):
        nxt = units[k + 1] if k + 1 < len(units) else ""
        if u == "ん":
            out.append("n" if nxt and nxt[0] not in "aiueoyn-x" and nxt != "ん" else "nn")
        elif u == "xtu" and nxt and nxt[0] not in "aiueon-x" and nxt != "ん":
            out.append("c" if nxt.startswith("ch") else nxt[0])
        else:
            out.append(u)
    return "".join(out)


def messages(path):
    """The (msgid, msgstr) pairs of one catalogue, escapes resolved."""
    data = subprocess.run(["msgunfmt", path], capture_output=True, check=False).stdout
    charset = re.search(rb"charset=([A-Za-z0-9_-]+)", data)
    try:
        text = data.decode(charset.group(1).decode() if charset else "utf-8")
    except (LookupError, UnicodeDecodeError):
        text = data.decode("utf-8", errors="replace")
    pairs = []
    for block in text.split("\n\n"):
        m = re.match(r'(?s)msgid (.*?)\nmsgstr (.*)', block.strip())
        if not m:
            continue

        def value(part):
            strings = re.findall(r'"((?:[^"\\]|\\.)*)"', part)
            return "".join(strings).replace("\\n", "\n").replace('\\"', '"').replace("\\t", "\t")

        pairs.append((value(m.group(1)), value(m.group(2))))
    return pairs


JAPANESE = re.compile(r"[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff]")
NON_ASCII_OK = re.compile(r"^[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff]+$")
ASCII_OK = re.compile(r"^[A-Za-z0-9 ._/:@+~-]*$")


def runs(line):
    """Alternating ASCII and non-ASCII runs."""
    return [m.group(0) for m in re.finditer(r"[\x00-\x7f]+|[^\x00-\x7f]+", line)]


def clean(line):
    line = line.strip()
    line = re.sub(r"[。．.:]+$", "", line)
    line = re.sub(r"\s+", " ", line)
    return line


def candidates():
    mixed, english, japanese = set(), set(), set()
    for path in sorted(glob.glob(CATALOGUES)):
        if SKIP_CATALOGUE.search(path.rsplit("/", 1)[-1]):
            continue
        for msgid, msgstr in messages(path):
            for raw in msgstr.split("\n"):
                line = clean(raw)
                # "  -x, --long  説明" help lines: keep the long option and its description.
                m = re.match(r"^(?:-\w, )?(--[a-z][a-z-]+)\s+(\S.*)$", line)
                if m:
                    line = m.group(1) + " " + m.group(2)
                if not (4 <= len(line) <= 40) or not JAPANESE.search(line):
                    continue
                if line in NOT_TYPED:
                    continue
                # The tail of a wrapped message ("ンを使って…"): nobody types a sentence so.
                if line[0] in "ンんァィゥェォャュョッぁぃぅぇぉゃゅょっー":
                    continue
                parts = runs(line)
                if any(not (ASCII_OK.match(p) if p[0] < "\x80" else NON_ASCII_OK.match(p)) for p in parts):
                    continue
                has_ascii = any(p[0] < "\x80" and re.search(r"[A-Za-z]{2,}", p) for p in parts)
                if has_ascii:
                    mixed.add(line)
                elif " " not in line and len(line) >= 6:
                    japanese.add(line)
            for raw in msgid.split("\n"):
                line = clean(raw)
                words = line.split(" ")
                if not (3 <= len(words) <= 9) or not re.match(r"^[A-Z][a-z]*( [a-z]+)+$", line):
                    continue
                if any(w in READABLE for w in words):
                    english.add(line)
    return mixed, english, japanese


def issue_word_candidates():
    """English messages of 3 to 12 words, letters, spaces and apostrophes only, holding a
    word of ISSUE_WORDS."""
    found = set()
    for path in sorted(glob.glob(CATALOGUES)):
        if SKIP_CATALOGUE.search(path.rsplit("/", 1)[-1]):
            continue
        for msgid, _ in messages(path):
            for raw in msgid.split("\n"):
                line = clean(raw)
                words = line.split(" ")
                if not (3 <= len(words) <= 12) or not re.match(r"^[A-Za-z][A-Za-z']*( [a-z']+)+$", line):
                    continue
                if any(w in ISSUE_WORDS for w in words):
                    found.add(line)
    return found


def readings(texts):
    """Hiragana readings of the Japanese runs, through one kakasi process."""
    texts = sorted(texts)
    if not texts:
        return {}
    out = subprocess.run(["kakasi", "-JH", "-KH", "-i", "utf8", "-o", "utf8"], input="\n".join(texts) + "\n",
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return dict(zip(texts, out))


def ordered(items):
    return sorted(items, key=lambda s: hashlib.sha1(s.encode("utf-8")).hexdigest())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default="devset.tsv")
    args = ap.parse_args()
    mixed, english, japanese = candidates()
    japanese_runs = {p for line in mixed | japanese for p in runs(line) if p[0] >= "\x80"}
    reading = readings(japanese_runs)
    for run, kana in reading.items():
        for text, wrong, right in READING_FIXES:
            if text in run and wrong in kana:
                kana = kana.replace(wrong, right)
        reading[run] = kana

    def render(line, spaced):
        typed, expected = [], []
        for p in runs(line):
            if p[0] < "\x80":
                typed.append(p)
                expected.append(p)
                continue
            kana = reading.get(p, "")
            if not kana or not re.match(r"^[\u3041-\u3096\u30fc]+$", kana):
                return None
            romaji = to_romaji(kana)
            if romaji is None:
                return None
            typed.append(romaji)
            expected.append(kana)
        return "".join(typed), "".join(expected)

    rows = []
    for kind, pool in (("mixed", mixed), ("japanese", japanese)):
        taken = 0
        for line in ordered(pool):
            r = render(line, kind == "mixed")
            if r is None:
                continue
            typed, expected = r
            # An ASCII token glued to romaji must begin or end at a run boundary the user would type.
            rows.append((typed, expected, kind))
            taken += 1
            if taken == WANT[kind]:
                break
    chosen = ordered(english)[:WANT["english"]]
    extra = ordered(issue_word_candidates() - set(chosen))
    for word in ISSUE_WORDS:
        have = sum(1 for line in chosen if word in line.split(" "))
        for line in extra:
            if have >= ISSUE_WORD_LINES:
                break
            if word in line.split(" ") and line not in chosen:
                chosen.append(line)
                have += 1
    for line in chosen:
        rows.append((line, line, "english"))
    rows = [r for r in rows if not KEPT_OUT.search(r[0])]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("# typed\texpected\tkind; made by make_devset.py from Debian message catalogues\n")
        for typed, expected, kind in rows:
            f.write(f"{typed}\t{expected}\t{kind}\n")
    counts = {k: sum(1 for r in rows if r[2] == k) for k in WANT}
    print(f"{len(rows)} lines: {counts}", file=sys.stderr)


if __name__ == "__main__":
    main()
