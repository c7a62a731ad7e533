#!/usr/bin/env python3
"""Writes the tokenizer definition pair of the n-gram module: tokenizer.json and tokenizer_config.json.

The vocabulary is one token per character, in this order of ids: the three special tokens
(<unk>, <s>, </s>), every hiragana and katakana character (so kana sit at low ids and never split),
the prolonged sound mark and kana iteration marks, the prompt markers U+EE00-U+EE08, printable ASCII,
the ideographic space and CJK punctuation, full-width ASCII, the 256 byte-fallback tokens "<0xNN>",
and then the kanji most used in the system dictionary's headwords (mecab-ipadic), most used first,
until the vocabulary holds MAX_TOKENS. Any other character is encoded as its UTF-8 bytes.
The format is the subset of a JSON tokenizer definition the engine reads: a BPE model without merges,
with byte fallback.
"""
import argparse
import collections
import glob
import json
import os
import sys

MAX_TOKENS = 5999  # the model side fixes 6000 scores per step; every id stays below it


def ordered_base():
    chars = []
    chars += [chr(c) for c in range(0x3041, 0x3097)]  # hiragana
    chars += [chr(c) for c in range(0x30A1, 0x30FB)]  # katakana (incl. ヷ-ヺ)
    chars += ["ー", "ゝ", "ゞ", "ヽ", "ヾ", "ヿ", "ゟ"]
    chars += [chr(c) for c in range(0xEE00, 0xEE09)]  # prompt markers
    chars += [chr(c) for c in range(0x20, 0x7F)]  # printable ASCII
    chars += [chr(c) for c in range(0x3000, 0x3040)]  # ideographic space, CJK punctuation
    chars += [chr(c) for c in range(0xFF01, 0xFF5F)]  # full-width ASCII
    seen = set()
    out = []
    for c in chars:
        if c not in seen:
            seen.add(c)
            out.append(c)
    return out


def is_kanji(c):
    o = ord(c)
    return 0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF or c in "々〆"


def kanji_by_use(ipadic_dir):
    counts = collections.Counter()
    for path in sorted(glob.glob(os.path.join(ipadic_dir, "*.csv"))):
        with open(path, encoding="euc_jp", errors="replace") as f:
            for line in f:
                headword = line.split(",", 1)[0]
                for c in headword:
                    if is_kanji(c):
                        counts[c] += 1
    # Most used first; ties by code point so the ids never depend on file order.
    return [c for c, _ in sorted(counts.items(), key=lambda kv: (-kv[1], ord(kv[0])))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ipadic", required=True)
    parser.add_argument("--out", required=True, help="folder that receives the two files")
    args = parser.parse_args()

    specials = ["<unk>", "<s>", "</s>"]
    vocab = {}
    for t in specials:
        vocab[t] = len(vocab)
    for c in ordered_base():
        vocab.setdefault(c, len(vocab))
    for b in range(256):
        vocab["<0x%02X>" % b] = len(vocab)
    kanji = kanji_by_use(args.ipadic)
    if not kanji:
        sys.exit("no kanji found under " + args.ipadic)
    for c in kanji:
        if len(vocab) >= MAX_TOKENS:
            break
        vocab.setdefault(c, len(vocab))

    definition = {
        "version": "1.0",
        "added_tokens": [{"id": vocab[t], "content": t, "special": True} for t in specials],
        "normalizer": None,
        "pre_tokenizer": None,
        "model": {"type": "BPE", "unk_token": "<unk>", "byte_fallback": True, "vocab": vocab, "merges": []},
    }
    config = {"bos_token": "<s>", "eos_token": "</s>", "unk_token": "<unk>", "model_max_length": 2048}
    os.makedirs(args.out, exist_ok=True)
    for name, value in (("tokenizer.json", definition), ("tokenizer_config.json", config)):
        tmp = os.path.join(args.out, name + ".tmp")
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(value, f, ensure_ascii=False, indent=1, sort_keys=False)
            f.write("\n")
        os.replace(tmp, os.path.join(args.out, name))


if __name__ == "__main__":
    main()
