"""Reading the Debian edict file (EDICT1 layout, EUC-JP) for the list generators."""

import re
import unicodedata

EDICT_PATH = "/usr/share/edict/edict"

# Part-of-speech codes edict writes in parentheses before a sense.
_POS_CODES = {
    "n", "n-adv", "n-t", "n-suf", "n-pref", "n-pr", "pn", "adj-na", "adj-i", "adj-ix",
    "adj-no", "adj-pn", "adj-t", "adj-f", "adj-nari", "adj-ku", "adj-shiku", "adv",
    "adv-to", "aux", "aux-v", "aux-adj", "conj", "cop", "cop-da", "ctr", "exp", "int",
    "num", "pref", "prt", "suf", "unc", "v1", "v1-s", "vk", "vs", "vs-s", "vs-i", "vs-c",
    "vz", "vi", "vt", "vn", "vr", "v2a-s", "v4h", "v4r", "v4k", "v4s", "v4t", "v4m",
    "v4b", "v4g", "v5aru", "v5b", "v5g", "v5k", "v5k-s", "v5m", "v5n", "v5r", "v5r-i",
    "v5s", "v5t", "v5u", "v5u-s", "v5uru", "iv",
}
_LEADING_TAG = re.compile(r"^\(([^()]*)\)\s*")
_NOTE = re.compile(r"\([^()]*\)|\{[^{}]*\}")


def is_pos_code(code):
    return code in _POS_CODES or code.startswith("v2") or code.startswith("v4")


class Sense:
    __slots__ = ("pos", "glosses", "tags")

    def __init__(self, pos, tags):
        self.pos = pos
        self.glosses = []
        self.tags = set(tags)


class Entry:
    """One headword and reading; its senses are parsed on first use."""

    __slots__ = ("surface", "reading", "common", "_rest", "_senses", "_tags")

    def __init__(self, surface, reading, rest):
        self.surface = surface
        self.reading = reading
        self.common = "/(P)/" in rest
        self._rest = rest
        self._senses = None
        self._tags = None

    @property
    def senses(self):
        if self._senses is None:
            self._senses, self._tags = _parse_senses(self._rest)
        return self._senses

    @property
    def tags(self):
        self.senses
        return self._tags

    def pos_codes(self):
        codes = []
        for s in self.senses:
            for c in s.pos:
                if c not in codes:
                    codes.append(c)
        return codes


def katakana_to_hiragana(text):
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in text)


def is_hiragana_reading(text):
    """Hiragana and the prolonged sound mark only."""
    return bool(text) and all("\u3041" <= c <= "\u3096" or c == "\u30fc" for c in text)


def is_kanji(c):
    return "\u3400" <= c <= "\u4dbf" or "\u4e00" <= c <= "\u9fff" or c == "\u3005"


def is_katakana(c):
    return "\u30a1" <= c <= "\u30f6"


def clean_gloss(gloss):
    """A gloss without its notes in parentheses or braces, single-spaced."""
    previous = None
    while previous != gloss:
        previous = gloss
        gloss = _NOTE.sub("", gloss)
    return " ".join(gloss.split())


def _parse_line(line):
    head, _, rest = line.partition(" /")
    if not rest:
        return None
    head = head.strip()
    if "[" in head:
        surface, _, reading = head.partition("[")
        surface = surface.strip()
        reading = reading.rstrip("]").strip()
    else:
        surface = reading = head
    # Full-width Latin headwords (ＵＳＢ) become ASCII.
    if any("\uff01" <= c <= "\uff5e" for c in surface):
        surface = unicodedata.normalize("NFKC", surface)
    return Entry(surface, reading, "/" + rest)


def _parse_senses(rest):
    fields = rest.strip("/").split("/")
    senses = []
    tags = set()
    pos = []
    current = None
    for field in fields:
        field = field.strip()
        if field == "(P)":
            continue
        if field.startswith("EntL"):
            continue
        new_sense = current is None
        field_tags = []
        while True:
            m = _LEADING_TAG.match(field)
            if not m:
                break
            inner = m.group(1)
            codes = [c.strip() for c in inner.split(",")]
            if all(is_pos_code(c) for c in codes):
                pos = codes
                new_sense = True
            elif inner.isdigit():
                new_sense = True
            else:
                tags.update(codes)
                field_tags.extend(codes)
            field = field[m.end():]
        if new_sense:
            current = Sense(list(pos), field_tags)
            senses.append(current)
        else:
            current.tags.update(field_tags)
        if field:
            current.glosses.append(field)
    return senses, tags


def read_entries(path=EDICT_PATH):
    with open(path, "rb") as f:
        text = f.read().decode("euc_jp", errors="replace")
    entries = []
    for i, line in enumerate(text.split("\n")):
        if i == 0 or not line:
            continue  # the first line is the file's own header
        e = _parse_line(line)
        if e is not None:
            entries.append(e)
    return entries
