#!/usr/bin/env python3
"""Splits the corpus text into training text and held-out phrases, analyses the training text with
MeCab (mecab-ipadic) and counts every word by surface, reading, left and right id, and every run of
two or more katakana tokens (or with an unknown one) as one general noun: the katakana words ipadic lacks.
With --transitions it also counts how often each right id is followed by each left id (id 0 at the
start and end of a line), for connection costs.

usage: count_words.py [--general GENERAL_TEXT [--general-weight W]] [--transitions OUT_TRANSITIONS]
                      [--repeats N] [--general-repeats N] TEXT OUT_COUNTS OUT_HELDOUT_TSV OUT_DEV_TSV
The held-out and development phrases (about 3 % each, chosen by a hash of the line so repeated
lines fall on one side) are never counted. Each phrase is written as reading TAB text, the reading
from MeCab's analysis. A sentence the training text repeats (a template's fixed half, boilerplate)
counts at most N times in its text (see without_repeats).
"""
import argparse
import collections
import hashlib
import os
import re
import subprocess
import sys

PHRASE = re.compile(r"^[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff\u3005]{6,32}$")
KATAKANA = re.compile(r"^[\u30a1-\u30fa][\u30a1-\u30fa\u30fc]*$")
GENERAL_NOUN = 1285  # ipadic's 名詞,一般
KANJI = re.compile(r"^[\u4e00-\u9fff\u3005]+$")
# ipadic's content noun ids (一般, サ変接続, 形容動詞語幹, 固有名詞, 接尾, 副詞可能): not 数, 代名詞, 非自立.
NOUN_IDS = {1283, 1285, 1287, 1288, 1289, 1290, 1291, 1292, 1293, 1294, 1297, 1298, 1299, 1300, 1303, 1305, 1314}
# ipadic's independent verbs, and their 連用形 ids (not the 連用タ接続 ones that take た and て).
VERB_IDS = range(561, 868)
VERB_STEM_IDS = {570, 580, 610, 616, 625, 635, 643, 649, 655, 661, 667, 674, 689, 690, 705, 706, 719, 720, 728, 735, 743,
                 751, 759, 767, 788, 789, 799, 812, 813, 832, 833, 834, 839, 844, 849, 854, 861, 867}
FORMAT = ["-F", "%m\t%phl\t%phr\t%f[7]\n", "-U", "%m\t%phl\t%phr\t*\n", "-E", "EOS\n"]
# mecab-ipadic-utf8's folder, named whenever it is there: MeCab's default dictionary is whichever the
# system's alternatives choose, UniDic once unidic-mecab is installed, whose ids and readings are not ipadic's.
IPADIC_UTF8 = "/var/lib/mecab/dic/ipadic-utf8"


def mecab_command():
    return ["mecab"] + (["-d", IPADIC_UTF8] if os.path.isdir(IPADIC_UTF8) else [])


def side(line):
    h = int(hashlib.sha1(line.encode("utf-8")).hexdigest()[:8], 16) % 100
    return "heldout" if h < 3 else "dev" if h < 6 else "train"


def analyse(lines, node_format=None):
    """MeCab's rows of each line, split at tabs: four fields per word (the last one by `node_format`,
the reading by default)."""
    out = subprocess.run(mecab_command() + (node_format or FORMAT), input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    sentence = []
    for row in out.split("\n"):
        if row == "EOS":
            yield sentence
            sentence = []
        elif row:
            parts = row.split("\t")
            if len(parts) == 4:
                sentence.append(parts)


# A sentence ends at one of these marks, with the closing brackets and further marks that follow it.
SENTENCE_END = re.compile(r"^[。．！？!?]+$")
CLOSING = re.compile(r"^[」』）)】]+$")


def sentences_of(tokens):
    """Cuts an analysed line into its sentences (lists of its tokens, in order)."""
    pieces, piece, ended = [], [], False
    for token in tokens:
        if ended and not (SENTENCE_END.match(token[0]) or CLOSING.match(token[0])):
            pieces.append(piece)
            piece, ended = [], False
        piece.append(token)
        ended = ended or bool(SENTENCE_END.match(token[0]))
    if piece:
        pieces.append(piece)
    return pieces


def without_repeats(analysed, limit):
    """The analysed lines with each sentence counted at most `limit` times (by its text; 0: no
    limit). A catalogue's templates repeat their fixed half under every name they fill in (成犬よりはるか
    に安全に飼い慣らせます。 after each breed of dog): that is one sentence written once, not evidence
    of how often people write its words. Kept neighbouring sentences stay one run, so the transitions
    between them still count; a dropped sentence cuts its line in two."""
    seen = collections.Counter()
    for tokens in analysed:
        if not limit:
            yield tokens
            continue
        run = []
        for piece in sentences_of(tokens):
            key = "".join(t[0] for t in piece)
            seen[key] += 1
            if seen[key] <= limit:
                run.extend(piece)
            elif run:
                yield run
                run = []
        if run:
            yield run


def to_hiragana(text):
    return "".join(chr(ord(c) - 0x60) if 0x30A1 <= ord(c) <= 0x30F6 else c for c in text)


BOUNDARY = 0  # ipadic's id of the start and end of a sentence


def count_transitions(sentence, transitions):
    """Adds the (right id, left id) pairs of neighbouring tokens of `sentence` to `transitions`, the
    sentence's start and end as id 0; an empty sentence adds nothing."""
    if not sentence:
        return
    previous = BOUNDARY
    for _, lid, rid, _ in sentence:
        transitions[(previous, int(lid))] += 1
        previous = int(rid)
    transitions[(previous, BOUNDARY)] += 1


def compound_verb_heads(sentence):
    """The positions of the verb stems that open a compound verb ipadic lacks: MeCab cuts 飼い慣らす into
    飼い|慣らす, a 連用形 straight before an independent verb."""
    return {i for i, (a, b) in enumerate(zip(sentence, sentence[1:]))
            if int(a[1]) in VERB_STEM_IDS and int(b[1]) in VERB_IDS}


def kanji_compound_runs(sentence):
    """The runs (lists of positions) of two or three kanji nouns, up to four characters, in which MeCab
    cuts a kanji compound ipadic lacks (描|画, 日|時, 異|界)."""
    runs, run = [], []
    for i, token in enumerate(sentence + [None]):
        if token is not None and KANJI.match(token[0]) and token[3] != "*" and int(token[1]) in NOUN_IDS:
            run.append(i)
            continue
        if 2 <= len(run) <= 3 and sum(len(sentence[j][0]) for j in run) <= 4:
            runs.append(run)
        run = []
    return runs


def compound_piece_positions(sentence, runs):
    """The positions of the one-kanji general nouns of `runs` (kanji_compound_runs): MeCab reads such a piece
    as whatever word of its spelling it knows (異 as コト in 異|界), so the piece says nothing of
    that word standing alone. Suffixes (値 in 最大|値) are the words they are and stay counted."""
    return {j for run in runs for j in run
            if len(sentence[j][0]) == 1 and int(sentence[j][1]) == GENERAL_NOUN}


def count(lines, counts, transitions=None, repeats=0, compound_verbs=False, compound_pieces=False):
    """Adds the words of `lines` to `counts` (and their id transitions to `transitions` when given),
    each sentence at most `repeats` times (0: every time); compound candidates get a fifth key field
    "compound". With `compound_verbs` the first verb of a compound MeCab cut is not counted: it is
    evidence for the compound, not for the verb standing alone (飼い慣らす says nothing of 飼いました).
    With `compound_pieces` the one-kanji nouns of a kanji compound MeCab cut are not counted alone
    either (see compound_piece_positions)."""
    for sentence in without_repeats(analyse(lines), repeats):
        if transitions is not None:
            count_transitions(sentence, transitions)
        compounds = kanji_compound_runs(sentence)
        skipped = compound_verb_heads(sentence) if compound_verbs else set()
        if compound_pieces:
            skipped |= compound_piece_positions(sentence, compounds)
        for i, (surface, lid, rid, reading) in enumerate(sentence):
            if reading != "*" and i not in skipped:
                counts[(surface, reading, int(lid), int(rid))] += 1
        # A katakana word ipadic lacks comes out in katakana pieces (アイコ|ン, イン|ポート): the whole run
        # is counted as a general noun, so the dictionary build can add it.
        # So is a katakana word MeCab does not know at all.
        run, unknown = [], False
        for token in sentence + [None]:
            if token is not None and KATAKANA.match(token[0]):
                run.append(token[0])
                unknown = unknown or token[3] == "*"
                continue
            if len(run) >= 2 or unknown:
                word = "".join(run)
                counts[(word, word, GENERAL_NOUN, GENERAL_NOUN)] += 1
            run, unknown = [], False
        # A kanji compound ipadic lacks is counted whole with the pieces' readings, so the build can add it.
        for run in compounds:
            counts[("".join(sentence[j][0] for j in run), "".join(sentence[j][3] for j in run),
                    GENERAL_NOUN, GENERAL_NOUN, "compound")] += 1
        for word, reading in mixed_compounds(sentence):
            counts[(word, reading, GENERAL_NOUN, GENERAL_NOUN, "compound")] += 1


# Particles after which a run ending in a verb stem stands as a noun (並べ替え|の, 貼り付け|を).
NOUN_MARKING_PARTICLES = {"の", "を", "が", "は", "に", "で", "と", "も", "へ", "や"}


def mixed_compounds(sentence):
    """The words spelt with kanji and kana that ipadic lacks or MeCab cuts (貼り|付け, 切り取り|線, 並べ|替え):
    runs of two or three verb stems, nouns or suffixes that each open with a kanji, up to six
    characters, not all kanji (see count). A run ending in a verb stem counts only where a noun
    stands: before a noun, a particle that follows nouns, or the end (読み|直し|始める is a verb).
    The build credits the entry or the edict or UniDic word of the spelling and leaves out the rest."""
    found = []
    for i in range(len(sentence)):
        for n in (2, 3):
            run = sentence[i:i + n]
            if len(run) < n or any(t[3] == "*" or not KANJI.match(t[0][0]) or
                                   (int(t[1]) not in NOUN_IDS and int(t[1]) not in VERB_STEM_IDS) for t in run):
                continue
            word = "".join(t[0] for t in run)
            if len(word) > 6 or KANJI.match(word):
                continue
            after = sentence[i + n] if i + n < len(sentence) else None
            if int(run[-1][1]) not in NOUN_IDS and not (
                    after is None or int(after[1]) in NOUN_IDS or after[0] in NOUN_MARKING_PARTICLES):
                continue
            found.append((word, "".join(t[3] for t in run)))
    return found


def merge(main_counts, general_counts, weight):
    """Joins the general text's counts to the main text's at `weight` (> 0) per occurrence, and turns
    the compound candidates into rows. Returns the counts and the scale of the main text's counts."""
    if not weight > 0:
        raise ValueError(f"the general text's weight must be above zero, not {weight}")
    # Counts are whole numbers: under a weight below one the main text's counts are scaled up
    # instead (the build uses only their ratios), so that a word seen once in the general text
    # still counts its share rather than a whole occurrence.
    scale = max(1.0, 1.0 / weight)
    counts = collections.Counter({key: round(scale * n) for key, n in main_counts.items()})
    for key, n in general_counts.items():
        counts[key] += max(1, round(scale * weight * n))
    # A compound row that repeats a whole word MeCab also produced is dropped: the word is in ipadic.
    # So is one seen only once in all the text, however its text is weighted.
    words = {(k[0], k[1]) for k in counts if len(k) == 4}
    for key in [k for k in counts if len(k) == 5]:
        n = counts.pop(key)
        if (key[0], key[1]) not in words and main_counts[key] + general_counts[key] >= 2:
            counts[key[:4]] += n
    return counts, scale


def merge_transitions(main_transitions, general_transitions, weight):
    """Joins the general text's transitions to the main text's at `weight`, scaled as merge scales the
    words, so both tables weigh the two texts alike."""
    if not weight > 0:
        raise ValueError(f"the general text's weight must be above zero, not {weight}")
    scale = max(1.0, 1.0 / weight)
    joined = collections.Counter({key: round(scale * n) for key, n in main_transitions.items()})
    for key, n in general_transitions.items():
        joined[key] += max(1, round(scale * weight * n))
    return joined


def write_transitions(path, transitions, note):
    with open(path, "w", encoding="utf-8") as out:
        out.write(f"# right id\tleft id\tcount (id transitions of the mecab-ipadic analysis of the corpus{note}; 0 is a line's start or end)\n")
        for (rid, lid), n in sorted(transitions.items()):
            out.write(f"{rid}\t{lid}\t{n}\n")


def main():
    options = argparse.ArgumentParser(description="Counts the words of the corpus text and draws the phrase sets.")
    options.add_argument("text_path")
    options.add_argument("counts_path")
    options.add_argument("heldout_path")
    options.add_argument("dev_path")
    options.add_argument("--general", help="general text (stories, dialogue, desktop help), counted apart")
    options.add_argument("--general-weight", type=float, default=1.0,
                         help="what one occurrence in the general text counts against one in the main text")
    options.add_argument("--transitions", help="where to write the id transitions' counts (right id, left id, count)")
    options.add_argument("--repeats", type=int, default=0,
                         help="the most times one sentence of the main text counts (0: no limit)")
    options.add_argument("--general-repeats", type=int, default=0,
                         help="the most times one sentence of the general text counts (0: no limit)")
    options.add_argument("--compound-verbs", action="store_true",
                         help="leave uncounted a verb stem that MeCab cut from the compound verb it opens")
    options.add_argument("--compound-pieces", action="store_true",
                         help="leave uncounted a one-kanji noun that MeCab cut from a kanji compound")
    options = options.parse_args()
    text_path, counts_path, heldout_path, dev_path = options.text_path, options.counts_path, options.heldout_path, options.dev_path
    with open(text_path, encoding="utf-8") as f:
        lines = sorted(set(l.strip() for l in f if l.strip()))
    train, phrases = [], {"heldout": [], "dev": []}
    for line in lines:
        s = side(line)
        if s == "train":
            train.append(line)
        else:
            for chunk in re.split(r"[、。，．！？「」『』（）()・：:；;\s]+", line):
                if PHRASE.match(chunk):
                    phrases[s].append(chunk)
    counts = collections.Counter()
    transitions = collections.Counter() if options.transitions else None
    count(train, counts, transitions, options.repeats, options.compound_verbs, options.compound_pieces)
    if options.general:
        # The general text is far smaller than the software text, whose frequencies would drown it
        # (機能 over 昨日): its counts are scaled by the weight (see merge). A line the main text
        # has too stays where the main text put it (counted once, or held out).
        with open(options.general, encoding="utf-8") as f:
            general_lines = sorted(set(l.strip() for l in f if l.strip()) - set(lines))
        general = collections.Counter()
        general_transitions = collections.Counter() if options.transitions else None
        count(general_lines, general, general_transitions, options.general_repeats, options.compound_verbs,
              options.compound_pieces)
        counts, scale = merge(counts, general, options.general_weight)
        if options.transitions:
            transitions = merge_transitions(transitions, general_transitions, options.general_weight)
    else:
        counts, scale = merge(counts, collections.Counter(), 1.0)
    with open(counts_path, "w", encoding="utf-8") as out:
        weighting = ""
        if options.general:
            weighting = f"; general text weighted {options.general_weight:g}, software text counts times {scale:g}"
        for limit, text in ((options.repeats, "software"), (options.general_repeats if options.general else 0, "general")):
            if limit:
                weighting += f"; a sentence of the {text} text counted at most {'once' if limit == 1 else f'{limit} times'}"
        pieces = "; one-kanji nouns cut from a compound left out" if options.compound_pieces else ""
        out.write(f"# surface\treading\tleft id\tright id\tcount (mecab-ipadic analysis of the corpus{weighting}{pieces})\n")
        for (surface, reading, lid, rid), n in sorted(counts.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2], kv[0][3])):
            out.write(f"{surface}\t{reading}\t{lid}\t{rid}\t{n}\n")
    if options.transitions:
        write_transitions(options.transitions, transitions, weighting)
    for name, path in (("heldout", heldout_path), ("dev", dev_path)):
        unique = sorted(set(phrases[name]))
        with open(path, "w", encoding="utf-8") as out:
            for chunk, sentence in zip(unique, analyse(unique)):
                if sentence and all(r != "*" for _, _, _, r in sentence):
                    reading = to_hiragana("".join(r for _, _, _, r in sentence))
                    if re.fullmatch(r"[\u3041-\u3096\u30fc]+", reading):
                        out.write(f"{reading}\t{chunk}\n")


if __name__ == "__main__":
    main()
