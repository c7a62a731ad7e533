#!/usr/bin/env python3
"""Learns per-entry cost adjustments from the corpus by converting its own sentences.

The corpus text that costs/generate leaves in its work folder (text.txt, the software text, and
broad/text.txt, the general text), analysed by MeCab with mecab-ipadic, gives each phrase's gold
words (surface, reading, left id, right id) and its reading. The phrases' readings are converted
with tools/kanakanji-convert against a dictionary built with the current adjustments; for every
phrase whose conversion differs from the gold text, the gold path's entries the converter did not
choose are moved cheaper and the chosen entries the gold path lacks dearer (an averaged
perceptron, one dictionary build per batch of phrases). The averaged, clipped moves of entries that more than
one phrase moved are written as costs/cost-adjustments.tsv, which dictbuilder applies last
(--cost-adjustments). With --pair-step, the connection pairs (right id of a word → left id of the
next, sentence start and end included) only the gold path uses move cheaper and those only the
chosen path uses dearer, by their own step and clip; they go to a second table
(costs/connection-adjustments.tsv, dictbuilder --connection-adjustments), which mends class-level
errors no single entry's cost can (a verb form's class that joins its neighbours too cheaply).
With --route-step, the connections between function words (particles, auxiliaries, suffixes) and the
words beside them move by class pair instead, a content word's class shared by its part of speech and
conjugated form, so a split such as で + 未 for での + み, or the sentence start + 個 for この, meets the
evidence of every phrase crossing those classes; a route few phrases ask for moves little
(--route-evidence). Their cells join the same second table.

The corpus phrases run between punctuation, so they never show a word typed alone nor a short phrase
that opens on a noun (駅に, 友達を誘う); with --units, the corpus phrases' own word groups (a content
word and the particles and auxiliaries after it, 買った, 駅に) and pairs of them opening on a noun
(駅に線路が) join the training as phrases of their own, each reading once with the text the corpus
writes most often for it, and each word alone when it can end a phrase (誘う). So the sentence start
and end's connections are learnt for words typed alone, and a counter or suffix stays cheap only after
what it follows. With --rare-count, an entry the corpus counts fewer times than that moves at most
--rare-clip cheaper: a few phrases asking for a rare spelling do not make it common. With --rival-margin,
no entry gets cheaper than a same-reading rival that general Japanese (UniDic's word costs) rates more
common by at least that margin, and the further the more common the rival is (--rival-scale): the
corpus writes 勝った and 発症 often enough in its own texts, but not so often that 買った and 発祥 should
lose to them typed alone (nor does the rival get dearer past it). --bound-table applies the same bound
to a table trained before; --start goes on training from one (--start-pairs from a pair table).

With --keep, the trained table keeps the conversions users rely on: those the tests pin
(KanaKanjiDefaultDictionary/SystemConversionTest.cpp) or a set's, wherever the committed table gets them
right. After training, each one lost, or left nearer its best rival than it was (up to --keep-margin),
gets the committed moves back for the entries and pairs on its right path, on the path chosen instead
and among its rival's words, until none is lost; --keep-weight also trains on them in every batch (with
--keep-train-margin, one right by less than that margin over its best rival trains against that rival), and
--keep-table mends a table trained before without training.

With --wide, more pairs join the training: the Japanese runs the phrase cut leaves out and the windows of
two or three word groups of the training phrases, each only where UniDic reads it as ipadic does.
With --variants, a conversion that differs from its pair only in how the same words are spelt (UniDic
reads both as the same lexemes: とき and 時, さらに and 更に) counts as right: the corpora disagree on such
spellings, and training one toward the other's loses as much as it gains. With --variant-words, such a
word beside a real error in a phrase moves nothing either (--variant-weight W trains variants at W instead).
--variant-classes 名詞,副詞,... takes only the words of those UniDic classes for variants; a word of any
other class spelt otherwise (あわない for 合わない, a verb) stays an error and trains as without --variants.

With --source-weight general=W, everything the general text (a game's and CLDR's) gives the training
counts W times as much, its share of the word groups and windows too, so its words (剣, 肩) pull less
where the software text reads otherwise; development=W does the same for the --development pairs.

With --function-word-weight, a wrong phrase whose chosen path spells a particle or auxiliary of the gold
text into a content word written in kanji (での未 for でのみ, 手は for ては, 廃止 for は石) counts that many
times: the errors a reader notices at once weigh more than a homophone of equal standing.

The lines count_words.py holds out (dev.tsv, heldout.tsv) are never used, nor any phrase of the
general, held-out or regression sets.

usage: train_costs.py [options] WORK_FOLDER OUT_TABLE [OUT_PAIR_TABLE]
"""
import argparse
import collections
import functools
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import count_words  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(HERE))
SPLIT = re.compile(r"[、。，．！？「」『』（）()・：:；;\s]+")
KANA_READING = re.compile(r"[\u3041-\u3096\u30fc]+")
KANA_SPELLING = re.compile(r"[\u3041-\u3096\u30a1-\u30fa\u30fc]+")
KANJI = re.compile(r"[\u4e00-\u9fff\u3005]")
# The sets measured on, never trained on; a whole development half given with --development joins the
# training, less the phrases of the smaller development set drawn from it, which stay to measure on.
HELD_SETS = [os.path.join(HERE, name) for name in (
    "dev.tsv", "heldout.tsv", "general-dev.tsv", "general-heldout.tsv", "general-dev-all.tsv", "strategy-dev.tsv",
    "strategy-dev-all.tsv", "strategy-heldout.tsv", "contracted-dev.tsv", "contracted-heldout.tsv", "domain-heldout.tsv")]
REGRESSION_SET = "/work/shared/data/conversion-regression/mozc-regression.tsv"
# The converter's ids of the sentence start (as a right id) and end (as a left id).
SENTENCE_START, SENTENCE_END = 0, 1316


def phrases_of(lines):
    """The phrase-like chunks of `lines` (between punctuation, 6 to 32 kana or kanji), in order, once each."""
    seen, out = set(), []
    for line in lines:
        for chunk in SPLIT.split(line):
            if count_words.PHRASE.match(chunk) and chunk not in seen:
                seen.add(chunk)
                out.append(chunk)
    return out


# Every reading and text of the measurement sets (two columns, or label, reading, text, command).
held_out_texts = count_words.measured_texts


def gold_sentences(analysed):
    """(reading in hiragana, gold text, gold words) of each analysed phrase MeCab read whole in kana;
    a gold word is (surface, katakana reading, left id, right id)."""
    out = []
    for sentence in analysed:
        if not sentence or any(token[3] == "*" for token in sentence):
            continue
        reading = count_words.to_hiragana("".join(token[3] for token in sentence))
        if not KANA_READING.fullmatch(reading):
            continue
        words = [(s, r, int(l), int(rr)) for s, l, rr, r in sentence]
        out.append((reading, "".join(w[0] for w in words), words))
    return out


def parse_path(line):
    """The text and the words (surface, reading, left id, right id) of one line of kanakanji-convert --path."""
    fields = line.split("\t")
    words = []
    for field in fields[1:]:
        surface, reading, lid, rid = field.rsplit(" ", 3)
        words.append((surface, reading, int(lid), int(rid)))
    return fields[0], words


def path_update(gold, predicted, known, step):
    """The moves one wrong phrase asks for (entry → cost delta): the gold words the chosen path lacks
    cheaper, the chosen words the gold path lacks dearer, each by `step` per occurrence. Only entries
    of the dictionary (`known`) move: the converter's own candidates (numbers, kana as typed) are
    not entries, and gold words the dictionary lacks are counted. Returns (moves, unknown gold words)."""
    g, p = collections.Counter(gold), collections.Counter(predicted)
    moves, unknown = collections.Counter(), 0
    for entry, n in (g - p).items():
        if entry in known:
            moves[entry] -= step * n
        else:
            unknown += n
    for entry, n in (p - g).items():
        if entry in known:
            moves[entry] += step * n
    return moves, unknown


def connection_pairs(words):
    """The connection pairs (right id, next left id) a path of words (surface, reading, left id, right id)
    crosses, from the sentence start to its end."""
    ids = [SENTENCE_START] + [i for w in words for i in (w[2], w[3])] + [SENTENCE_END]
    return [(ids[k], ids[k + 1]) for k in range(0, len(ids), 2)]


def pair_update(gold, predicted):
    """The pair moves one wrong phrase asks for (pair → steps): the pairs only the gold path crosses
    cheaper, those only the chosen path crosses dearer, once per occurrence."""
    g, p = collections.Counter(connection_pairs(gold)), collections.Counter(connection_pairs(predicted))
    moves = collections.Counter()
    for pair, n in (g - p).items():
        moves[pair] -= n
    for pair, n in (p - g).items():
        moves[pair] += n
    return moves


# The parts of speech of function words: particles, auxiliaries, and the suffixes and dependent words
# (counters, the い of している, こと) that lean on the word before them.
FUNCTION_WORDS = ("助詞", "助動詞")
FUNCTION_SUBCLASSES = ("接尾", "非自立")


def route_classes(pos):
    """Each id's class for RouteMoves: a function word keeps its own id; a content word shares one with
    the words of its part of speech, sub-class and conjugated form (every 連用形 of an independent verb,
    whatever its conjugation type), so what phrases teach about で → one verb's form holds for the
    verbs they never wrote there."""
    classes = {}
    for i, name in pos.items():
        if i in (SENTENCE_START, SENTENCE_END):
            continue
        fields = name.split(",")
        if fields[0] in FUNCTION_WORDS or (len(fields) > 1 and fields[1] in FUNCTION_SUBCLASSES):
            classes[i] = ("function", i)
        else:
            classes[i] = ("content", ",".join(fields[:3] + fields[5:6]))
    return classes


class RouteMoves:
    """Connection moves on the routes through function words, by class pair (route_classes): every cell
    of a class pair moves as the pair does, so the phrases that cross a particle into any verb form share
    their evidence with that particle's cells into every verb of the form. Only pairs with a function word
    on at least one side move (a particle after a noun, a noun after a particle, the sentence start
    before a counter); two content words, or a content word and the sentence's edge, are the word costs'
    and the pair step's. Thin evidence moves little: a class pair's move is scaled by n / (n + evidence),
    n the phrases that have asked to move it, on top of the step, the risk share and the clip."""

    def __init__(self, classes, step, clip, evidence=0.0):
        self.classes, self.step, self.clip, self.evidence = classes, step, clip, evidence
        self.members = collections.defaultdict(list)
        for i, key in classes.items():
            self.members[key].append(i)
        for edge in (SENTENCE_START, SENTENCE_END):
            self.members[("edge", edge)] = [edge]
        self.weights = collections.defaultdict(float)
        self.total = collections.defaultdict(float)
        self.touched = collections.defaultdict(set)
        self.begin()

    def key(self, pair):
        """The class pair a cell (right id, left id) moves with, or None where it does not move."""
        left, right = (self.classes.get(i, ("edge", i)) for i in pair)
        return (left, right) if "function" in (left[0], right[0]) else None

    def keys(self, words):
        return collections.Counter(k for k in map(self.key, connection_pairs(words)) if k)

    def begin(self):
        """Starts a batch."""
        self.requests = collections.defaultdict(float)  # net request, in steps (positive: dearer)
        self.involved = collections.defaultdict(float)
        self.used = collections.defaultdict(float)  # weight of the right phrases crossing the class pair
        self.used_left = collections.defaultdict(float)  # the same by the pair's left class

    def right(self, words, weight):
        for key, n in self.keys(words).items():
            self.used[key] += weight * n
            self.used_left[key[0]] += weight * n

    def wrong(self, gold, chosen, weight, text):
        g, p = self.keys(gold), self.keys(chosen)
        for key, n in (g - p).items():
            self.requests[key] -= weight * n
            self.involved[key] += weight * n
            self.touched[key].add(text)
        for key, n in (p - g).items():
            self.requests[key] += weight * n
            self.involved[key] += weight * n
            self.touched[key].add(text)

    def finish(self, shrink, prior=0.0):
        """Moves the class pairs the batch asked for (the risk as for single pairs) and ends the batch."""
        for key, request in self.requests.items():
            own = self.used.get(key, 0.0)
            risk = own if request > 0 else self.used_left.get(key[0], 0.0) - own
            move = self.step / shrink * request / (self.involved[key] + risk)
            if self.evidence:
                n = len(self.touched[key])
                move *= n / (n + self.evidence)
            self.weights[key] = max(-self.clip, min(self.clip, self.weights[key] + move))
        for key, w in self.weights.items():
            self.weights[key] = w - prior * w
            self.total[key] += self.weights[key]
        self.begin()

    def cells(self, moves):
        """Class-pair moves as moves of their cells (right id, left id)."""
        return {(r, l): w for (a, b), w in moves.items() for r in self.members[a] for l in self.members[b]}

    def current(self):
        return self.cells({k: w for k, w in self.weights.items() if w})

    def averaged(self, rounds, min_touched, min_delta=1.0):
        out = {}
        for key, total in self.total.items():
            w = max(-self.clip, min(self.clip, total / max(1, rounds)))
            if len(self.touched[key]) >= min_touched and abs(w) >= min_delta:
                out[key] = round(w)
        return self.cells(out)


def added_moves(*tables):
    """The cell moves of several tables added up."""
    out = collections.defaultdict(float)
    for table in tables:
        for key, w in table.items():
            out[key] += w
    return {k: w for k, w in out.items() if w}


class Trainer:
    """Averaged perceptron over updates: each update converts a batch of phrases with the current
    adjustments and adds up the moves the wrong ones ask for. A whole batch is converted with the
    same dictionary, so an entry many phrases ask to move would move far at once: an entry's move is
    its wrong phrases' net request over the weight of every phrase it puts at risk, at most `step`
    either way. Making an entry dearer risks the right phrases that chose it; making it cheaper, the
    right phrases that chose another entry of its reading."""

    def __init__(self, step, clip, decay=0.0, pair_step=0.0, pair_clip=0.0, rare=(), rare_clip=None, bound=None,
                 start=None, prior=0.0, routes=None, start_pairs=None, error_weight=None, guard=None):
        self.step, self.clip, self.decay = step, clip, decay
        # What a wrong phrase's entry moves keep by its kind (moves, kind → moves), if guarded.
        self.guard = guard
        # What a wrong phrase's moves count by the kind of error (gold path, chosen path → factor), if weighed.
        self.error_weight = error_weight
        # The function-word routes' class-pair moves (a RouteMoves), if trained.
        self.routes = routes
        # After each batch every weight goes back this fraction of the way to its prior: the move the
        # table training went on from gives it (what the hand rules fixed there), none for the rest.
        # Moves only the phrases keep asking for stay; a move a few phrases ask for fades.
        self.prior = prior
        # How far an entry may move past its rivals of one kind (a RivalBound), if at all bounded.
        self.bound = bound
        # The entries the corpus writes rarely, and how much cheaper they may get at most.
        self.rare, self.rare_clip = rare, clip if rare_clip is None else rare_clip
        self.pair_step, self.pair_clip = pair_step, pair_clip
        # Training may go on from a table trained before (`start`, entry → move), whose entries are kept
        # however few phrases move them now.
        self.weights = collections.defaultdict(float, start or {})
        self.start = dict(start or {})
        self.total = collections.defaultdict(float)  # sum of the weights after each update
        self.touched = collections.defaultdict(set)  # the phrases that asked to move each entry
        # The same for connection pairs, moved only with a pair step.
        # Pairs may go on from a pair table trained before (`start_pairs`) as entries do from `start`.
        self.pair_weights = collections.defaultdict(float, start_pairs or {})
        self.start_pairs = dict(start_pairs or {})
        self.pair_total = collections.defaultdict(float)
        self.pair_touched = collections.defaultdict(set)
        self.rounds = 0

    def round(self, sentences, outputs, known):
        """Updates from one batch's conversions (`outputs`: (text, words) per sentence, sentences as
        (reading, text, words, weight, ...)); returns (right, wrong, unknown gold words)."""
        right = wrong = unknown = 0
        requests = collections.defaultdict(float)  # net request, in steps (positive: dearer)
        involved = collections.defaultdict(float)  # weight of the phrases that asked
        used = collections.defaultdict(float)  # weight of the right phrases that chose it
        used_reading = collections.defaultdict(float)  # the same by reading
        pair_requests = collections.defaultdict(float)
        pair_involved = collections.defaultdict(float)
        pair_used = collections.defaultdict(float)  # weight of the right phrases that crossed it
        pair_used_left = collections.defaultdict(float)  # the same by the pair's right id
        for (_, text, words, weight, *kind), (out_text, out_words) in zip(sentences, outputs):
            if out_text == text:
                right += 1
                for entry in out_words:
                    used[entry] += weight
                    used_reading[entry[1]] += weight
                if self.pair_step:
                    for pair in connection_pairs(out_words):
                        pair_used[pair] += weight
                        pair_used_left[pair[0]] += weight
                if self.routes:
                    self.routes.right(out_words, weight)
                continue
            wrong += 1
            weight *= self.error_weight(words, out_words) if self.error_weight else 1.0
            m, u = path_update(words, out_words, known, 1.0)
            m = self.guard(m, kind[0] if kind else None) if self.guard else m
            unknown += u
            for entry, delta in m.items():
                requests[entry] += weight * delta
                involved[entry] += weight * abs(delta)
                self.touched[entry].add(text)
            if self.pair_step:
                for pair, delta in pair_update(words, out_words).items():
                    pair_requests[pair] += weight * delta
                    pair_involved[pair] += weight * abs(delta)
                    self.pair_touched[pair].add(text)
            if self.routes:
                self.routes.wrong(words, out_words, weight, text)
        shrink = (1 + self.rounds) ** self.decay
        step = self.step / shrink
        for entry, request in requests.items():
            own = used.get(entry, 0.0)
            risk = own if request > 0 else used_reading.get(entry[1], 0.0) - own
            move = step * request / (involved[entry] + risk)
            # The clips and the bound stop moves; they push nothing back from where it already is (a
            # table training went on from may hold a rare entry further down).
            floor = min(-(self.rare_clip if entry in self.rare else self.clip), self.weights[entry])
            ceiling = max(self.clip, self.weights[entry])
            if self.bound is not None and move < 0:
                floor = max(floor, min(self.weights[entry], self.bound.floor(entry, self.weights)))
            elif self.bound is not None and move > 0:
                ceiling = min(ceiling, max(self.weights[entry], self.bound.ceiling(entry, self.weights)))
            self.weights[entry] = max(floor, min(ceiling, self.weights[entry] + move))
        # A pair made dearer risks the right phrases that crossed it; made cheaper, those that crossed
        # another pair from the same right id.
        for pair, request in pair_requests.items():
            own = pair_used.get(pair, 0.0)
            risk = own if request > 0 else pair_used_left.get(pair[0], 0.0) - own
            move = self.pair_step / shrink * request / (pair_involved[pair] + risk)
            self.pair_weights[pair] = max(-self.pair_clip, min(self.pair_clip, self.pair_weights[pair] + move))
        if self.prior:
            for entry, w in self.weights.items():
                self.weights[entry] = w + self.prior * (self.start.get(entry, 0.0) - w)
            for pair, w in self.pair_weights.items():
                self.pair_weights[pair] = w + self.prior * (self.start_pairs.get(pair, 0.0) - w)
        if self.routes:
            self.routes.finish(shrink, self.prior)
        self.rounds += 1
        for entry, w in self.weights.items():
            self.total[entry] += w
        for pair, w in self.pair_weights.items():
            self.pair_total[pair] += w
        return right, wrong, unknown

    def current(self):
        return {e: w for e, w in self.weights.items() if w}

    def current_pairs(self):
        pairs = {p: w for p, w in self.pair_weights.items() if w}
        return added_moves(pairs, self.routes.current()) if self.routes else pairs

    def averaged(self, min_touched=2, min_delta=1.0):
        """The averaged moves, clipped, of entries moved by at least `min_touched` phrases (and bounded by
        their rivals' averaged moves: an average of bounded weights may still pass a rival's average)."""
        out = self._averaged(self.total, self.touched, self.clip, min_touched, min_delta, self.start)
        return self.bound.apply(out, min_delta) if self.bound is not None else out

    def averaged_pairs(self, min_touched=2, min_delta=1.0, route_min_touched=0):
        """The same for connection pairs, with the function-word routes' cells added (at their own
        fewest phrases, `route_min_touched`)."""
        pairs = self._averaged(self.pair_total, self.pair_touched, self.pair_clip, min_touched, min_delta,
                               self.start_pairs)
        if not self.routes:
            return pairs
        return added_moves(pairs, self.routes.averaged(self.rounds, route_min_touched or min_touched, min_delta))

    def _averaged(self, totals, touched, clip, min_touched, min_delta, start):
        out = {}
        for key, total in totals.items():
            w = max(-clip, min(clip, total / max(1, self.rounds)))
            if (len(touched[key]) >= min_touched or key in start) and abs(w) >= min_delta:
                out[key] = round(w)
        return out


class RivalBound:
    """How far training may move an entry past a same-reading rival of its kind (rival_kinds) that UniDic
    rates at least `margin` more common: the entry's cost (the dictionary's before any adjustment plus
    its move) stays at least the rival's plus `scale` times the part of the gap past the margin, whether
    by the entry getting cheaper or the rival dearer. Neither is pushed back where the dictionary
    already has them the other way. UniDic's costs hold only within a part of speech (its verbs and
    particles sit far below its nouns), so only entries of one kind are compared. An entry UniDic does
    not list under its left id is not bounded (the corpus's own technical words, which UniDic lacks,
    must stay learnable)."""

    def __init__(self, base_costs, general_costs, margin=500.0, scale=0.5, kinds=None):
        self.base, self.margin, self.scale = base_costs, margin, scale
        self.general = {}
        self.by_reading = collections.defaultdict(list)
        for entry in base_costs:
            surface, reading, lid, _ = entry
            cost = general_costs.get((surface, reading, lid))
            if cost is not None:
                self.general[entry] = cost
                self.by_reading[(reading, kinds.get(lid, lid) if kinds else lid)].append(entry)
        self.kinds = kinds or {}
        self._rivals, self._beaten = {}, {}

    def _same_reading(self, entry):
        return self.by_reading[(entry[1], self.kinds.get(entry[2], entry[2]))]

    def rivals(self, entry):
        """(rival, how much dearer than it the entry must stay) for each clearly more common rival."""
        if entry not in self._rivals:
            own = self.general.get(entry)
            found = []
            if own is not None:
                for rival in self._same_reading(entry):
                    gap = own - self.general[rival]
                    # Not a spelling in kana: UniDic prices those low for every word they may stand for
                    # (かき 2176 for any カキ noun, カキ -2341), and the converter offers kana anyway.
                    if rival[0] != entry[0] and gap >= self.margin and not KANA_SPELLING.fullmatch(rival[0]):
                        found.append((rival, self.scale * (gap - self.margin)))
            self._rivals[entry] = found
        return self._rivals[entry]

    def beaten(self, entry):
        """(entry, how much dearer than this one it must stay) for each entry this one is a rival of."""
        if entry not in self._beaten:
            self._beaten[entry] = [(other, keep) for other in self._same_reading(entry)
                                   for rival, keep in self.rivals(other) if rival == entry]
        return self._beaten[entry]

    def ceiling(self, entry, weights):
        """The highest move `entry` may have, given the moves of the entries it is a rival of (0 at least)."""
        beaten = self.beaten(entry)
        if not beaten:
            return float("inf")
        highest = min(self.base[e] + weights.get(e, 0.0) - keep for e, keep in beaten)
        return max(0.0, highest - self.base[entry])

    def floor(self, entry, weights):
        """The lowest move `entry` may have, given the rivals' moves in `weights` (0 at most: an entry
        the dictionary already puts below a rival may stay there, only not go further)."""
        rivals = self.rivals(entry)
        if not rivals:
            return float("-inf")
        lowest = max(self.base[r] + weights.get(r, 0.0) + keep for r, keep in rivals)
        return min(0.0, lowest - self.base[entry])

    def apply(self, adjustments, min_delta=1.0):
        """`adjustments` (entry → move) with every move bounded by the others' moves; moves left
        smaller than `min_delta` are dropped."""
        # The cheaper moves first, against the rivals' cheaper moves only; then the dearer ones, against
        # what the first pass left: a rival made dearer must not free an entry that then holds it down.
        out = dict(adjustments)
        cheaper = {e: min(m, 0) for e, m in out.items()}
        for entry, move in adjustments.items():
            if move < 0 and entry in self.base:
                out[entry] = cheaper[entry] = round(max(move, self.floor(entry, cheaper)))
        for entry, move in adjustments.items():
            if move > 0 and entry in self.base:
                out[entry] = round(min(move, self.ceiling(entry, out)))
        return {e: m for e, m in out.items() if abs(m) >= min_delta}


# The common nouns' classes, whose UniDic costs compare with each other.
COMMON_NOUNS = ("一般", "サ変接続", "形容動詞語幹", "副詞可能", "ナイ形容詞語幹")


def rival_kinds(pos):
    """The kind (left id → key) whose entries RivalBound compares: the common nouns together, a verb's or
    adjective's form whatever its conjugation type (買っ and 勝っ), anything else by its own class."""
    kinds = {}
    for lid, name in pos.items():
        fields = name.split(",")
        if fields[0] == "名詞" and fields[1] in COMMON_NOUNS:
            kinds[lid] = "名詞"
        elif fields[0] in ("動詞", "形容詞") and len(fields) > 5:
            kinds[lid] = ",".join(fields[:4] + fields[5:6])
        else:
            kinds[lid] = name
    return kinds


def table_rows(path):
    """The tab-separated fields of each row of a table, its comments and blank lines left out."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#") and line.strip():
                yield line.rstrip("\n").split("\t")


def read_general_costs(path):
    """costs/unidic-costs.tsv: (surface, reading, left id) → UniDic's word cost."""
    return {(surface, reading, int(lid)): int(cost) for surface, reading, lid, cost, *_ in table_rows(path)}


def read_entry_costs(path):
    """dictbuilder --entry-list: each entry's cost (the lowest where an entry is listed twice)."""
    costs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            s, r, l, rr, cost = line.rstrip("\n").split("\t")[:5]
            entry = (s, r, int(l), int(rr))
            costs[entry] = min(float(cost), costs.get(entry, float("inf")))
    return costs


def read_table(path):
    """A table write_table wrote: entry → move."""
    return {(s, r, int(l), int(rr)): float(delta) for s, r, l, rr, delta, *_ in table_rows(path)}


def counted_entries(path, below):
    """The entries (surface, reading, left id, right id) a word-counts table counts at least
    `below` times; the rest are rare (see Trainer)."""
    return {(surface, reading, int(lid), int(rid))
            for surface, reading, lid, rid, n, *_ in table_rows(path) if float(n) >= below}


def write_table(path, adjustments, note=""):
    with open(path, "w", encoding="utf-8") as out:
        out.write("# surface\treading\tleft id\tright id\tcost delta (ipadic units; made by costs/train_costs.py"
                  + (f"; {note}" if note else "") + ")\n")
        for (surface, reading, lid, rid), delta in sorted(adjustments.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2], kv[0][3])):
            out.write(f"{surface}\t{reading}\t{lid}\t{rid}\t{delta:g}\n")


def write_pair_table(path, adjustments, note=""):
    with open(path, "w", encoding="utf-8") as out:
        out.write(f"# right id\tleft id (the sentence start is right id {SENTENCE_START}, its end left id {SENTENCE_END})"
                  "\tcost delta (ipadic units; made by costs/train_costs.py" + (f"; {note}" if note else "") + ")\n")
        for (rid, lid), delta in sorted(adjustments.items()):
            out.write(f"{rid}\t{lid}\t{delta:g}\n")


def dictbuilder_command(options, out_folder, adjustments, entry_list=None, pairs=None, costs=HERE):
    command = [options.dictbuilder, "--connection-counts", os.path.join(costs, "connection-counts.tsv"),
               "--general-costs", os.path.join(costs, "unidic-costs.tsv"), "--edict", options.edict,
               "--unidic-words", os.path.join(costs, "unidic-words.tsv")]
    if options.enamdict and os.path.exists(options.enamdict):
        command += ["--enamdict", options.enamdict]
    # As the build gives them: the meaning classes when both of their tables are there.
    meaning = [os.path.join(costs, "meaning-classes.tsv"), os.path.join(costs, "meaning-pairs.tsv")]
    if all(os.path.exists(path) for path in meaning):
        command += ["--meaning-classes", meaning[0], "--meaning-pairs", meaning[1]]
    if os.path.exists(os.path.join(costs, "counter-digits.tsv")):
        command += ["--counter-digits", os.path.join(costs, "counter-digits.tsv")]
    if os.path.exists(os.path.join(costs, "web-spellings.tsv")):
        command += ["--web-spellings", os.path.join(costs, "web-spellings.tsv")]
    if os.path.exists(os.path.join(costs, "basic-words.tsv")):
        command += ["--basic-words", os.path.join(costs, "basic-words.tsv")]
    if adjustments:
        command += ["--cost-adjustments", adjustments]
    if pairs:
        command += ["--connection-adjustments", pairs]
    if entry_list:
        command += ["--entry-list", entry_list]
    return command + [options.ipadic, os.path.join(SOURCE, "KanaKanjiDefaultDictionary", "data", "charID.chid"),
                      out_folder, os.path.join(costs, "word-counts.tsv"), options.parameters, "-", options.kanjidic]


def convert(converter, dictionary, readings, processes):
    """kanakanji-convert --path over `readings`, split across `processes` converters."""
    parts = [readings[i::processes] for i in range(processes)]
    results = [None] * processes

    def run(i):
        out = subprocess.run([converter, "--dictionary", dictionary, "--path"], input="\n".join(parts[i]) + "\n",
                             capture_output=True, text=True, check=True).stdout
        results[i] = [parse_path(line) for line in out.split("\n")[: len(parts[i])]]

    threads = [threading.Thread(target=run, args=(i,)) for i in range(processes)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    out = [None] * len(readings)
    for i in range(processes):
        out[i::processes] = results[i]
    return out


def report_sets(extra, development):
    """The sets --report measures: dev.tsv, general-dev.tsv and the extra ones, none of them trained on.
    The development sets choose among tables mostly by the game text and the corpus's own, so a set of
    a third kind (desktop help) shows the game's words winning there (肩 for 型, 剣 for 件)."""
    measured = [os.path.join(HERE, "dev.tsv"), os.path.join(HERE, "general-dev.tsv")]
    trained = {os.path.realpath(p) for p in development}
    for path in extra:
        if os.path.realpath(path) in trained:
            sys.exit(f"train_costs: --report-set {path} is trained on (--development): it would measure nothing")
        measured.append(os.path.abspath(path))
    return measured


def evaluate(converter, dictionary, paths):
    out = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), converter, "--dictionary", dictionary] + paths,
                         capture_output=True, text=True, check=True).stdout
    return " | ".join(line.split(": ", 1)[1] for line in out.strip().split("\n"))


# ipadic's parts of speech that open a word group (bunsetsu); their suffixes do not, nor the dependent
# verbs and adjectives (い of している, にくい); a dependent noun does (以下を, ことが), since a phrase
# typed after punctuation may well open on one.
GROUP_OPENERS = ("名詞", "動詞", "形容詞", "副詞", "連体詞", "接続詞", "感動詞", "接頭詞")


def takes_in_function_word(gold, chosen, pos):
    """Whether the chosen path spells in kanji a content word whose reading takes in a particle or
    auxiliary of the gold path (での未 for でのみ, 手は for ては; not 個の for この, whose この is an
    adnominal, no function word): the error a reader notices at once, as error_classes.py counts it.
    Words are (surface, reading, left id, right id); `pos` maps left ids to classes."""
    def spans(words):
        ends = list(itertools.accumulate(len(w[1]) for w in words))
        return zip(words, [0] + ends[:-1], ends)

    function = [(start, end) for w, start, end in spans(gold) if pos.get(w[2], "").startswith(FUNCTION_WORDS)]
    return any(pos.get(w[2], "").startswith(GROUP_OPENERS) and KANJI.search(w[0])
               and any(s < end and start < e for s, e in function) for w, start, end in spans(chosen))


def function_word_weight(pos, weight):
    """The error weight (Trainer's error_weight) that counts a phrase whose chosen path takes in a
    function word `weight` times."""
    return lambda gold, chosen: weight if takes_in_function_word(gold, chosen, pos) else 1.0


def parts_of_speech(ipadic):
    """ipadic's part of speech (the comma-separated class name) of each left id."""
    with open(os.path.join(ipadic, "left-id.def"), encoding="euc-jp") as f:
        return {int(i): name for i, name in (line.split() for line in f if line.strip())}


def word_groups(words, pos):
    """`words` (surface, reading, left id, right id) cut into word groups: a group opens on a content
    word (GROUP_OPENERS) that is not a noun after a noun or a prefix (compounds stay whole)."""
    groups = []
    for k, word in enumerate(words):
        kind = pos.get(word[2], "").split(",")
        before = pos.get(words[k - 1][2], "").split(",")[0] if k else ""
        attached = kind[1:2] == ["接尾"] or (kind[0] != "名詞" and kind[1:2] == ["非自立"])
        opens = (kind[0] in GROUP_OPENERS and not attached and before != "接頭詞"
                 and not (kind[0] == "名詞" and before == "名詞"))
        if opens or not groups:
            groups.append([])
        groups[-1].append(word)
    return groups


def stands_alone(word, pos):
    """Whether a word can be typed alone: a noun, or a verb or adjective in its base form."""
    kind = pos.get(word[2], "").split(",")
    return kind[0] == "名詞" or (kind[0] in ("動詞", "形容詞") and kind[5:6] == ["基本形"])


def group_phrases(sentences, pos, limit):
    """Training phrases (reading, text, words) of the word groups of `sentences` ((reading, text, words)
    each): each group, each group's first word alone where it stands alone, and each two groups the
    first of which opens on a noun. A reading keeps the text the sentences give it most often; the
    `limit` most frequent readings of each kind (0: all) are kept, those seen once left out."""
    kinds = (collections.defaultdict(collections.Counter), collections.defaultdict(collections.Counter))
    for _, _, words in sentences:
        groups = word_groups(words, pos)
        for k, group in enumerate(groups):
            units = [tuple(group)]
            if len(group) > 1 and stands_alone(group[0], pos):
                units.append((group[0],))
            for unit in units:
                kinds[0][count_words.to_hiragana("".join(w[1] for w in unit))][unit] += 1
            if k + 1 < len(groups) and pos.get(group[0][2], "").startswith("名詞"):
                pair = tuple(group) + tuple(groups[k + 1])
                kinds[1][count_words.to_hiragana("".join(w[1] for w in pair))][pair] += 1
    out = []
    for by_reading in kinds:
        best = []
        for reading, texts in by_reading.items():
            unit, n = max(texts.items(), key=lambda kv: (kv[1], kv[0]))
            total = sum(texts.values())
            if total > 1 and KANA_READING.fullmatch(reading):
                best.append((total, reading, unit))
        best.sort(key=lambda t: (-t[0], t[1]))
        for _, reading, unit in best[: limit or None]:
            out.append((reading, "".join(w[0] for w in unit), list(unit)))
    return out


# Wider training pairs (--wide): the corpus text the phrase cut leaves out, and shorter pieces of the
# phrases it keeps. A piece is kept only where UniDic reads it as ipadic does, so MeCab's misreadings
# (a name read as a common word, a counter's other reading) do not become gold.
JAPANESE_RUN = re.compile(r"[\u3041-\u3096\u30a1-\u30fa\u30fc\u4e00-\u9fff\u3005]+")
UNIDIC = "/var/lib/mecab/dic/unidic"
# UniDic's kana field (f[20]) is the reading as written (は, へ as ハ, ヘ), as ipadic's reading is; its
# dicrc names an output format, which would override the node format (-O "" clears it).
UNIDIC_FORMAT = ["-O", "", "-F", "%m\t%f[20]\n", "-U", "%m\t*\n", "-E", "EOS\n"]


def leftover_runs(lines):
    """The Japanese runs phrases_of leaves out of `lines`, in order, once each: the runs of 6 to 32 kana or
    kanji inside a chunk that mixes in other characters ([OK]ボタンをクリックして), and the whole of
    a chunk longer than 32 (its word-group windows are taken later)."""
    seen, out = set(), []
    for line in lines:
        for chunk in SPLIT.split(line):
            if not chunk or count_words.PHRASE.match(chunk):
                continue
            for run in JAPANESE_RUN.findall(chunk):
                if len(run) >= 6 and run not in seen and (len(run) <= 32 or run == chunk):
                    seen.add(run)
                    out.append(run)
    return out


def group_windows(sentences, pos, sizes=(2, 3), longest=32):
    """Windows of `sizes` consecutive word groups of each sentence ((reading, text, words)), never the whole
    sentence nor one opening on the する of a サ変 noun, 6 to `longest` characters: (times seen, reading, text, words) for each reading, with the
    text the sentences give it most often; the most often seen first."""
    by_reading = collections.defaultdict(collections.Counter)
    for _, _, words in sentences:
        groups = word_groups(words, pos)
        for size in sizes:
            for k in range(len(groups) - size + 1):
                # Not the する of a サ変 noun (設定|された): nobody types a phrase that opens on it.
                if k and pos.get(groups[k - 1][-1][2], "").startswith("名詞,サ変接続"):
                    continue
                window = tuple(w for g in groups[k:k + size] for w in g)
                text = "".join(w[0] for w in window)
                if len(window) < len(words) and 6 <= len(text) <= longest:
                    by_reading[count_words.to_hiragana("".join(w[1] for w in window))][window] += 1
    out = []
    for reading, texts in by_reading.items():
        window, _ = max(texts.items(), key=lambda kv: (kv[1], kv[0]))
        if KANA_READING.fullmatch(reading):
            out.append((sum(texts.values()), reading, "".join(w[0] for w in window), list(window)))
    out.sort(key=lambda t: (-t[0], t[1]))
    return out


def unidic_readings(texts, dictionary=UNIDIC):
    """UniDic's reading (hiragana) of each text, None where it does not know a word of it."""
    command = ["mecab", "-d", dictionary] + UNIDIC_FORMAT
    out = subprocess.run(command, input="\n".join(texts) + "\n", capture_output=True, text=True, check=True).stdout
    readings, parts = [], []
    for row in out.split("\n"):
        if row == "EOS":
            readings.append(None if None in parts else count_words.to_hiragana("".join(parts)))
            parts = []
        elif row:
            fields = row.split("\t")
            parts.append(fields[1] if len(fields) == 2 and fields[1] not in ("*", "") else None)
    return readings


def readings_agree(pairs, readings_of=unidic_readings):
    """The pairs ((reading, text, ...)) whose text UniDic reads as the pair does."""
    pairs = list(pairs)
    if not pairs:
        return []
    return [p for p, other in zip(pairs, readings_of([p[1] for p in pairs])) if other == p[0]]


def wide_pairs(sentences, leftovers, pos, limit, held, seen, weights, readings_of=unidic_readings):
    """Up to `limit` more training sentences: the analysed leftover runs (`leftovers`, kind → analysed
    (reading, text, words) sentences) whole where 6 to 32 characters long, then the word-group windows
    of every sentence and long run, the most often seen first; a reading already trained on, or of a
    measured set, is left out, and so is a pair UniDic reads otherwise. `weights` gives each kind's
    weight (software, general; the windows "window")."""
    candidates = []
    for kind, analysed in leftovers.items():
        for reading, text, words in analysed:
            if len(text) <= 32:
                candidates.append((reading, text, words, weights[kind], "leftover"))
    runs = [s for analysed in leftovers.values() for s in analysed]
    for _, reading, text, words in group_windows(list(sentences) + runs, pos):
        candidates.append((reading, text, words, weights["window"], "window"))
    out, taken = [], set(seen)
    for start in range(0, len(candidates), 20000):
        if len(out) >= limit:
            break
        fresh = []
        for c in candidates[start:start + 20000]:
            if c[0] not in taken and c[0] not in held and c[1] not in held:
                taken.add(c[0])
                fresh.append(c)
        out += readings_agree(fresh, readings_of)
    return out[:limit]


def development_pairs(paths, weight):
    """The (reading, text) pairs of development sets as training sentences, each text's gold words from
    MeCab; a pair whose analysis reads otherwise than the set is left out."""
    return training_pairs([r for path in paths for r in read_set(path)], weight, "development")


def training_pairs(rows, weight, kind):
    """(reading, text) rows as training sentences, each text's gold words from MeCab; a pair whose
    analysis reads otherwise is left out."""
    if not rows:
        return []
    out = []
    for (reading, text), (gold_reading, gold_text, words) in zip(rows, gold_analyses([t for _, t in rows])):
        if gold_reading == reading and gold_text == text:
            out.append((reading, text, words, weight, kind))
    return out


def read_set(path):
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    # An expected text may list alternatives; the first is the one the set's reading comes from.
    return [(r[0], r[1].split("|")[0]) for r in rows if len(r) == 2]


def gold_analyses(texts):
    """(reading, text, words) of each text as gold_sentences gives it, (None, None, None) where it gives none."""
    out = []
    for sentence in count_words.analyse(texts):
        got = gold_sentences([sentence])
        out.append(got[0] if got else (None, None, None))
    return out


def load_training_set(work, software_sample, general_weight, seed, development=(), development_weight=1.0,
                      units=0, unit_weight=1.0, ipadic="/usr/share/mecab/dic/ipadic", wide=0, wide_weight=1.0):
    with open(os.path.join(work, "text.txt"), encoding="utf-8") as f:
        lines = sorted(set(l.strip() for l in f if l.strip()))
    software = phrases_of(l for l in lines if count_words.side(l) == "train")
    with open(os.path.join(work, "broad", "text.txt"), encoding="utf-8") as f:
        general_lines = sorted(set(l.strip() for l in f if l.strip()) - set(lines))
    general = phrases_of(general_lines)
    held = held_out_texts([p for p in HELD_SETS if p not in development] + [REGRESSION_SET])
    software = [p for p in software if p not in held]
    software_set = set(software)
    general = [p for p in general if p not in held and p not in software_set]
    random.Random(seed).shuffle(software)
    if software_sample:
        software = software[:software_sample]
    sentences = []
    for phrases, weight, kind in ((software, 1.0, "software"), (general, general_weight, "general")):
        for reading, text, words in gold_sentences(count_words.analyse(phrases)):
            if reading not in held:
                sentences.append((reading, text, words, weight, kind))
    seen = {s[0] for s in sentences}
    if units:
        for reading, text, words in group_phrases([s[:3] for s in sentences], parts_of_speech(ipadic), units):
            if reading not in held and text not in held and reading not in seen:
                seen.add(reading)
                sentences.append((reading, text, words, unit_weight, "word group"))
    sentences += [s for s in development_pairs(development, development_weight) if s[0] not in held and s[0] not in seen]
    if wide:
        sentences += load_wide_pairs(sentences, lines, general_lines, held, wide, general_weight, wide_weight, ipadic)
    return sentences


def load_wide_pairs(sentences, lines, general_lines, held, limit, general_weight, wide_weight, ipadic):
    """--wide: up to `limit` pairs more from the text's leftovers and the training phrases' windows."""
    leftovers = {"software": leftover_runs(l for l in lines if count_words.side(l) == "train"),
                 "general": leftover_runs(general_lines)}
    analysed = {kind: [s for s in gold_sentences(count_words.analyse(runs)) if s[1] not in held]
                for kind, runs in leftovers.items()}
    corpus = [s[:3] for s in sentences if s[4] in ("software", "general")]
    return wide_pairs(corpus, analysed, parts_of_speech(ipadic), limit, held, {s[0] for s in sentences},
                      {"software": 1.0, "general": general_weight, "window": wide_weight})


def source_factors(specs):
    """--source-weight's SOURCE=FACTOR specs as {source: factor}, every source 1 unless named."""
    factors = {"general": 1.0, "development": 1.0}
    for spec in specs:
        name, _, value = spec.partition("=")
        try:
            factor = float(value)
        except ValueError:
            factor = -1.0
        if name not in factors or not factor >= 0:
            sys.exit(f"train_costs: --source-weight {spec}: want general=W or development=W, W a number >= 0")
        factors[name] = factor
    return factors


def weigh_derived_pairs(sentences, general_factor, pos):
    """`sentences` with each word group and window weighed by where its reading comes from: times
    `general_factor` as far as the general text's phrases write it (one written as often by both texts
    counts half), unchanged where only the software text, or only a leftover run, writes it."""
    written = written_by_source(sentences, pos)
    out = []
    for s in sentences:
        by = written.get(s[0]) if s[4] in ("word group", "window") else None
        if by and by["general"]:
            share = by["general"] / (by["general"] + by["software"])
            s = (*s[:3], s[3] * (1.0 - share + share * general_factor), *s[4:])
        out.append(s)
    return out


def written_by_source(sentences, pos):
    """reading → how many times the software and the general text's phrases write it, as a word group
    or a run of up to three."""
    written = collections.defaultdict(collections.Counter)
    for _, _, words, _, kind in (s[:5] for s in sentences if s[4] in ("software", "general")):
        groups = word_groups(words, pos)
        for k in range(len(groups)):
            runs = [groups[k][:1]] + [[w for g in groups[k:k + n] for w in g] for n in (1, 2, 3) if k + n <= len(groups)]
            for reading in {count_words.to_hiragana("".join(w[1] for w in run)) for run in runs}:
                written[reading][kind] += 1
    return written


VARIANT_SOURCES = ("software", "general", "development")


def variant_sources(specs):
    """--variant-sources' comma-separated names as a set, None (every source) when none is given."""
    if not specs:
        return None
    names = {n for spec in specs for n in spec.split(",")}
    if not names or not names <= set(VARIANT_SOURCES):
        sys.exit(f"train_costs: --variant-sources {','.join(specs)}: want names out of {', '.join(VARIANT_SOURCES)}")
    return names


def variant_target_of(sentences, sources, pos):
    """A test of whether the variant target takes a training pair, by the source its spelling is: a
    phrase's or development pair's its own; a word group, window or leftover the general text's where
    the general text's phrases write its reading more often than the software text's, the software
    text's otherwise (so one nobody's phrases write trains toward its spelling). A kept conversion is
    never taken (variant_outputs leaves it alone anyway). None: every pair."""
    if sources is None:
        return None
    written = written_by_source(sentences, pos)

    def takes(sentence):
        kind = sentence[4]
        if kind in ("word group", "window", "leftover"):
            by = written.get(sentence[0], {})
            kind = "general" if by.get("general", 0) > by.get("software", 0) else "software"
        return kind in sources
    return takes


def variant_outputs_by_source(batch, outputs, takes, **target):
    """variant_outputs over the pairs `takes` picks (every pair where it is None): the others train
    toward their own spelling as without the variant target. Returns what variant_outputs does."""
    if takes is None:
        return variant_outputs(batch, outputs, **target)
    at = [k for k, s in enumerate(batch) if takes(s)]
    picked, picked_out, variants = variant_outputs([batch[k] for k in at], [outputs[k] for k in at], **target)
    pairs, out = list(batch), list(outputs)
    for k, pair, output in zip(at, picked, picked_out):
        pairs[k], out[k] = pair, output
    return pairs, out, variants


def rival_bound(options, base):
    return RivalBound(base, read_general_costs(os.path.join(HERE, "unidic-costs.tsv")), options.rival_margin,
                      options.rival_scale, rival_kinds(parts_of_speech(options.ipadic)))


def bound_table(options):
    """--bound-table: the table's moves bounded by the rivals of the dictionary built without it."""
    if not options.rival_margin:
        sys.exit("train_costs: --bound-table needs --rival-margin")
    with tempfile.TemporaryDirectory(prefix="train-costs-") as tmp:
        entries = os.path.join(tmp, "entries.tsv")
        subprocess.run(dictbuilder_command(options, os.path.join(tmp, "dictionary"), None, entries), check=True,
                       capture_output=True)
        base = read_entry_costs(entries)
    moves = read_table(options.bound_table)
    bounded = rival_bound(options, base).apply(moves)
    changed = sum(1 for e, m in moves.items() if bounded.get(e) != m)
    write_table(options.table, bounded, f"{os.path.basename(options.bound_table)} with no entry cheaper than a rival "
                f"UniDic rates {options.rival_margin:g} more common (scale {options.rival_scale:g})")
    print(f"train_costs: {changed} of {len(moves)} moves bounded, written to {options.table}")


# Conversions a table must keep (--keep): the ones the tests pin and the right answers of development
# sets. Training asks for what most phrases ask for, so a table may lose a conversion users rely on for
# the sake of many others; the keeper holds every one the reference table (the committed one) gets
# right, with at least the margin it had there over the best rival, up to --keep-margin.


PINNED_TEST = os.path.join(os.path.dirname(HERE), "SystemConversionTest.cpp")
# A case of the conversions a test pins, {u"reading", u"expected best conversion"}.
PINNED_CASE = re.compile(r'\{u"([^"\\]+)",\s*u"([^"\\]+)"\}')


def kept_set(path):
    """The conversions (reading, text) of a set to keep: a set's rows, or the cases a C++ test pins."""
    if not path.endswith(".cpp"):
        return read_set(path)
    with open(path, encoding="utf-8") as f:
        return PINNED_CASE.findall(f.read())


def read_candidates(lines):
    """The candidates of one reading as kanakanji-convert --candidates prints them: (text, value, words),
    a word being (surface, reading in katakana); the best first."""
    out = []
    for line in lines:
        text, rest = line.split("\t", 1)
        value, *words = rest.split(" ")
        out.append((text, float(value), [tuple(w.rsplit("/", 1)) for w in words if "/" in w]))
    return out


def convert_candidates(converter, dictionary, readings, count=2):
    """The `count` best candidates of each reading (read_candidates), a blank line ending each list."""
    out = subprocess.run([converter, "--dictionary", dictionary, "--candidates", str(count)],
                         input="\n".join(readings) + "\n", capture_output=True, text=True, check=True).stdout
    blocks = out.split("\n\n")
    return [read_candidates([l for l in block.split("\n") if l]) for block in blocks[: len(readings)]]


def rival_gap(candidates, reading, text):
    """How far `text`, the best candidate, stands above the best rival that reads the whole of `reading`
    (inf without one), None where `text` is not the best; with the rival's words."""
    if not candidates or candidates[0][0] != text:
        return None, []
    for other, value, words in candidates[1:]:
        if count_words.to_hiragana("".join(r for _, r in words)) == reading:
            return candidates[0][1] - value, words
    return float("inf"), []


class ConversionKeeper:
    """Holds the conversions (reading, text) the reference table gets right: each keeps the gap over its
    best rival it had there, up to `margin`. A conversion lost, or left nearer its rival, gets back the
    reference's moves of every entry and pair on its right path (as the reference converts it), on the
    path chosen instead and among the rival's words; the rest of the table stays as trained."""

    def __init__(self, phrases, margin):
        self.phrases, self.margin = list(phrases), margin
        self.kept, self.by_counts = {}, set()

    def start(self, outputs, candidates):
        """Takes the reference's conversions (`outputs`: (text, words) per phrase, `candidates` per phrase)."""
        self.kept = {}
        for k, ((reading, text), (out_text, words), found) in enumerate(zip(self.phrases, outputs, candidates)):
            gap, _ = rival_gap(found, reading, text)
            if out_text == text and gap is not None:
                self.kept[k] = (words, min(self.margin, gap))
        return len(self.kept)

    def add_committed(self, outputs, candidates):
        """Also holds the conversions the committed build (its counts and tables) gets right that the
        reference loses under the counts now: moves of the reference cannot bring those back, only the
        committed build's prices of their words (see reprice). Returns how many were added."""
        self.by_counts = set()
        for k, ((reading, text), (out_text, words), found) in enumerate(zip(self.phrases, outputs, candidates)):
            gap, _ = rival_gap(found, reading, text)
            if k not in self.kept and out_text == text and gap is not None:
                self.kept[k] = (words, min(self.margin, gap))
                self.by_counts.add(k)
        return len(self.by_counts)

    @staticmethod
    def reprice(table, broken, committed_costs, costs):
        """Moves the entries of the paths and rivals of `broken` (lost by the counts) by what sets each
        back to its cost in the committed build (`committed_costs`) from its cost now (`costs`, built with
        `table`); returns how many moved. By spelling and reading, as mend names them."""
        named = {(s, r) for _, words, rival in broken for s, r in rival}
        named |= {(w[0], w[1]) for _, words, _ in broken for w in words}
        changed = 0
        for entry, cost in costs.items():
            if (entry[0], entry[1]) in named and entry in committed_costs and committed_costs[entry] != cost:
                table[entry] = table.get(entry, 0) + committed_costs[entry] - cost
                if not table[entry]:
                    del table[entry]
                changed += 1
        return changed

    def nudge(self, table, broken):
        """One unit cheaper for each word of the right path of `broken` (lost by the counts) that the path
        chosen instead and the rival lack: a tie the committed build won by the order of equal costs
        (りんご and 林檎) is then won outright; returns how many moved."""
        changed = 0
        for k, words, rival in broken:
            gold = {(w[0], w[1]) for w in self.kept[k][0]}
            others = {(w[0], w[1]) for w in words[len(self.kept[k][0]):]} | {(s, r) for s, r in rival}
            for entry in {tuple(w) for w in self.kept[k][0] if (w[0], w[1]) in gold - others}:
                table[entry] = table.get(entry, 0) - 1
                if not table[entry]:
                    del table[entry]
                changed += 1
        return changed

    def broken(self, outputs, candidates):
        """(phrase index, the words to set back) of each kept conversion lost or too near its rival."""
        out = []
        for k, (gold, needed) in self.kept.items():
            reading, text = self.phrases[k]
            out_text, words = outputs[k]
            gap, rival = rival_gap(candidates[k], reading, text)
            if out_text != text or gap is None or gap < needed:
                out.append((k, gold + (words if out_text != text else []), rival))
        return out

    @staticmethod
    def mend(table, pairs, reference, reference_pairs, broken, rows=False, pieces=None):
        """`table` and `pairs` with the moves `broken` names set back to the reference's; returns how many
        entries and pairs changed. With `rows`, every pair from the right ids the paths cross too: the
        dictionary builder shifts a row of connections by what its moved cells ask, so a cell of the
        path can change with the others of its row. With `pieces` (the built dictionary's entries), the
        entries and pairs a word of the paths is priced from too (see word_pieces)."""
        # By spelling and reading: the builder may give an entry other ids than the table's (a dependent
        # noun's), and the rival's words come without ids.
        named = {(s, r) for _, words, rival in broken for s, r in rival}
        named |= {(w[0], w[1]) for _, words, _ in broken for w in words}
        entries = {e for e in set(table) | set(reference) if (e[0], e[1]) in named}
        crossed = {p for k, words, _ in broken for p in connection_pairs(words)}
        if rows:
            right_ids = {r for r, _ in crossed}
            crossed |= {p for p in set(pairs) | set(reference_pairs) if p[0] in right_ids}
        if pieces is not None:
            more, joins = word_pieces(named, set(table) | set(reference) | set(pieces), set(pairs) | set(reference_pairs))
            entries, crossed = entries | more, crossed | joins
        changed = 0
        for moves, back, keys in ((table, reference, entries), (pairs, reference_pairs, crossed)):
            for key in keys:
                if moves.get(key, 0) != back.get(key, 0):
                    changed += 1
                    if back.get(key):
                        moves[key] = back[key]
                    else:
                        moves.pop(key, None)
        return changed


def word_pieces(named, entries, pair_keys):
    """The entries (of `entries`) and pairs (of `pair_keys`) the words `named` (surface, reading) may be
    priced from: a set phrase (お風呂に入る) is no entry of any table, the builder prices it from the
    chain of its pieces (お, 風呂, に, 入る) and the connections between them, so a conversion lost to
    its homophone phrase comes back only with those. A piece is an entry spelt and read inside a
    longer named word; the pairs are those between the pieces' ids."""
    longer = [(s, count_words.to_hiragana(r)) for s, r in named if len(s) > 1]
    found = {e for e in entries if any(e[0] in s and e[0] != s for s, _ in longer)
             and any(e[0] in s and count_words.to_hiragana(e[1]) in r and e[0] != s for s, r in longer)}
    rights, lefts = {e[3] for e in found}, {e[2] for e in found}
    return found, {p for p in pair_keys if p[0] in rights and p[1] in lefts}


def software_spellings(sentences, least):
    """(reading, left id) → the spelling the software text's phrases write for it, where they write it at
    least `least` times and more often than all its other spellings together ((カタ, a noun's id) → 型).
    By left id as well: a suffix read alike (方 of 使い方) is no rival of the noun."""
    written = collections.defaultdict(collections.Counter)
    for s in sentences:
        if s[4] == "software":
            for w in s[2]:
                written[w[1], w[2]][w[0]] += 1
    out = {}
    for key, spellings in written.items():
        surface, n = spellings.most_common(1)[0]
        if n >= least and 2 * n > sum(spellings.values()):
            out[key] = surface
    return out


def software_homophone_guard(own):
    """--software-homophones: a guard for Trainer (moves, kind → moves) keeping the software text's own
    spelling of a reading (`own`, see software_spellings) from losing ground through the other texts'
    phrases alone: from a phrase not of the software text, none of its homophones gets cheaper and it
    gets no dearer. The game text's 肩 (shoulder) would otherwise creep past the software's 型 for
    かた, a word the game text writes far more often than the software text writes either."""
    def guard(moves, kind):
        if kind in ("software", "kept"):
            return moves
        return collections.Counter({e: d for e, d in moves.items()
                                    if e[1:3] not in own or (d < 0) == (own[e[1:3]] == e[0])})
    return guard


def keep_conversions(keeper, table, pairs, reference, reference_pairs, build, convert_all, rounds=8, log=print,
                     listed=lambda: (), committed=None, priced=dict):
    """Sets moves of `table`/`pairs` back to the reference's until no kept conversion is lost (at most
    `rounds` dictionary builds after the reference's). `build(table, pairs)` builds the dictionary
    `convert_all(readings)` converts with: (outputs, candidates); `listed()` gives its entries
    (surface, reading, left id, right id). With `committed` ((outputs, candidates) of the committed
    build, its entries' costs), the conversions it gets right and the reference loses under the counts
    now are kept too, their words priced back to the committed build's (`priced()`: the entries' costs
    of the last build). Returns the conversions still broken."""
    readings = [r for r, _ in keeper.phrases]
    build(reference, reference_pairs)
    kept = keeper.start(*convert_all(readings))
    log(f"train_costs: {kept} of {len(readings)} conversions to keep (the reference's right ones)")
    if committed is not None:
        (outputs, candidates), committed_costs = committed
        lost = keeper.add_committed(outputs, candidates)
        log(f"train_costs: {lost} more the committed build gets right and the counts now lose")
    broken = []
    for n in range(rounds):
        build(table, pairs)
        broken = keeper.broken(*convert_all(readings))
        if not broken:
            break
        by_counts = [b for b in broken if b[0] in keeper.by_counts]
        broken_here = [b for b in broken if b[0] not in keeper.by_counts]
        changed = keeper.mend(table, pairs, reference, reference_pairs, broken_here) if broken_here else 0
        if broken_here and not changed:
            changed = keeper.mend(table, pairs, reference, reference_pairs, broken_here, rows=True)
        if broken_here and not changed:
            changed = keeper.mend(table, pairs, reference, reference_pairs, broken_here, rows=True, pieces=listed())
        if by_counts:
            repriced = keeper.reprice(table, by_counts, committed_costs, priced())
            changed += repriced or keeper.nudge(table, by_counts)
        log(f"train_costs: keep round {n + 1}: {len(broken)} conversions lost or too near a rival, "
            f"{changed} moves set back")
        if not changed:
            break
    else:
        build(table, pairs)
        broken = keeper.broken(*convert_all(readings))
    return broken


def keep_table(options, table, pairs):
    """--keep: `table` and `pairs` (mended in place) keeping the conversions of the --keep files."""
    phrases = [row for path in options.keep for row in kept_set(path)]
    reference = read_table(options.keep_reference) if options.keep_reference else {}
    reference_pairs = read_pair_table(options.keep_reference_pairs) if options.keep_reference_pairs else {}
    converter = os.path.join(options.build, "tools", "kanakanji-convert", "kanakanji-convert")
    with tempfile.TemporaryDirectory(prefix="train-costs-keep-") as tmp:
        dictionary, entry_list = os.path.join(tmp, "dictionary"), os.path.join(tmp, "entries.tsv")

        def build(moves, pair_moves):
            write_table(os.path.join(tmp, "a.tsv"), moves)
            write_pair_table(os.path.join(tmp, "p.tsv"), pair_moves)
            subprocess.run(dictbuilder_command(options, dictionary, os.path.join(tmp, "a.tsv"), entry_list,
                                               pairs=os.path.join(tmp, "p.tsv")), check=True, capture_output=True)

        def listed():
            return [(s, r, int(lid), int(rid)) for s, r, lid, rid, _ in table_rows(entry_list)]

        def convert_all(readings):
            return (convert(converter, dictionary, readings, options.processes),
                    convert_candidates(converter, dictionary, readings))

        committed = None
        if options.keep_committed:
            # The committed build: its own counts and tables, as a checkout of them builds it.
            folder = options.keep_committed
            subprocess.run(dictbuilder_command(options, dictionary, os.path.join(folder, "cost-adjustments.tsv"),
                                               entry_list, pairs=os.path.join(folder, "connection-adjustments.tsv"),
                                               costs=folder), check=True, capture_output=True)
            committed = (convert_all([r for r, _ in phrases]), read_entry_costs(entry_list))

        broken = keep_conversions(ConversionKeeper(phrases, options.keep_margin), table, pairs, reference,
                                  reference_pairs, build, convert_all, options.keep_rounds, listed=listed,
                                  committed=committed, priced=lambda: read_entry_costs(entry_list))
    for k, _, _ in broken:
        print(f"train_costs: still lost or too near a rival: {phrases[k][0]} → {phrases[k][1]}")
    return broken


def spelling_entries(base):
    """(surface, reading) → the cheapest entry of that spelling and reading in `base` (entry → cost): the
    one the converter takes where a candidate names only the spelling and reading of its words."""
    out = {}
    for entry, cost in base.items():
        key = entry[:2]
        if key not in out or cost < base[out[key]]:
            out[key] = entry
    return out


def margin_outputs(batch, outputs, candidates_of, margin, entries):
    """`outputs` with each kept conversion (kind "kept") that is right but less than `margin` above its best
    rival given as that rival, so the batch trains it as a wrong one: its path cheaper, the rival's dearer.
    `candidates_of(readings)` gives each reading's candidates (read_candidates); `entries` maps a rival's
    words (surface, reading) to entries (spelling_entries). A rival with a word that is no entry (a number,
    kana as typed) is left alone. Returns (outputs, how many were given as their rival)."""
    kept = [k for k, s in enumerate(batch) if s[4] == "kept" and outputs[k][0] == s[1]]
    out, near = list(outputs), 0
    if not kept:
        return out, near
    for k, found in zip(kept, candidates_of([batch[k][0] for k in kept])):
        gap, rival = rival_gap(found, batch[k][0], batch[k][1])
        words = [entries.get(tuple(w)) for w in rival]
        if gap is None or gap >= margin or not words or None in words:
            continue
        out[k] = ("".join(w[0] for w in words), words)
        near += 1
    return out, near


# A variant-aware target (--variants): UniDic gives every token its lexeme (lemma id) whatever the
# spelling, so とき and 時, さらに and 更に read as the same words with the same kana and forms.
UNIDIC_LEXEME_FORMAT = ["-O", "", "-F", "%f[28]\t%f[20]\t%f[5]\n", "-U", "*\n", "-E", "EOS\n"]


def unidic_lexemes(texts, dictionary=UNIDIC, classes=None):
    """UniDic's words of each text as (lemma id, kana, conjugated form) tuples, None where it does not
    know a word of it. With `classes` (see variant_class_word), a word of any other class keeps its spelling."""
    command = ["mecab", "-d", dictionary] + (UNIDIC_LEXEME_FORMAT if classes is None else UNIDIC_CLASS_LEXEME_FORMAT)
    out = subprocess.run(command, input="\n".join(texts) + "\n", capture_output=True, text=True, check=True).stdout
    lexemes, words = [], []
    for row in out.split("\n"):
        if row == "EOS":
            lexemes.append(None if None in words else tuple(words))
            words = []
        elif row:
            fields = row.split("\t")
            if classes is not None:
                fields = variant_class_word(fields, classes)
            words.append(tuple(fields) if len(fields) in (3, 4) and fields[0] not in ("*", "") else None)
    return lexemes


# --variant-classes: the classes are the first field of UniDic's part of speech. Verbs are the case for
# leaving one out: あわない and 合わない are one lexeme, yet a reader of technical text wants the kanji.
UNIDIC_CLASS_LEXEME_FORMAT = ["-O", "", "-F", "%f[28]\t%f[20]\t%f[5]\t%f[0]\t%m\n", "-U", "*\n", "-E", "EOS\n"]
UNIDIC_CLASSES = ("名詞", "代名詞", "形状詞", "連体詞", "副詞", "接続詞", "感動詞", "動詞", "形容詞", "助動詞", "助詞",
                  "接頭辞", "接尾辞", "記号", "補助記号", "空白")


def variant_class_word(fields, classes):
    """A (lemma id, kana, form, class, spelling) row as the word's lexeme fields: the first three for a
    word of the `classes`, whose spellings are variants of each other; a word of any other class keeps its
    spelling as a fourth, so two spellings of it read as two words."""
    if len(fields) != 5:
        return fields
    return fields[:3] if fields[3] in classes else fields[:3] + fields[4:]


def variant_classes(spec):
    """--variant-classes' comma-separated UniDic classes as a frozenset; unknown or no names exit."""
    names = [name.strip() for name in spec.split(",") if name.strip()]
    unknown = [name for name in names if name not in UNIDIC_CLASSES]
    if unknown or not names:
        sys.exit(f"train_costs: --variant-classes {spec}: want UniDic word classes separated by commas, of "
                 + ", ".join(UNIDIC_CLASSES) + (f" (not {', '.join(unknown)})" if unknown else ""))
    return frozenset(names)


def variant_outputs(batch, outputs, lexemes_of=unidic_lexemes, weight=0.0, words_too=False):
    """`batch` and `outputs` with each wrong conversion whose text differs from the pair's only in the
    spelling of the same words (UniDic reads both as the same lexemes, kana and forms) given as right: the
    corpora write one word two ways (とき, 時), and neither spelling is an error to train away. The chosen
    words stay the output's, so the entries it took count as used by a right phrase. With a `weight`, such
    a conversion stays wrong but its moves count that much of its pair's. Kept conversions are left alone:
    a pinned spelling is the spelling asked for. With `words_too`, the variant words of the other wrong
    conversions train nothing either (variant_words_as_gold). Returns (batch, outputs, how many were
    variants)."""
    wrong = [k for k, s in enumerate(batch) if s[4] != "kept" and outputs[k][0] != s[1]]
    pairs, out, variants = list(batch), list(outputs), 0
    if not wrong:
        return pairs, out, variants
    read = lexemes_of([t for k in wrong for t in (batch[k][1], outputs[k][0])])
    rest = []
    for n, k in enumerate(wrong):
        gold, chosen = read[2 * n], read[2 * n + 1]
        if gold is None or gold != chosen:
            rest.append(k)
            continue
        variants += 1
        if weight:
            pairs[k] = batch[k][:3] + (batch[k][3] * weight,) + batch[k][4:]
        else:
            out[k] = (batch[k][1], outputs[k][1])
    if words_too:
        out = variant_words_as_gold(batch, out, rest, lexemes_of)
    return pairs, out, variants


def variant_words_as_gold(batch, outputs, wrong, lexemes_of):
    """`outputs` with each word of a wrong conversion (at the indexes `wrong`) that covers the same stretch
    of the reading as a gold word spelt otherwise, and that UniDic reads alone as the same lexeme, given
    as that gold word: the phrase still trains its real error, but not the variant beside it. A word read
    with one kana is never taken for a variant (alone, き or は says too little of which word it is)."""
    found = {}
    for k in wrong:
        for at, g, c in same_stretch_words(batch[k][2], outputs[k][1]):
            found.setdefault((g, c), []).append((k, at))
    spellings = sorted({w for g, c in found for w in (g[0], c[0])})
    lexeme = dict(zip(spellings, lexemes_of(spellings))) if spellings else {}
    out = list(outputs)
    for (g, c), ks in found.items():
        if lexeme[g[0]] is None or lexeme[g[0]] != lexeme[c[0]] or len(lexeme[g[0]]) != 1:
            continue
        for k, at in ks:
            out[k] = (out[k][0], out[k][1][:at] + [g] + out[k][1][at + 1:])
    return out


def same_stretch_words(gold, chosen):
    """(index in `chosen`, gold word, chosen word) of each stretch of the reading both paths cover with one
    word each, where the two are spelt otherwise and read longer than one kana."""
    def stretches(words):
        at, out = 0, {}
        for n, w in enumerate(words):
            out[(at, at + len(w[1]))] = (n, w)
            at += len(w[1])
        return out
    chosen_at = stretches(chosen)
    return [(chosen_at[span][0], g, chosen_at[span][1]) for span, (_, g) in stretches(gold).items()
            if span in chosen_at and chosen_at[span][1][0] != g[0] and span[1] - span[0] > 1]


def kept_training_pairs(paths, weight):
    """The conversions to keep as training phrases, less those of the measured sets."""
    held = held_out_texts(HELD_SETS + [REGRESSION_SET])
    rows = [row for path in paths for row in kept_set(path)]
    return [s for s in training_pairs(rows, weight, "kept") if s[0] not in held and s[1] not in held]


def write_kept_tables(options, table, pairs, note):
    """Writes `table` and `pairs` after keep_table mended them (the pairs only with OUT_PAIR_TABLE)."""
    if pairs and not options.pair_table:
        sys.exit("train_costs: a pair table to keep needs OUT_PAIR_TABLE")
    broken = keep_table(options, table, pairs)
    note += f"; {len(broken)} still lost" if broken else ""
    write_table(options.table, table, note)
    print(f"train_costs: {len(table)} entries adjusted, written to {options.table}")
    if options.pair_table:
        write_pair_table(options.pair_table, pairs, note)
        print(f"train_costs: {len(pairs)} connection pairs adjusted, written to {options.pair_table}")


def read_pair_table(path):
    """A table write_pair_table wrote: (right id, left id) → move."""
    return {(int(r), int(l)): float(delta) for r, l, delta, *_ in table_rows(path)}


def main():
    options = argparse.ArgumentParser(description="Learns per-entry cost adjustments from the corpus's own phrases.")
    options.add_argument("work", help="costs/generate's work folder (text.txt, broad/text.txt)")
    options.add_argument("table", help="where to write the adjustments (costs/cost-adjustments.tsv)")
    options.add_argument("pair_table", nargs="?", help="where to write the pair adjustments (costs/connection-adjustments.tsv)")
    options.add_argument("--build", default=os.path.join(SOURCE, "build"), help="the build folder with the tools")
    options.add_argument("--ipadic", default="/usr/share/mecab/dic/ipadic")
    options.add_argument("--edict", default="/usr/share/edict/edict")
    options.add_argument("--kanjidic", default="/usr/share/edict/kanjidic")
    options.add_argument("--enamdict", default="/usr/share/edict/enamdict", help="as the build adds it; empty: none")
    options.add_argument("--parameters", default="-", help="dictbuilder's PARAMETERS while training (-: the build's)")
    options.add_argument("--rounds", type=int, default=4)
    options.add_argument("--step", type=float, default=200.0, help="a move per occurrence, ipadic cost units")
    options.add_argument("--clip", type=float, default=1500.0)
    options.add_argument("--pair-step", type=float, default=0.0, help="a connection pair's move (0: pairs stay)")
    options.add_argument("--pair-clip", type=float, default=800.0)
    options.add_argument("--pair-min-touched", type=int, default=0,
                         help="fewest phrases that must move a pair (0: as --min-touched)")
    options.add_argument("--route-step", type=float, default=0.0,
                         help="a function-word route's move, by class pair (0: the routes stay)")
    options.add_argument("--route-clip", type=float, default=400.0)
    options.add_argument("--route-evidence", type=float, default=20.0,
                         help="a route's move is scaled by n / (n + this), n the phrases that asked to move it")
    options.add_argument("--route-min-touched", type=int, default=5, help="fewest phrases that must move a route")
    options.add_argument("--batches", type=int, default=8, help="dictionary builds per round")
    options.add_argument("--decay", type=float, default=0.5, help="the step shrinks as (updates + 1) ** -decay")
    options.add_argument("--report", action="store_true", help="measures dev.tsv and general-dev.tsv every round")
    options.add_argument("--report-set", action="append", default=[],
                         help="a development set --report measures too (the desktop help's development half, "
                              "generate's domain/dev.tsv); never one trained on")
    options.add_argument("--min-touched", type=int, default=2, help="fewest phrases that must move an entry")
    options.add_argument("--software-sample", type=int, default=0, help="software phrases drawn (0: all)")
    options.add_argument("--general-weight", type=float, default=1.0, help="what one general phrase's moves count")
    options.add_argument("--development", action="append", default=[],
                         help="a development set (reading, text) whose pairs join the training; its held-out half never does")
    options.add_argument("--development-weight", type=float, default=1.0, help="what one development pair's moves count")
    options.add_argument("--units", type=int, default=0,
                         help="the most frequent word groups, words alone and noun-led group pairs trained on, of each kind (0: none)")
    options.add_argument("--unit-weight", type=float, default=1.0, help="what one word group's moves count")
    options.add_argument("--rare-count", type=float, default=0.0,
                         help="an entry the corpus counts fewer times gets at most --rare-clip cheaper (0: none)")
    options.add_argument("--rare-clip", type=float, default=300.0)
    options.add_argument("--rival-margin", type=float, default=0.0,
                         help="no entry gets cheaper than a same-reading rival UniDic rates this much more common (0: none)")
    options.add_argument("--rival-scale", type=float, default=0.5,
                         help="how much dearer than such a rival, per unit of UniDic's gap past the margin")
    options.add_argument("--bound-table", help="trains nothing: writes this table with the rival bound applied")
    options.add_argument("--start", help="a table trained before that training goes on from (costs/cost-adjustments.tsv)")
    options.add_argument("--start-pairs", help="a pair table trained before that training goes on from "
                         "(costs/connection-adjustments.tsv; needs --pair-step)")
    options.add_argument("--wide", type=int, default=0,
                         help="up to this many pairs more: the text the phrase cut leaves out and the phrases' windows "
                              "of two or three word groups, each read alike by UniDic (0: none)")
    options.add_argument("--wide-weight", type=float, default=1.0, help="what one window's moves count")
    options.add_argument("--prior", type=float, default=0.0,
                         help="the fraction of the way each weight goes back to the --start table's move (0 without one) "
                              "after each batch")
    options.add_argument("--keep", action="append", default=[],
                         help="a set of conversions (reading, text), or a C++ test's pinned cases ({u\"reading\", "
                              "u\"text\"}), the table must not lose: those the reference gets right; "
                              f"the system's pinned ones are {os.path.relpath(PINNED_TEST, SOURCE)}")
    options.add_argument("--keep-margin", type=float, default=0.0,
                         help="the gap over the best rival a kept conversion keeps (up to the reference's), in the "
                              "converter's candidate values")
    options.add_argument("--keep-weight", type=float, default=0.0,
                         help="what a kept conversion's moves count in every batch of the training (0: not trained on)")
    options.add_argument("--keep-train-margin", type=float, default=0.0,
                         help="with --keep-weight, a kept conversion right by less than this over its best rival trains "
                              "against that rival in every batch, in the converter's candidate values (0: only lost ones)")
    options.add_argument("--keep-reference", default=os.path.join(HERE, "cost-adjustments.tsv"),
                         help="the table kept conversions fall back on (empty: no moves)")
    options.add_argument("--keep-reference-pairs", default=os.path.join(HERE, "connection-adjustments.tsv"),
                         help="the pair table they fall back on (empty or missing: no moves)")
    options.add_argument("--software-homophones", type=int, default=0, metavar="N",
                         help="a reading the software text spells one way at least N times, more often than "
                              "otherwise: phrases of the other texts alone make its homophones no cheaper and that "
                              "spelling no dearer (0: off)")
    options.add_argument("--keep-committed", metavar="COSTS_FOLDER",
                         help="a costs folder of the committed build (its counts and tables): the conversions it gets "
                              "right that the reference loses under the counts now are kept too, their words priced "
                              "back to its costs")
    options.add_argument("--keep-rounds", type=int, default=8, help="dictionary builds the keeping may take")
    options.add_argument("--keep-table", help="trains nothing: writes this table (with --keep-pairs) keeping --keep")
    options.add_argument("--keep-pairs", help="the pair table --keep-table goes with")
    options.add_argument("--variants", action="store_true",
                         help="a conversion that differs from its pair only in the spelling of the same words, as "
                              "UniDic reads both, counts as right and moves nothing")
    options.add_argument("--variant-words", action="store_true",
                         help="with --variants, the words of any wrong conversion that only spell a gold word otherwise "
                              "move nothing either")
    options.add_argument("--variant-classes", metavar="CLASS,...",
                         help="with --variants, only words of these UniDic classes (the first field of the part of "
                              "speech, e.g. 名詞,副詞) are variants; another word spelt otherwise is an error (default: all)")
    options.add_argument("--variant-weight", type=float, default=0.0,
                         help="with --variants, such a conversion stays wrong but its moves count this much (0: right)")
    options.add_argument("--variant-sources", action="append", default=[], metavar="SOURCE[,SOURCE]",
                         help="with --variants, the sources whose pairs the variant target takes: software, general "
                              "(a word group, window or leftover by which text's phrases write its reading more), "
                              "development; the others train toward their own spelling; every source unless named")
    options.add_argument("--function-word-weight", type=float, default=1.0,
                         help="what a wrong phrase counts whose chosen path spells a function word into a kanji "
                              "content word (での未 for でのみ); 1: as any other")
    options.add_argument("--source-weight", action="append", default=[], metavar="SOURCE=W",
                         help="what the pairs of a source count, times their own weight: general (the general text's "
                              "phrases and leftovers, and its share of the word groups and windows) or development "
                              "(the --development pairs); repeatable, each 1 unless named")
    options.add_argument("--processes", type=int, default=3)
    options.add_argument("--seed", type=int, default=1)
    options = options.parse_args()
    if (options.variant_weight or options.variant_words or options.variant_classes or options.variant_sources) \
            and not options.variants:
        sys.exit("train_costs: --variant-weight, --variant-words, --variant-classes and --variant-sources "
                 "need --variants")
    lexemes_of = unidic_lexemes
    if options.variant_classes is not None:
        lexemes_of = functools.partial(unidic_lexemes, classes=variant_classes(options.variant_classes))
    chosen_variant_sources = variant_sources(options.variant_sources)
    if options.keep_train_margin and not options.keep_weight:
        sys.exit("train_costs: --keep-train-margin needs --keep-weight")
    if options.start_pairs and not options.pair_step:
        sys.exit("train_costs: --start-pairs needs --pair-step")
    if (options.pair_step or options.route_step) and not options.pair_table:
        sys.exit("train_costs: --pair-step and --route-step need OUT_PAIR_TABLE")
    # A pair moves every phrase crossing it, so it may ask for more phrases behind it than an entry.
    options.pair_min_touched = options.pair_min_touched or options.min_touched
    options.dictbuilder = os.path.join(options.build, "tools", "dictbuilder", "dictbuilder")
    converter = os.path.join(options.build, "tools", "kanakanji-convert", "kanakanji-convert")
    if options.bound_table:
        bound_table(options)
        return
    if options.keep_reference_pairs and not os.path.exists(options.keep_reference_pairs):
        options.keep_reference_pairs = None
    if options.keep_table:
        write_kept_tables(options, read_table(options.keep_table),
                          read_pair_table(options.keep_pairs) if options.keep_pairs else {},
                          f"{os.path.basename(options.keep_table)} keeping the conversions of "
                          + ", ".join(os.path.basename(p) for p in options.keep))
        return
    development = [os.path.abspath(p) for p in options.development]
    source = source_factors(options.source_weight)
    sentences = load_training_set(options.work, options.software_sample, options.general_weight * source["general"],
                                  options.seed, development, options.development_weight * source["development"],
                                  options.units, options.unit_weight, options.ipadic, options.wide, options.wide_weight)
    if source["general"] != 1.0:
        sentences = weigh_derived_pairs(sentences, source["general"], parts_of_speech(options.ipadic))
    kinds = collections.Counter(s[4] for s in sentences)
    variant_takes = variant_target_of(sentences, chosen_variant_sources, parts_of_speech(options.ipadic))
    print(f"train_costs: {len(sentences)} phrases ({kinds['software']} software, {kinds['general']} general, "
          f"{kinds['word group']} word groups, {kinds['development']} of development sets"
          + (f", {kinds['leftover'] + kinds['window']} wider pairs: {kinds['leftover']} left out by the phrase cut, "
             f"{kinds['window']} windows" if options.wide else "") + ")", flush=True)
    common = counted_entries(os.path.join(HERE, "word-counts.tsv"), options.rare_count) if options.rare_count else None
    trainer = Trainer(options.step, options.clip, options.decay, options.pair_step, options.pair_clip,
                      start=read_table(options.start) if options.start else None, prior=options.prior,
                      start_pairs=read_pair_table(options.start_pairs) if options.start_pairs else None,
                      routes=RouteMoves(route_classes(parts_of_speech(options.ipadic)), options.route_step,
                                        options.route_clip, options.route_evidence) if options.route_step else None,
                      error_weight=function_word_weight(parts_of_speech(options.ipadic), options.function_word_weight)
                      if options.function_word_weight != 1.0 else None,
                      guard=software_homophone_guard(software_spellings(sentences, options.software_homophones))
                      if options.software_homophones else None)
    measured = report_sets(options.report_set, development)
    with tempfile.TemporaryDirectory(prefix="train-costs-") as tmp:
        table = os.path.join(tmp, "adjustments.tsv")
        pair_table = os.path.join(tmp, "pairs.tsv") if options.pair_step or options.route_step else None
        dictionary = os.path.join(tmp, "dictionary")
        entries = os.path.join(tmp, "entries.tsv")
        subprocess.run(dictbuilder_command(options, dictionary, None, entries), check=True, capture_output=True)
        base = read_entry_costs(entries)
        known = set(base)
        if common is not None:
            trainer.rare, trainer.rare_clip = known - common, options.rare_clip
        if options.rival_margin:
            trainer.bound = rival_bound(options, base)

        def rebuild(adjustments, pairs):
            """Builds the dictionary the next conversions use with these adjustments."""
            write_table(table, adjustments)
            if pair_table:
                write_pair_table(pair_table, pairs)
            subprocess.run(dictbuilder_command(options, dictionary, table, pairs=pair_table), check=True,
                           capture_output=True)

        batches = [sentences[k::options.batches] for k in range(options.batches)]
        if options.keep_weight:
            # The conversions to keep join every batch, weighed above the corpus's phrases.
            kept = kept_training_pairs(options.keep, options.keep_weight)
            print(f"train_costs: {len(kept)} conversions to keep in every batch", flush=True)
            batches = [batch + kept for batch in batches]
        spellings = spelling_entries(base) if options.keep_train_margin else None
        if options.start or options.start_pairs:
            rebuild(trainer.current(), trainer.current_pairs())
        for r in range(options.rounds):
            right = unknown = near = variants = 0
            for batch in batches:
                outputs = convert(converter, dictionary, [s[0] for s in batch], options.processes)
                if spellings is not None:
                    outputs, batch_near = margin_outputs(
                        batch, outputs, lambda readings: convert_candidates(converter, dictionary, readings, 5),
                        options.keep_train_margin, spellings)
                    near += batch_near
                if options.variants:
                    batch, outputs, batch_variants = variant_outputs_by_source(
                        batch, outputs, variant_takes, lexemes_of=lexemes_of, weight=options.variant_weight,
                        words_too=options.variant_words)
                    variants += batch_variants
                batch_right, _, batch_unknown = trainer.round(batch, outputs, known)
                right, unknown = right + batch_right, unknown + batch_unknown
                # The next batch converts with the current weights.
                rebuild(trainer.current(), trainer.current_pairs())
            print(f"train_costs: round {r + 1}: {100 * right / len(sentences):.1f} % of the training phrases right, "
                  f"{unknown} gold words the dictionary lacks; {len(trainer.current())} entries, "
                  f"{len(trainer.current_pairs())} pairs moved"
                  + (f"; {near} kept conversions trained against a rival nearer than the margin" if spellings else "")
                  + (f"; {variants} differing only in spelling variants counted right" if options.variants else ""),
                  flush=True)
            if options.report:
                print(f"train_costs:   current: {evaluate(converter, dictionary, measured)}", flush=True)
                adjustments = trainer.averaged(options.min_touched)
                rebuild(adjustments, trainer.averaged_pairs(options.pair_min_touched,
                                                            route_min_touched=options.route_min_touched))
                print(f"train_costs:   averaged ({len(adjustments)} entries): {evaluate(converter, dictionary, measured)}",
                      flush=True)
                rebuild(trainer.current(), trainer.current_pairs())
    final = trainer.averaged(options.min_touched)
    if development:
        names = ", ".join(os.path.basename(p) for p in development)
        print(f"train_costs: trained on {names} too: measure on their held-out halves", flush=True)
    note = (f"{len(sentences)} phrases, {options.rounds} rounds of {options.batches} batches, step {options.step:g}, "
            f"decay {options.decay:g}, clip {options.clip:g}, general weight {options.general_weight:g}")
    if options.units:
        note += f", {options.units} word groups a kind at weight {options.unit_weight:g}"
    if options.rare_count:
        note += f", entries counted under {options.rare_count:g} at most {options.rare_clip:g} cheaper"
    if options.wide:
        note += f", {kinds['leftover'] + kinds['window']} wider pairs (windows at weight {options.wide_weight:g})"
    if options.start:
        note += f", going on from {os.path.basename(options.start)}"
    if options.start_pairs:
        note += f" and {os.path.basename(options.start_pairs)}"
    if options.prior:
        note += f", pulled {options.prior:g} of the way back to {'its moves' if options.start else 'none'} each batch"
    if options.rival_margin:
        note += f", none cheaper than a rival UniDic rates {options.rival_margin:g} more common (scale {options.rival_scale:g})"
    if options.pair_step:
        note += (f", pair step {options.pair_step:g}, pair clip {options.pair_clip:g}, "
                 f"pairs moved by {options.pair_min_touched}+ phrases")
    if options.route_step:
        note += (f", function-word routes by class pair, step {options.route_step:g}, clip {options.route_clip:g}, "
                 f"evidence {options.route_evidence:g}, moved by {options.route_min_touched}+ phrases")
    pairs = {}
    if options.pair_step or options.route_step:
        pairs = trainer.averaged_pairs(options.pair_min_touched, route_min_touched=options.route_min_touched)
    if options.variants:
        note += (f", spelling variants of the same words trained at weight {options.variant_weight:g}"
                 if options.variant_weight else ", spelling variants of the same words counted right")
        note += ", variant words of other wrong conversions not moved" if options.variant_words else ""
        note += f", variants only of {options.variant_classes}" if options.variant_classes else ""
        if chosen_variant_sources:
            note += f", variants only of the {', '.join(sorted(chosen_variant_sources))} pairs"
    if options.function_word_weight != 1.0:
        note += f", phrases whose chosen path takes in a function word at weight {options.function_word_weight:g}"
    if options.keep_weight:
        note += f", kept conversions trained at weight {options.keep_weight:g}"
        if options.keep_train_margin:
            note += f" with a margin of {options.keep_train_margin:g} over their rivals"
    if options.keep:
        note += ", keeping the conversions of " + ", ".join(os.path.basename(p) for p in options.keep)
        write_kept_tables(options, final, pairs, note)
        return
    write_table(options.table, final, note)
    print(f"train_costs: {len(final)} entries adjusted, written to {options.table}")
    if options.pair_step or options.route_step:
        write_pair_table(options.pair_table, pairs, note)
        print(f"train_costs: {len(pairs)} connection pairs adjusted, written to {options.pair_table}")


if __name__ == "__main__":
    main()
