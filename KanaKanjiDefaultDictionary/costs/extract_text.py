#!/usr/bin/env python3
"""Pulls the Japanese text out of unpacked Debian packages (HTML help, gettext catalogues compiled or
not, Minetest's translation files, Mozilla language packs, Mallard help pages, CLDR locale data) and
writes it one line per text unit.

usage: extract_text.py [--only REGEX] [--markup] UNPACKED_FOLDER OUT_TEXT
--only keeps the files whose path (below UNPACKED_FOLDER) matches REGEX, so that a package's other
languages (Chinese above all, which the Japanese test would let through) stay out. --markup also
strips angle-bracket tags (<color_red>, <npcname>) that game catalogues put inside their messages.
"""
import argparse
import gettext
import html.parser
import io
import os
import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")


class _Text(html.parser.HTMLParser):
    SKIP = {"script", "style", "head"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.depth = 0

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIP:
            self.depth += 1
        elif tag in ("p", "br", "div", "li", "td", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "dt", "dd"):
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in self.SKIP and self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if not self.depth:
            self.parts.append(data)


def from_html(data):
    p = _Text()
    p.feed(data.decode("utf-8", "replace"))
    return "".join(p.parts).split("\n")


def from_mo(data):
    try:
        catalogue = gettext.GNUTranslations(io.BytesIO(data))
    except Exception:
        return []
    out = []
    for key, value in catalogue._catalog.items():
        if isinstance(value, str) and key:
            out.extend(value.split("\n"))
    return out


_PO_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
_PO_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def from_po(data):
    """The translations of a gettext source catalogue (games ship them uncompiled): every msgstr but the
    header's, its continued lines joined; a fuzzy one is a guess, not the translator's text."""
    out, entry, field = [], None, None

    def finish(entry):
        if entry and "".join(entry["msgid"]) and not entry["fuzzy"]:
            for value in entry["msgstr"]:
                text = re.sub(r"\\(.)", lambda m: _PO_ESCAPES.get(m.group(1), m.group(1)), "".join(value))
                out.extend(text.split("\n"))

    for line in data.decode("utf-8", "replace").split("\n"):
        line = line.strip()
        keyword = re.match(r"(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s", line)
        # An entry ends where the next one's comments or first keyword begin after its translations.
        starts = line.startswith("#") or (keyword and keyword.group(1) in ("msgctxt", "msgid"))
        if starts and (entry is None or entry["msgstr"]):
            finish(entry)
            entry, field = {"fuzzy": False, "msgid": [], "msgstr": []}, None
        if entry is None:
            continue
        if line.startswith("#,") and "fuzzy" in line:
            entry["fuzzy"] = True
        elif keyword:
            field = [m.group(1) for m in _PO_STRING.finditer(line[keyword.end():])][:1]
            if keyword.group(1) == "msgid":
                entry["msgid"] = field
            elif keyword.group(1).startswith("msgstr"):
                entry["msgstr"].append(field)
        elif line.startswith('"') and field is not None:
            field.extend(m.group(1) for m in _PO_STRING.finditer(line))
    finish(entry)
    return out


def from_minetest(data):
    """The translations of a Minetest .tr file, `source=translation` a line: @= is an equals sign, @n
    a line break, @1 ... @9 a filled-in value."""
    out = []
    for line in data.decode("utf-8", "replace").split("\n"):
        if line.startswith("#") or not line.strip():
            continue
        m = re.match(r"(?:[^@=]|@.)*=(.*)$", line)
        if not m:
            continue
        text = re.sub(r"@[1-9]", "", m.group(1))
        text = text.replace("@n", "\n").replace("@=", "=").replace("@@", "@")
        out.extend(text.split("\n"))
    return out


def from_mozilla(name, data):
    text = data.decode("utf-8", "replace")
    out = []
    for line in text.split("\n"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if name.endswith(".ftl"):
            line = line.split("=", 1)[1] if "=" in line and not line.startswith(".") else line.split("=", 1)[-1]
        elif name.endswith(".properties"):
            line = line.split("=", 1)[-1]
        elif name.endswith(".dtd"):
            m = re.search(r'"([^"]*)"', line)
            line = m.group(1) if m else ""
        out.append(line)
    return out


# Mallard and DocBook elements that sit inside a line of text; every other element breaks the line.
_INLINE = {"gui", "guiseq", "key", "keyseq", "link", "em", "app", "cmd", "code", "file", "input", "output", "sys",
           "var", "span", "media", "hi", "emphasis", "literal", "ulink", "quote", "term"}
# Elements whose text is not prose: page metadata (credits, revisions), program listings, and CLDR's
# identity and formatting patterns.
_SKIP = {"info", "screen", "listing", "synopsis", "identity", "pattern", "dateFormatItem", "intervalFormatItem",
         "numbers", "contextTransforms", "characters", "delimiters"}


def from_xml(data):
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError:
        return []
    parts = []

    def walk(element):
        tag = element.tag.rsplit("}", 1)[-1] if isinstance(element.tag, str) else ""
        if tag in _SKIP:
            if element.tail:
                parts.append(element.tail)
            return
        inline = tag in _INLINE
        if not inline:
            parts.append("\n")
        if element.text:
            # CLDR annotations list keywords as "犬 | 動物 | ペット": one word a line.
            parts.append(element.text.replace("|", "\n") if tag == "annotation" else element.text)
        for child in element:
            walk(child)
        if not inline:
            parts.append("\n")
        if element.tail:
            parts.append(element.tail)

    walk(root)
    return "".join(parts).split("\n")


def lines_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith((".html", ".xhtml", ".htm")):
        return from_html(data)
    if path.endswith(".mo"):
        return from_mo(data)
    if path.endswith(".po"):
        return from_po(data)
    if path.endswith(".tr"):
        return from_minetest(data)
    if path.endswith((".page", ".xml")):
        return from_xml(data)
    if path.endswith(".xpi") or path.endswith(".jar"):
        out = []
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for name in sorted(z.namelist()):
                if name.endswith((".ftl", ".properties", ".dtd")):
                    out.extend(from_mozilla(name, z.read(name)))
        return out
    return []


def main():
    arguments = argparse.ArgumentParser(description="Writes the Japanese text of unpacked packages, a line per unit.")
    arguments.add_argument("--only", help="keep only the files whose path below the folder matches this pattern")
    arguments.add_argument("--markup", action="store_true", help="also strip <tags> inside messages")
    arguments.add_argument("root")
    arguments.add_argument("out_path")
    options = arguments.parse_args()
    root, out_path = options.root, options.out_path
    only = re.compile(options.only) if options.only else None
    files = []
    for d, _, names in os.walk(root):
        files.extend(os.path.join(d, n) for n in names)
    files = sorted(p for p in files if os.path.isfile(p))
    if only:
        files = [p for p in files if only.search(os.path.relpath(p, root))]
    with open(out_path, "w", encoding="utf-8") as out:
        for path in files:
            for line in lines_of(path):
                if options.markup:
                    line = re.sub(r"<[^<>\n]{0,40}>", " ", line)
                line = re.sub(r"[\s\u3000]+", " ", line).strip()
                line = re.sub(r"\{[^}]*\}|%[0-9$]*[sdu]|&[a-zA-Z0-9]*;?|~", "", line)
                if JAPANESE.search(line):
                    out.write(line + "\n")


if __name__ == "__main__":
    main()
