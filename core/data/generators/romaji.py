"""Word-mode romaji reading (Hepburn-style syllables) for the list review scripts."""

_TABLE = {
    "あ": "a", "い": "i yi", "う": "u whu wu", "え": "e", "お": "o",
    "か": "ka", "き": "ki", "く": "ku", "け": "ke", "こ": "ko", "きゃ": "kya", "きゅ": "kyu", "きょ": "kyo",
    "さ": "sa", "し": "shi si", "す": "su", "せ": "se ce", "そ": "so", "しゃ": "sha sya", "しゅ": "shu syu",
    "しょ": "sho syo", "しぇ": "she sye",
    "た": "ta", "ち": "chi ti", "つ": "tsu tu", "て": "te", "と": "to", "ちゃ": "cha tya cya",
    "ちゅ": "chu tyu cyu", "ちょ": "cho tyo cyo", "ちぇ": "che tye cye", "てゃ": "tha", "てゅ": "thu", "てょ": "tho",
    "な": "na", "に": "ni", "ぬ": "nu", "ね": "ne", "の": "no", "にゃ": "nya", "にゅ": "nyu", "にょ": "nyo",
    "にぃ": "nyi", "にぇ": "nye",
    "は": "ha", "ひ": "hi", "ふ": "fu hu", "へ": "he", "ほ": "ho", "ひゃ": "hya", "ひゅ": "hyu", "ひょ": "hyo",
    "ふぁ": "fa", "ふぃ": "fi", "ふぇ": "fe", "ふぉ": "fo",
    "ま": "ma", "み": "mi", "む": "mu", "め": "me", "も": "mo", "みゃ": "mya", "みゅ": "myu", "みょ": "myo",
    "や": "ya", "ゆ": "yu", "よ": "yo",
    "ら": "ra", "り": "ri", "る": "ru", "れ": "re", "ろ": "ro", "りゃ": "rya", "りゅ": "ryu", "りょ": "ryo",
    "わ": "wa", "を": "wo", "うぉ": "who", "うぁ": "wha",
    "が": "ga", "ぎ": "gi", "ぐ": "gu", "げ": "ge", "ご": "go", "ぎゃ": "gya", "ぎゅ": "gyu", "ぎょ": "gyo",
    "ざ": "za", "じ": "ji zi", "ず": "zu", "ぜ": "ze", "ぞ": "zo", "じゃ": "ja jya zya", "じゅ": "ju jyu zyu",
    "じょ": "jo jyo zyo", "じぇ": "je jye zye",
    "だ": "da", "ぢ": "di", "づ": "du", "で": "de", "ど": "do", "でゃ": "dha", "でゅ": "dhu", "でょ": "dho",
    "ぢゃ": "dya", "ぢゅ": "dyu", "ぢょ": "dyo",
    "ば": "ba", "び": "bi", "ぶ": "bu", "べ": "be", "ぼ": "bo", "びゃ": "bya", "びゅ": "byu", "びょ": "byo",
    "ぱ": "pa", "ぴ": "pi", "ぷ": "pu", "ぺ": "pe", "ぽ": "po", "ぴゃ": "pya", "ぴゅ": "pyu", "ぴょ": "pyo",
    "とぁ": "twa", "とぃ": "twi", "とぇ": "twe", "とぅ": "twu", "どぁ": "dwa", "どぃ": "dwi", "どぇ": "dwe", "どぅ": "dwu",
}
SPELLING = {s: k for k, v in _TABLE.items() for s in v.split()}
CANONICAL = {k: v.split()[0] for k, v in _TABLE.items()}
VOWELS = set("aeiou")


def to_kana(word):
    """The kana of a word read completely in word mode (a final "n" as ん), else None."""
    out = []
    i = 0
    n = len(word)
    while i < n:
        c = word[i]
        d = word[i + 1] if i + 1 < n else ""
        if c == "n" and d and (d == "n" or (d not in VOWELS and d != "y")):
            if i == 0:
                return None
            if d == "n" and not (i + 2 < n and (word[i + 2] in VOWELS or word[i + 2] == "y")):
                out.append("ん")
                i += 2
            else:
                out.append("ん")
                i += 1
            continue
        if c == "n" and not d:
            if i == 0:
                return None
            out.append("ん")
            i += 1
            continue
        if d and c == d and c not in VOWELS and c != "n" or (c == "t" and word[i:i + 3] == "tch"):
            if i == 0:
                return None
            out.append("っ")
            i += 1
            continue
        for length in (3, 2, 1):
            piece = word[i:i + length]
            if len(piece) == length and piece in SPELLING:
                out.append(SPELLING[piece])
                i += length
                break
        else:
            return None
    return "".join(out)


def hepburn(kana):
    """Canonical Hepburn-style romaji of hiragana (ん as n, nn before vowels and y; っ doubling)."""
    out = []
    i = 0
    while i < len(kana):
        two = kana[i:i + 2]
        if len(two) == 2 and two in CANONICAL:
            out.append(CANONICAL[two])
            i += 2
            continue
        c = kana[i]
        if c == "ん":
            nxt = (hepburn(kana[i + 1:i + 3]) or "?")[:1] if i + 1 < len(kana) else ""
            if nxt and (nxt in VOWELS or nxt == "y"):
                return None  # word mode cannot spell ん before a vowel or y
            out.append("n")
        elif c == "っ":
            nxt = hepburn(kana[i + 1:i + 3]) if i + 1 < len(kana) else ""
            if not nxt or nxt[0] in VOWELS or nxt[0] == "n":
                return None
            out.append("t" if nxt.startswith("ch") else nxt[0])
        elif c == "ー":
            return None
        elif c in CANONICAL:
            out.append(CANONICAL[c])
        else:
            return None
        i += 1
    return "".join(out)


_COMPOSITION = {
    "ぁ": "xa la", "ぃ": "xi li xyi lyi", "ぅ": "xu lu", "ぇ": "xe le xye lye", "ぉ": "xo lo", "ゃ": "xya lya",
    "ゅ": "xyu lyu", "ょ": "xyo lyo", "っ": "xtu ltu xtsu ltsu", "ゎ": "xwa lwa", "ゕ": "xka lka", "ゖ": "xke lke",
    "ん": "xn", "ゔぁ": "va", "ゔぃ": "vi", "ゔ": "vu", "ゔぇ": "ve", "ゔぉ": "vo", "いぇ": "ye", "うぃ": "wi whi",
    "うぇ": "we whe", "ゐ": "wyi", "ゑ": "wye", "てぃ": "thi", "でぃ": "dhi", "てぇ": "the", "でぇ": "dhe",
    "くぃ": "qi", "くぇ": "qe", "くぉ": "qo", "か": "ca", "し": "ci", "く": "cu", "こ": "co", "ちぃ": "cyi tyi",
    "くぁ": "kwa", "ぐぁ": "gwa", "つぁ": "tsa", "つぃ": "tsi", "つぇ": "tse", "つぉ": "tso",
}
FRAGMENT_SPELLING = dict(SPELLING)
FRAGMENT_SPELLING.update({s: k for k, v in _COMPOSITION.items() for s in v.split()})
WORD_PARTIALS = {s[:i] for s in SPELLING for i in range(1, len(s))}
FRAGMENT_PARTIALS = {s[:i] for s in FRAGMENT_SPELLING for i in range(1, len(s))}


def read(word, fragment):
    """(kana, partial) when the letters read (a pending tail allowed), else None."""
    spelling = FRAGMENT_SPELLING if fragment else SPELLING
    partials = FRAGMENT_PARTIALS if fragment else WORD_PARTIALS
    out = []
    i = 0
    n = len(word)
    while i < n:
        c = word[i]
        d = word[i + 1] if i + 1 < n else ""
        if c == "n" and d and (d == "n" or (d not in VOWELS and d != "y")):
            if not fragment and i == 0:
                return None
            step = 2 if d == "n" and (fragment or not (i + 2 < n and (word[i + 2] in VOWELS or word[i + 2] == "y"))) else 1
            out.append("ん")
            i += step
            continue
        if d and ((c == d and c not in VOWELS and c != "n") or (c == "t" and word[i:i + 3] == "tch")):
            if not fragment and i == 0:
                return None
            out.append("っ")
            i += 1
            continue
        for length in (4, 3, 2, 1):
            piece = word[i:i + length]
            if len(piece) == length and piece in spelling:
                out.append(spelling[piece])
                i += length
                break
        else:
            tail = word[i:]
            if tail in partials or tail == "n":
                return "".join(out), tail
            return None
    return "".join(out), ""
