#!/usr/bin/env python3
"""Builds the technical-writing corpus of the detection: Japanese technical text with
commands, options, paths, host names, identifiers and keys as their writers wrote them,
English program messages and manual sentences, and Japanese-only lines, each typed as a
user of one mode on a US keyboard would type it.

Sources (Debian packages; the packages of RESERVED, on which detection is measured held out,
are never read):
  Japanese  message catalogues of SOURCE_CATALOGUES (installed, or unpacked from the .deb
            that "apt-get download" fetches for DOWNLOADED) and the Japanese manual pages
            of JA_MANUAL_PACKAGES;
  English   the msgids of the same catalogues and the English manual pages of
            EN_MANUAL_PACKAGES; then, at most MORE_PER_SOURCE lines of every shape from each
            catalogue of MORE_EN_CATALOGUES and each manual package of EN_MANUAL_PACKAGES and
            MORE_EN_MANUALS (the first English set stays as it was, so its halves keep their lines).
  sources.txt (written beside the halves) lists every package read with its version.

Typing conventions: each Japanese part as one run of IME romaji (shi, chi, tsu, fu, ji, wo,
the particles は/へ as ha/he, ん as nn before a vowel, y, n and at the end of a part, っ by
doubling, long vowels as kana, ー as "-", 、 and 。 as "," and "."); each ASCII stretch exactly
as written; one space between parts, none between a Japanese part and a number after it.
Expected: the Japanese parts as hiragana, the ASCII as typed.

Readings: MeCab with mecab-ipadic-utf8 and with unidic-mecab; a line is kept only when the
two dictionaries give the same reading for every Japanese part.

Each row is "typed<TAB>expected<TAB>kind" (kind mixed, english or japanese). A hash of the
source text puts every line in the development half (dev.tsv) or the held-out half
(held-out.tsv); nothing is tuned on the held-out half.

usage: make_corpus.py [--out-dir DIR] [--debs DIR]
"""
import argparse
import glob
import gzip
import hashlib
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "devset"))
from make_devset import KEPT_OUT, messages, runs, to_romaji  # noqa: E402  (one romaji spelling for both sets)

RESERVED = {
    "manpages-ja", "manpages-ja-dev", "gimp-help-ja", "firefox-esr-l10n-ja", "debian-reference-ja",
    "aptitude-doc-ja", "developers-reference-ja", "debian-faq-ja", "debian-edu-doc-ja", "maint-guide-ja",
    "debian-policy-ja", "emacs-common", "postgresql-15", "postgresql-client-15", "gnupg-l10n", "libc-l10n",
    "libglib2.0-data", "coreutils", "binutils-common", "dpkg", "apt", "tar", "bash", "wget", "make", "gettext",
    "login", "shared-mime-info",
}
# Catalogue name -> Debian package; only these are read.
SOURCE_CATALOGUES = {
    "systemd": "systemd", "findutils": "findutils", "grep": "grep", "sed": "sed",
    "diffutils": "diffutils", "man-db": "man-db", "man-db-gnulib": "man-db", "psmisc": "psmisc",
    "net-tools": "net-tools", "PackageKit": "packagekit", "appstream": "appstream",
    "adduser": "adduser", "Linux-PAM": "libpam-runtime", "avahi": "libavahi-common-data",
    "elfutils": "libelf1", "gnucobol": "gnucobol3", "gtk20": "libgtk2.0-common",
    "gdk-pixbuf": "libgdk-pixbuf2.0-common", "gstreamer-1.0": "libgstreamer1.0-0",
    "software-properties": "software-properties-common", "python-apt": "python-apt-common",
    "xdg-user-dirs": "xdg-user-dirs", "libidn2": "libidn2-0", "vim": "vim-common",
    "util-linux": "util-linux-locales", "nano": "nano", "sudo": "sudo", "sudoers": "sudo",
    "grub": "grub-common",
}
# Packages whose catalogues are taken from their .deb rather than from the system.
DOWNLOADED = ["util-linux-locales", "nano", "sudo", "grub-common"]
JA_MANUAL_PACKAGES = ["vim-common", "vim-runtime", "xxd", "man-db", "debianutils", "kakasi", "base-passwd"]
EN_MANUAL_PACKAGES = ["git-man", "man-db", "findutils", "grep", "sed", "systemd", "diffutils", "util-linux",
                      "procps", "iproute2", "openssh-client", "rsync", "less", "vim-common", "ninja-build",
                      "cmake-data", "curl", "xz-utils", "gzip", "kmod", "e2fsprogs"]
WANT = {"mixed": 2000, "english": 700, "japanese": 450}
# English of more shapes (fragments, titles, option descriptions, numbers, quotes, contractions,
# names), drawn evenly from more packages: the msgids of these catalogues (any language's .mo
# holds the same msgids) and the English manual pages of EN_MANUAL_PACKAGES + MORE_EN_MANUALS.
MORE_EN_CATALOGUES = {
    "gtk30": "libgtk-3-common", "gtk30-properties": "libgtk-3-common", "gtk20-properties": "libgtk2.0-common",
    "at-spi2-core": "at-spi2-common", "ibus10": "ibus-data", "gsettings-desktop-schemas": "gsettings-desktop-schemas",
    "iso_3166-1": "iso-codes", "iso_639-2": "iso-codes", "iso_4217": "iso-codes", "xkeyboard-config": "xkb-data",
    "polkit-1": "polkitd", "xz": "xz-utils", "procps-ng": "procps", "gnutls30": "libgnutls30", "git": "git",
    "mit-krb5": "krb5-locales",
}
MORE_EN_MANUALS = ["manpages", "manpages-dev", "openssl", "passwd", "perl", "x11-apps", "x11-utils", "groff-base",
                   "ncurses-bin", "bzip2", "zstd", "valgrind", "fontconfig", "debconf", "gnupg-utils",
                   "dictionaries-common", "psmisc", "adduser", "universal-ctags", "bsdextrautils",
                   "libpam-modules-bin", "mount", "icu-devtools", "debianutils", "net-tools", "ibus"]
MORE_PER_SOURCE = 60

JA_CHARS = r"\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff\u3005"
JA_RUN = re.compile(rf"^[{JA_CHARS}、。]+$")
JAPANESE = re.compile(rf"[{JA_CHARS}]")
# ASCII a user types as it stands: no format directives, escapes or placeholders.
ASCII_RUN = re.compile(r"^[A-Za-z0-9 ._/:@+~=,'\"()!?#$-]+$")
ENGLISH_LINE = re.compile(r"^[A-Z][A-Za-z0-9 ,.'()-]+$")


def catalogue_paths(debs):
    assert not RESERVED & (set(SOURCE_CATALOGUES.values()) | set(JA_MANUAL_PACKAGES) | set(EN_MANUAL_PACKAGES)
                           | set(MORE_EN_CATALOGUES.values()) | set(MORE_EN_MANUALS))
    paths = []
    for name, package in SOURCE_CATALOGUES.items():
        if package in DOWNLOADED:
            found = glob.glob(os.path.join(debs, "x", "usr/share/locale/ja/LC_MESSAGES", name + ".mo"))
        elif name == "vim":
            found = glob.glob("/usr/share/vim/vim*/lang/ja/LC_MESSAGES/vim.mo")
        else:
            found = glob.glob(f"/usr/share/locale/ja/LC_MESSAGES/{name}.mo")
        paths += found
    return sorted(paths)


def fetch_debs(debs):
    os.makedirs(debs, exist_ok=True)
    subprocess.run(["apt-get", "download"] + DOWNLOADED, cwd=debs, check=True, capture_output=True)
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(debs, "x")], check=True)


def package_files(package, pattern):
    out = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout.split("\n")
    return sorted(p for p in out if re.search(pattern, p) and os.path.isfile(p))


def render_manual(path):
    with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
        source = f.read()
    text = subprocess.run(["groff", "-k", "-Tutf8", "-mandoc", "-rLL=3000n", "-P-cbou"], input=source,
                          capture_output=True).stdout.decode("utf-8", errors="replace")
    return [re.sub(r"\s+", " ", l).strip() for l in text.split("\n")]


def clean(line):
    line = re.sub(r"\s+", " ", line.strip())
    return re.sub(r"[。．.:：]+$", "", line)


def japanese_sentences(text):
    for sentence in re.split(r"(?<=。)", text):
        yield clean(sentence)


def mixed_or_japanese(line, mixed, japanese):
    # "  -x, --long  説明" help lines keep the long option and its description.
    m = re.match(r"^(?:-\w, )?(--[a-z][a-z-]+)\s+(\S.*)$", line)
    if m:
        line = m.group(1) + " " + m.group(2)
    if not (4 <= len(line) <= 60) or not JAPANESE.search(line):
        return
    if line[0] in "ンんァィゥェォャュョッぁぃぅぇぉゃゅょっー、。":
        return
    parts = runs(line)
    for p in parts:
        if p[0] < "\x80":
            if not ASCII_RUN.match(p):
                return
        elif not JA_RUN.match(p):
            return
    ascii_parts = [p.strip() for p in parts if p[0] < "\x80" and p.strip()]
    if any(p[0] in ",:;)!?" or p[-1] in ",:(" for p in ascii_parts):
        return
    if any(re.search(r"[A-Za-z]", p) for p in ascii_parts):
        mixed.add(line)
    elif not ascii_parts and len(line) >= 6:
        japanese.add(line)


def english_candidate(line, english):
    line = re.sub(r"\s+", " ", line.strip())
    words = line.split(" ")
    if not (3 <= len(words) <= 16) or not ENGLISH_LINE.match(line):
        return
    if re.search(r"[.,]\S|\(\)|--|\s-|^[A-Z]+ ", line) or line.count("(") != line.count(")"):
        return
    if sum(1 for w in words if re.match(r"^[a-z]+[,.]?$", w)) < len(words) // 2:
        return
    english.add(line)


# What a US keyboard types for the typographic marks groff and catalogues print.
TYPED_MARKS = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"', "\u2010": "-",
                             "\u2011": "-", "\u2212": "-", "\u00a0": " "})
WIDE_LINE = re.compile(r"^[A-Za-z0-9 ,.'\"()!?:;-]+$")
OPTION_TAG = re.compile(r"^(?:-{1,2}[A-Za-z0-9][\w-]*(?:[= ][A-Z<][\w>]*)?(?:, | or )?)+\s+(?=[A-Za-z])")
SMALL_WORDS = {"a", "an", "the", "of", "to", "in", "on", "for", "and", "or", "by", "with", "at", "from", "as"}


def plain_word(w):
    core = w.strip("\"'(),.:;!?")
    if not core:
        return True
    if re.match(r"^(?:[a-z]\.){2,}$", w.strip("(),:;")) or re.match(r"^\d+(?:\.\d+)*(?:st|nd|rd|th|-bit|%)?$", core):
        return True
    return re.match(r"^[A-Za-z]+(?:['-][A-Za-z]+)*$", core) is not None and "." not in core.strip(".")


def english_shape(line):
    """One English line of any everyday shape, or None: sentences and fragments, option
    descriptions without their option, titles, numbers, quotes, parentheses, contractions."""
    line = re.sub(r"\s+", " ", line.translate(TYPED_MARKS).strip())
    line = re.sub(r"(?<![A-Za-z0-9])_(?=[A-Za-z])", "", line)  # a menu mnemonic is not typed
    line = OPTION_TAG.sub("", line)
    words = line.split(" ")
    if not (2 <= len(words) <= 20) or len(line) > 120 or not WIDE_LINE.match(line):
        return None
    if "--" in line or " -" in line or line.count("(") != line.count(")") or line.count('"') % 2:
        return None
    if not re.match(r"^[A-Za-z\"(]", line) or re.match(r"^[A-Z]{2,}\b", line) or not all(map(plain_word, words)):
        return None
    lower = sum(1 for w in words if re.match(r"^[\"(]?[a-z][a-z'-]*[,.:;!?\")]*$", w))
    title = len(words) <= 6 and all(w[0].isupper() or w in SMALL_WORDS for w in words)
    if lower < (len(words) + 1) // 2 and not title:
        return None
    return line


def more_english(debs):
    """Source name -> set of English lines of every shape."""
    pools = {}
    for name, package in MORE_EN_CATALOGUES.items():
        found = sorted(glob.glob(f"/usr/share/locale/*/LC_MESSAGES/{name}.mo"))
        pool = pools.setdefault(package + ":" + name, set())
        for path in found[:1]:
            for msgid, _ in messages(path):
                for raw in msgid.split("\n"):
                    for s in re.split(r"(?<=[a-z][.?!]) (?=[A-Z])", raw):
                        e = english_shape(s)
                        if e:
                            pool.add(e)
    for package in EN_MANUAL_PACKAGES + MORE_EN_MANUALS:
        pool = pools.setdefault(package, set())
        for path in package_files(package, r"/usr/share/man/man[0-9]/"):
            for line in render_manual(path):
                for s in re.split(r"(?<=[a-z][.?!]) (?=[A-Z\"])", line):
                    e = english_shape(s)
                    if e:
                        pool.add(e)
    return pools


def candidates(debs):
    mixed, english, japanese = set(), set(), set()
    for path in catalogue_paths(debs):
        for msgid, msgstr in messages(path):
            for raw in msgstr.split("\n"):
                for s in japanese_sentences(raw):
                    mixed_or_japanese(s, mixed, japanese)
            for raw in msgid.split("\n"):
                english_candidate(raw, english)
    for package in JA_MANUAL_PACKAGES:
        for path in package_files(package, r"/usr/share/man/ja/"):
            for line in render_manual(path):
                for s in japanese_sentences(line):
                    mixed_or_japanese(s, mixed, japanese)
    for package in EN_MANUAL_PACKAGES:
        for path in package_files(package, r"/usr/share/man/man[0-9]/"):
            for line in render_manual(path):
                for s in re.split(r"(?<=[a-z]\.) (?=[A-Z])", line):
                    english_candidate(s, english)
    return mixed, english, japanese


def mecab_readings(texts, dictionary, field):
    texts = sorted(texts)
    out = subprocess.run(["mecab", "-d", dictionary], input="\n".join(texts) + "\n", capture_output=True,
                         text=True, check=True).stdout.split("\n")
    result, current, ok, k = {}, [], True, 0
    for row in out:
        if row == "EOS":
            if k < len(texts):
                result[texts[k]] = "".join(current) if ok else None
            k += 1
            current, ok = [], True
            continue
        if "\t" not in row:
            continue
        surface, features = row.split("\t", 1)
        f = next(iter([features.split(",")]))
        reading = f[field] if len(f) > field and f[field] not in ("", "*") else None
        if surface in ("、", "。"):
            reading = surface
        elif reading is None and re.match(r"^[\u3041-\u3096\u30a1-\u30fa\u30fc]+$", surface):
            reading = surface
        if reading is None:
            ok = False
        else:
            current.append(reading)
    hira = {}
    for text, kana in result.items():
        hira[text] = None if kana is None else "".join(
            chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in kana)
    return hira


def type_part(kana):
    pieces = re.split(r"([、。])", kana)
    typed = []
    for piece in pieces:
        if piece in ("、", "。"):
            typed.append("," if piece == "、" else ".")
        elif piece:
            if not re.match(r"^[\u3041-\u3096\u30fc]+$", piece):
                return None
            r = to_romaji(piece)
            if r is None:
                return None
            typed.append(r)
    return "".join(typed)


def render(line, kind, ipadic, unidic):
    typed, expected = [], []
    parts = [p for p in runs(line) if p.strip()]
    for p in parts:
        if p[0] < "\x80":
            token = p.strip()
            # No space between a Japanese part and a number after it: a digit picks a candidate.
            glue = typed and token[0].isdigit() and expected and expected[-1][-1] >= "\x80"
            typed.append(("" if glue or not typed else " ") + token)
            expected.append(("" if glue or not expected else " ") + token)
            continue
        a, b = ipadic.get(p), unidic.get(p)
        if a is None or a != b:
            return None
        romaji = type_part(a)
        if romaji is None:
            return None
        sep = " " if typed else ""
        typed.append(sep + romaji)
        expected.append(sep + a)
    return "".join(typed), "".join(expected)


def record_sources(out_dir, debs):
    """The packages read and their versions, beside the corpus."""
    packages = sorted(set(SOURCE_CATALOGUES.values()) | set(JA_MANUAL_PACKAGES) | set(EN_MANUAL_PACKAGES)
                      | set(MORE_EN_CATALOGUES.values()) | set(MORE_EN_MANUALS)
                      | {"mecab-ipadic-utf8", "unidic-mecab", "mecab-utils", "groff"})
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n"] + packages, capture_output=True,
                         text=True).stdout
    with open(os.path.join(out_dir, "sources.txt"), "w", encoding="utf-8") as f:
        f.write("# package version: what make_corpus.py read (catalogues of DOWNLOADED from their .deb)\n")
        f.write("".join(l + "\n" for l in out.split("\n") if l.strip().count(" ") == 1))  # installed ones
        for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
            fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version"], capture_output=True,
                                    text=True).stdout.split("\n")
            f.write(" ".join(v.split(": ", 1)[1] for v in fields if ": " in v) + "\n")


def digest(s):
    return hashlib.sha1(s.encode("utf-8")).hexdigest()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out-dir", default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--debs", default="/tmp/norvanta-corpus-debs")
    args = ap.parse_args()
    fetch_debs(args.debs)
    mixed, english, japanese = candidates(args.debs)
    ja_runs = {p for line in mixed | japanese for p in runs(line) if p[0] >= "\x80"}
    ipadic = mecab_readings(ja_runs, "/var/lib/mecab/dic/ipadic-utf8", 7)
    unidic = mecab_readings(ja_runs, "/var/lib/mecab/dic/unidic", 20)
    rows = []
    for kind, pool in (("mixed", mixed), ("japanese", japanese), ("english", english)):
        taken = 0
        for line in sorted(pool, key=digest):
            if kind == "english":
                r = (line, line)
            else:
                r = render(line, kind, ipadic, unidic)
            if r is None:
                continue
            rows.append((digest(line), r[0], r[1], kind))
            taken += 1
            if taken == WANT[kind]:
                break
    taken_lines = {r[1] for r in rows}
    for source, pool in sorted(more_english(args.debs).items()):
        fresh = sorted((line for line in pool if line not in taken_lines), key=digest)[:MORE_PER_SOURCE]
        for line in fresh:
            rows.append((digest(line), line, line, "english"))
            taken_lines.add(line)
    record_sources(args.out_dir, args.debs)
    halves = {"dev.tsv": [], "held-out.tsv": []}
    for h, typed, expected, kind in rows:
        halves["dev.tsv" if int(h[-1], 16) % 2 == 0 else "held-out.tsv"].append((typed, expected, kind))
    for name, half in halves.items():
        # Dropped only now, after the drawing, so every other line keeps its half.
        half = [r for r in half if not KEPT_OUT.search(r[0])]
        with open(os.path.join(args.out_dir, name), "w", encoding="utf-8") as f:
            f.write("# typed\texpected\tkind; made by make_corpus.py from Debian documentation and catalogues\n")
            for typed, expected, kind in half:
                f.write(f"{typed}\t{expected}\t{kind}\n")
        counts = {k: sum(1 for r in half if r[2] == k) for k in WANT}
        print(f"{name}: {len(half)} lines {counts}", file=sys.stderr)


if __name__ == "__main__":
    main()
