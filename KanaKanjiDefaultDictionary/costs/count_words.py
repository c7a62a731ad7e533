#!/usr/bin/env python3
"""Splits the corpus text into training text and held-out phrases, analyses the training text with
MeCab (mecab-ipadic) and counts every word by surface, reading, left and right id, and every run of
two or more katakana tokens (or with an unknown one) as one general noun: the katakana words ipadic lacks.
With --transitions it also counts how often each right id is followed by each left id (id 0 at the
start and end of a line), for connection costs.

usage: count_words.py [--general GENERAL_TEXT [--general-weight W]] [--more TEXT] [--transitions OUT_TRANSITIONS]
                      [--repeats N] [--general-repeats N] [--spread PART_LINES,POWER] [--balance-nouns POWER]
                      [--counters IPADIC_FOLDER] TEXT OUT_COUNTS OUT_HELDOUT_TSV OUT_DEV_TSV
The held-out and development phrases (about 3 % each, chosen by a hash of the line so repeated
lines fall on one side) are never counted. --more names further software text counted as the main
text is but drawing no phrases, so that the sets stay those of the main text (see further_lines). Each phrase is written as reading TAB text, the reading
from MeCab's analysis. A sentence the training text repeats (a template's fixed half, boilerplate)
counts at most N times in its text (see without_repeats). --spread weighs each word's count by how
widely its text uses it (spread_factor), --balance-nouns shares each reading's nouns out between the two
texts (balance_nouns), --counters counts a counter where a number stood as the counter
(counters_where_numbers_stood).
"""
import argparse
import collections
import hashlib
import math
import os
import re
import subprocess
import sys

PHRASE = re.compile(r"^[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff\u3005]{6,32}$")
# What cuts a held-out or development line into its phrases.
CHUNK_BREAK = re.compile(r"[、。，．！？「」『』（）()・：:；;\s]+")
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


# FORMAT with a space before the reading of a word that follows a space in the text (see
# counters_where_numbers_stood).
SPACED_FORMAT = ["-F", "%m\t%phl\t%phr\t%pS%f[7]\n", "-U", "%m\t%phl\t%phr\t%pS*\n", "-E", "EOS\n"]
COUNTER_ID = 1300  # ipadic's 名詞,接尾,助数詞
LATIN = re.compile(r"^[A-Za-zＡ-Ｚａ-ｚ]+$")


def read_counters(ipadic_folder):
    """ipadic's counters (名詞,接尾,助数詞 of Suffix.csv) as (surface, reading) → (left id, right id)."""
    counters = {}
    with open(os.path.join(ipadic_folder, "Suffix.csv"), encoding="euc_jp", errors="replace") as f:
        for row in f:
            fields = row.rstrip("\n").split(",")
            if len(fields) >= 12 and fields[4:7] == ["名詞", "接尾", "助数詞"]:
                counters[(fields[0], fields[11])] = (int(fields[1]), int(fields[2]))
    return counters


def counters_where_numbers_stood(sentence, counters):
    """A sentence analysed with SPACED_FORMAT, the space marks taken off its readings, and a general noun
    that is also a counter read as the counter where a number stood before it: at the line's start,
    after a space or after a Latin letter. Those are the places of the numbers the extraction took
    out (%d 個の → 個の) or a variable (n 個): MeCab, seeing no number, calls the counter a noun, which
    then passes for the 個 of a sentence's start."""
    out = []
    for i, (surface, lid, rid, reading) in enumerate(sentence):
        spaced = reading.startswith(" ")
        reading = reading.lstrip(" ")
        counter = counters.get((surface, reading)) if int(lid) == GENERAL_NOUN else None
        if counter and (i == 0 or spaced or LATIN.match(sentence[i - 1][0])):
            lid, rid = str(counter[0]), str(counter[1])
        out.append([surface, lid, rid, reading])
    return out


def count(lines, counts, transitions=None, repeats=0, compound_verbs=False, compound_pieces=False, counters=None):
    """Adds the words of `lines` to `counts` (and their id transitions to `transitions` when given),
    each sentence at most `repeats` times (0: every time); compound candidates get a fifth key field
    "compound". With `compound_verbs` the first verb of a compound MeCab cut is not counted: it is
    evidence for the compound, not for the verb standing alone (飼い慣らす says nothing of 飼いました).
    With `compound_pieces` the one-kanji nouns of a kanji compound MeCab cut are not counted alone
    either (see compound_piece_positions). With `counters` (read_counters) a counter that stands where
    a number was counts as the counter (see counters_where_numbers_stood)."""
    analysed = (counters_where_numbers_stood(s, counters) for s in analyse(lines, SPACED_FORMAT)) if counters else analyse(lines)
    for sentence in without_repeats(analysed, repeats):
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


def parts_of(lines, part_lines):
    """Each distinct line's part: the text in its own order (files, then their messages) cut into runs of
    `part_lines` lines, a line repeated in several runs taken at its first."""
    parts = {}
    for i, line in enumerate(lines):
        parts.setdefault(line, i // part_lines)
    return parts


def count_by_part(lines, parts, counts, transitions=None, compound_verbs=False, compound_pieces=False, counters=None):
    """count() of `lines`, also returning each key's counts per part (parts: line → part, parts_of)."""
    groups = collections.defaultdict(list)
    for line in lines:
        groups[parts[line]].append(line)
    per_part = collections.defaultdict(collections.Counter)
    for part, group in sorted(groups.items()):
        these = collections.Counter()
        count(group, these, transitions, 0, compound_verbs, compound_pieces, counters)
        for key, n in these.items():
            per_part[key][part] = n
        counts.update(these)
    return per_part


def spread_factor(part_counts, total_parts):
    """How widely a word is used, from its counts per part: the number of parts it effectively fills
    (the exponent of the entropy of its spread) against the most its count could fill, min(count, parts).
    1 for a word spread as widely as its count allows (every word seen once), towards 1/count for one
    that a single part repeats (an item catalogue's 皮, a help chapter's 先頭)."""
    n = sum(part_counts.values())
    if n <= 0:
        return 1.0
    entropy = -sum(c / n * math.log(c / n) for c in part_counts.values() if c > 0)
    return min(1.0, math.exp(entropy) / min(n, total_parts))


def spread_counts(counts, per_part, total_parts, power):
    """`counts` with each word's count weighed by its spread_factor to `power` (0 leaves them as they are)."""
    if power < 0:
        raise ValueError(f"the spread's power must not be negative, not {power}")
    return collections.Counter({key: n * spread_factor(per_part.get(key, {}), total_parts) ** power
                                for key, n in counts.items()})


def merge(main_counts, general_counts, weight, more=()):
    """Joins the general text's counts to the main text's at `weight` (> 0) per occurrence, and those of
    each further (counts, weight) of `more` at theirs, and turns the compound candidates into rows.
    Returns the counts and the scale of the main text's counts."""
    texts = [(general_counts, weight)] + list(more)
    for _, w in texts:
        if not w > 0:
            raise ValueError(f"the general text's weight must be above zero, not {w}")
    # Counts are whole numbers: under a weight below one the main text's counts are scaled up
    # instead (the build uses only their ratios), so that a word seen once in the general text
    # still counts its share rather than a whole occurrence.
    scale = max(1.0, 1.0 / weight)
    counts = collections.Counter({key: max(1, round(scale * n)) for key, n in main_counts.items()})
    weighted = collections.Counter()
    for text, w in texts:
        for key, n in text.items():
            weighted[key] += scale * w * n
    for key, n in weighted.items():
        counts[key] += max(1, round(n))
    # A compound row that repeats a whole word MeCab also produced is dropped: the word is in ipadic.
    # So is one seen only once in all the text, however its text is weighted.
    words = {(k[0], k[1]) for k in counts if len(k) == 4}
    for key in [k for k in counts if len(k) == 5]:
        n = counts.pop(key)
        if (key[0], key[1]) not in words and main_counts[key] + sum(text[key] for text, _ in texts) >= 2:
            counts[key[:4]] += n
    return counts, scale


def balance_nouns(counts, main_counts, general_counts, weight, scale, power):
    """The merged `counts` with each reading's content nouns shared out anew between the two texts: each
    text's shares of the reading's nouns weigh as its noun count of the reading to `power` (1: as
    merged, every occurrence alike; 0: both texts alike), the reading's total kept. So the software
    text, counted far more often, does not alone choose 先頭 over 戦闘, nor the game 皮 over 川."""
    if power is None or power == 1:
        return counts
    texts = [collections.Counter(), collections.Counter()]
    for text, source, factor in ((texts[0], main_counts, scale), (texts[1], general_counts, scale * weight)):
        for key, n in source.items():
            if n > 0:
                text[key[:4]] += max(1, round(factor * n))
    nouns = collections.defaultdict(list)
    for key in counts:
        if key[2] in NOUN_IDS:
            nouns[key[1]].append(key)
    balanced = collections.Counter(counts)
    for keys in nouns.values():
        totals = [sum(text[k] for k in keys) for text in texts]
        weights = [t ** power if t > 0 else 0.0 for t in totals]
        whole = sum(counts[k] for k in keys)
        for key in keys:
            share = sum(w * text[key] / t for w, text, t in zip(weights, texts, totals) if t > 0) / sum(weights)
            balanced[key] = max(1, round(whole * share))
    return balanced


def measured_texts(paths):
    """Every reading and text of the sets measured on (two columns, or label, reading, text, command)."""
    texts = set()
    for path in paths:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                fields = line.rstrip("\n").split("\t")
                texts.update(fields[:2] if len(fields) == 2 else fields[1:3])
    return texts


def development_lines(paths, measured):
    """The texts of the development sets' (reading, text) rows at `paths`, less every row whose reading
    or text a set at `measured` holds: the phrases measured on are never counted."""
    held = measured_texts(measured)
    lines = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) == 2 and not line.startswith("#") and not held & set(fields):
                    lines.append(fields[1])
    return lines


UNIDIC = "/var/lib/mecab/dic/unidic"


def unidic_lexemes(surfaces, dictionary=UNIDIC):
    """Each spelling's UniDic lexemes alone (the lemma ids of its words), None where UniDic knows a word
    of it not: two spellings of one reading with the same lexemes are one word written otherwise."""
    surfaces = list(surfaces)
    out = subprocess.run(["mecab", "-d", dictionary, "-O", "", "-F", "%f[28]\n", "-U", "*\n", "-E", "EOS\n"],
                         input="\n".join(surfaces) + "\n", capture_output=True, text=True, check=True).stdout
    lexemes, words = [], []
    for row in out.split("\n"):
        if row == "EOS":
            lexemes.append(None if not words or "*" in words else tuple(words))
            words = []
        elif row:
            words.append(row)
    return dict(zip(surfaces, lexemes))


def without_other_spellings(extra_counts, counted, lexemes_of=unidic_lexemes):
    """`extra_counts` less each word the `counted` texts write more often in another spelling of the same
    lexemes and reading: the games spell 既に, 殆ど, 事 where the software text writes すでに, ほとんど,
    こと, a choice of spelling no reader minds, while their own words (宝珠, 戦闘) still count."""
    by_spelling = collections.Counter()
    for key, n in counted.items():
        if len(key) == 4:
            by_spelling[key[:2]] += n
    readings = collections.defaultdict(set)
    for surface, reading in by_spelling:
        readings[reading].add(surface)
    asked = {key[:2] for key in extra_counts if len(key) == 4}
    lexemes = lexemes_of(sorted({s for _, r in asked for s in readings[r]} | {s for s, _ in asked}))

    def written_otherwise(surface, reading):
        mine = lexemes.get(surface)
        return mine is not None and any(other != surface and lexemes.get(other) == mine
                                        and by_spelling[(other, reading)] > by_spelling[(surface, reading)]
                                        for other in readings[reading])
    return collections.Counter({key: n for key, n in extra_counts.items()
                                if len(key) != 4 or not written_otherwise(key[0], key[1])})


def folded(general_counts, extra_counts, ratio):
    """The general text's counts with another text's added at `ratio` per occurrence (its weight over the
    general text's), so merge weighs it as the general text times that ratio."""
    if not ratio > 0:
        raise ValueError(f"a text folded into the general one needs a weight above zero, not {ratio}")
    out = collections.Counter(general_counts)
    for key, n in extra_counts.items():
        out[key] += ratio * n
    return out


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


def spread_setting(text):
    """--spread's PART_LINES,POWER: a positive whole number of lines and a power of at least zero."""
    try:
        part_lines, power = text.split(",")
        part_lines, power = int(part_lines), float(power)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not PART_LINES,POWER: {text!r}")
    if part_lines < 1 or not power >= 0:
        raise argparse.ArgumentTypeError(f"PART_LINES must be at least 1 and POWER at least 0: {text!r}")
    return part_lines, power


def further_lines(lines, main_lines, phrases):
    """The distinct lines of a further text to count beside the main text's training lines: none the main
    text has (it counted or held that line out already), nor any holding a held-out or development
    phrase of the main text, which the sets measure and the counts must not see."""
    drawn = set(phrases)
    out = []
    for line in sorted(set(lines) - set(main_lines)):
        if not any(chunk in drawn for chunk in CHUNK_BREAK.split(line)):
            out.append(line)
    return out


def count_text(lines, ordered, counts, transitions, repeats, options):
    """Counts `lines` (the distinct lines of one text, whose lines in their own order are `ordered`) into
    `counts`, each word weighed by its spread over the text's parts when --spread asks for it."""
    if not options.spread:
        count(lines, counts, transitions, repeats, options.compound_verbs, options.compound_pieces, options.counters)
        return
    part_lines, power = options.spread
    parts = parts_of(ordered, part_lines)
    raw = collections.Counter()
    per_part = count_by_part(lines, parts, raw, transitions, options.compound_verbs, options.compound_pieces,
                             options.counters)
    counts.update(spread_counts(raw, per_part, max(parts.values(), default=0) + 1, power))


def main():
    options = argparse.ArgumentParser(description="Counts the words of the corpus text and draws the phrase sets.")
    options.add_argument("text_path")
    options.add_argument("counts_path")
    options.add_argument("heldout_path")
    options.add_argument("dev_path")
    options.add_argument("--general", help="general text (stories, dialogue, desktop help), counted apart")
    options.add_argument("--general-weight", type=float, default=1.0,
                         help="what one occurrence in the general text counts against one in the main text")
    options.add_argument("--development-set", action="append", default=[],
                         help="a development set (reading, text) whose texts are counted beside the general text; "
                              "rows of the --measured sets never are")
    options.add_argument("--development-weight", type=float, default=0.07,
                         help="what one occurrence in the development sets' texts counts against one in the main text")
    options.add_argument("--measured", action="append", default=[],
                         help="a set measured on: its readings and texts stay uncounted in the development sets")
    options.add_argument("--more", action="append", default=[],
                         help="further software text, counted with the main text but giving the sets no phrases")
    options.add_argument("--transitions", help="where to write the id transitions' counts (right id, left id, count)")
    options.add_argument("--repeats", type=int, default=0,
                         help="the most times one sentence of the main text counts (0: no limit)")
    options.add_argument("--general-repeats", type=int, default=0,
                         help="the most times one sentence of the general text counts (0: no limit)")
    options.add_argument("--compound-verbs", action="store_true",
                         help="leave uncounted a verb stem that MeCab cut from the compound verb it opens")
    options.add_argument("--compound-pieces", action="store_true",
                         help="leave uncounted a one-kanji noun that MeCab cut from a kanji compound")
    options.add_argument("--spread", type=spread_setting, metavar="PART_LINES,POWER",
                         help="weigh each word's count by how widely each text uses it (spread_factor to POWER) "
                              "over parts of PART_LINES lines")
    options.add_argument("--balance-nouns", type=float, metavar="POWER",
                         help="share each reading's nouns out between the two texts, each text weighing as its "
                              "count of them to POWER (0: alike, 1: as merged)")
    options.add_argument("--counters", type=read_counters, metavar="IPADIC_FOLDER",
                         help="count a noun that is also one of ipadic's counters as the counter where a number stood")
    options = options.parse_args()
    if options.balance_nouns is not None and not 0 <= options.balance_nouns <= 1:
        raise SystemExit(f"count_words.py: --balance-nouns takes a power from 0 to 1, not {options.balance_nouns:g}")
    if options.development_set and not options.general:
        raise SystemExit("count_words.py: --development-set is counted beside the general text; it needs --general")
    if options.spread and (options.repeats or options.general_repeats):
        raise SystemExit("count_words.py: --spread counts every sentence each time; it cannot take --repeats")
    text_path, counts_path, heldout_path, dev_path = options.text_path, options.counts_path, options.heldout_path, options.dev_path
    with open(text_path, encoding="utf-8") as f:
        ordered = [l.strip() for l in f if l.strip()]
    lines = sorted(set(ordered))
    train, phrases = [], {"heldout": [], "dev": []}
    for line in lines:
        s = side(line)
        if s == "train":
            train.append(line)
        else:
            for chunk in CHUNK_BREAK.split(line):
                if PHRASE.match(chunk):
                    phrases[s].append(chunk)
    for path in options.more:
        with open(path, encoding="utf-8") as f:
            more = [l.strip() for l in f if l.strip()]
        more = further_lines(more, lines, phrases["heldout"] + phrases["dev"])
        train, ordered, lines = train + more, ordered + more, sorted(set(lines) | set(more))
    counts = collections.Counter()
    transitions = collections.Counter() if options.transitions else None
    count_text(train, ordered, counts, transitions, options.repeats, options)
    if options.general:
        # The general text is far smaller than the software text, whose frequencies would drown it
        # (機能 over 昨日): its counts are scaled by the weight (see merge). A line the main text
        # has too stays where the main text put it (counted once, or held out).
        with open(options.general, encoding="utf-8") as f:
            general_ordered = [l.strip() for l in f if l.strip()]
        general_lines = sorted(set(general_ordered) - set(lines))
        general = collections.Counter()
        general_transitions = collections.Counter() if options.transitions else None
        more = []
        count_text(general_lines, general_ordered, general, general_transitions, options.general_repeats, options)
        if options.development_set:
            # The games' development halves, which the cost training reads already: their words (宝珠,
            # 精霊, 戦闘) are ones neither counted text writes often.
            extra_lines = sorted(set(development_lines(options.development_set, options.measured)) - set(lines))
            extra = collections.Counter()
            extra_transitions = collections.Counter() if options.transitions else None
            count_text(extra_lines, extra_lines, extra, extra_transitions, options.general_repeats, options)
            counted, _ = merge(counts, general, options.general_weight)
            more = [(without_other_spellings(extra, counted), options.development_weight)]
            if options.transitions:
                general_transitions = folded(general_transitions, extra_transitions,
                                             options.development_weight / options.general_weight)
        merged, scale = merge(counts, general, options.general_weight, more)
        counts = balance_nouns(merged, counts, general, options.general_weight, scale, options.balance_nouns)
        if options.transitions:
            transitions = merge_transitions(transitions, general_transitions, options.general_weight)
    else:
        counts, scale = merge(counts, collections.Counter(), 1.0)
    with open(counts_path, "w", encoding="utf-8") as out:
        weighting = ""
        if options.general:
            weighting = f"; general text weighted {options.general_weight:g}, software text counts times {scale:g}"
            if options.development_set:
                weighting += f"; development sets' texts weighted {options.development_weight:g}"
        for limit, text in ((options.repeats, "software"), (options.general_repeats if options.general else 0, "general")):
            if limit:
                weighting += f"; a sentence of the {text} text counted at most {'once' if limit == 1 else f'{limit} times'}"
        pieces = "; one-kanji nouns cut from a compound left out" if options.compound_pieces else ""
        if options.balance_nouns is not None and options.balance_nouns != 1:
            pieces += f"; each reading's nouns shared between the texts weighing as their counts to the power {options.balance_nouns:g}"
        if options.counters:
            pieces += "; counters where a number stood counted as counters"
        if options.spread:
            pieces += f"; counts weighed by their spread over parts of {options.spread[0]} lines to the power {options.spread[1]:g}"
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
