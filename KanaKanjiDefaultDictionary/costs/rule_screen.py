#!/usr/bin/env python3
"""Whether the dictionary build still needs its cost rules: builds the dictionary with chosen rules
switched off (through dictbuilder's tuning lists, no rebuild of the tools) and compares it phrase by
phrase with the dictionary of every rule on, on the development sets, the words typed alone and the
conversions the tests pin.

usage: rule_screen.py [--build DIR] [--work DIR] [--jobs N] [--bisect] BATCH...
A BATCH is a name for the report and its rules, NAME=rule,rule,...; each batch is one dictionary. A
rule is off at the value its field's comment names (a penalty of 0, a negative margin). With --bisect a
batch that loses a phrase is split in halves until each losing rule stands alone, so a batch of rules
that lose nothing costs one build. `--list` prints the rules this knows.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# dictbuilder's tuning lists in their order: each field's name, the build's value and its value with
# the rule off (None: a setting, not a rule one can switch off).
LISTS = {
    "PARAMETERS": [
        ("weight", 0.85, None), ("perNat", 550, None), ("unseenPenalty", 12000, 0),
        ("numberPenalty", 3000, 0), ("phraseInitialParticle", 3500, -1),
        ("newKatakanaPenalty", 0, -1), ("newCompoundPenalty", 0, -1), ("unseenParticleSplitPenalty", 3000, -1),
        ("generalWeight", 0.4, None), ("generalSpread", 0.45, None), ("generalAbsentPenalty", 1250, -1),
        ("generalUnseenPenalty", 3500, -1), ("generalShrink", 1, None),
        ("generalCommonBelow", 5500, None), ("functionWordsExempt", 1, 0), ("functionWordCommonBelow", 1000, None),
        ("generalCommonConjugated", 1, 0), ("generalCommonConjugatedMargin", 1000, None),
        ("corpusCountPrior", 0.4, 0), ("numberCounterPenalty", 1750, 0), ("digitSpellingPenalty", 3000, 0),
        ("generalPriorCounts", 5, 0), ("generalCostPerNat", 700, None), ("countCapRatio", 10, 0),
        ("countCapMargin", 600, None), ("generalMixesSeen", 1, None), ("countCapSlope", 0.25, None),
        ("countCapContexts", 1, 0), ("generalPriorScope", 3, None),
        ("unseenFormSplitPenalty", 3000, -1), ("phraseInitialDependentNoun", 0, -1),
        ("commonPlaceNameBelow", 5000, -1), ("commonPlaceRivalMargin", 500, None), ("phraseInitialSuffix", 2000, -1),
        ("phraseFinalParticleShare", 1, 0), ("countCapRivalContextShare", 0.05, -1), ("phraseInitialSuru", 1000, -1),
        ("phraseInitialAuxiliary", 3000, -1), ("phraseInitialTe", 5000, -1), ("boundFormEndCharge", 2000, 0),
        ("formFloorMargin", 2500, -1), ("formFloorRatio", 1, None), ("unseenRareFloorCount", 1, None),
        ("unseenRareFloorAbove", 6500, 0), ("seenLemmaFormPenalty", 4000, -1),
        ("phraseInitialBindingParticle", 3000, -1), ("teOnlyVerbShift", 2500, 0), ("politeFormEndCharge", 4000, 0),
        ("volitionalStemCharge", 3000, 0), ("counterMisreadingShare", 0.05, -1), 
        ("nounWeight", 0.7, -1), ("nounWeightFrom", 2, None)],
    "CLEANUP": [
        ("dropUnfitSurfaces", 1, None), ("dropKatakanaFunctionWords", 1, 0), ("personNamePenalty", 2500, 0),
        ("placeNamePenalty", 3000, 0), ("properNounPenalty", 3000, 0),
        ("rareKanjiPenalty", 4000, 0), ("mixedWritingPenalty", 1000, 0), ("katakanaVariantPenalty", 3000, 0),
        ("particleHomophonePenalty", 2000, 0), ("katakanaNounVariantPenalty", 4000, 0),
        ("prefixHomophonePenalty", 2000, 0), ("letterSpellingPenalty", 4000, 0), ("shortKatakanaNamePenalty", 2500, 0),
        ("shortKatakanaNounPenalty", 1500, 0),
        ("unseenKatakanaNounPenalty", 3000, 0),
        ("commonPlaceNamePenalty", 300, None), ("unmarkedHomophonePenalty", 1000, 0), ("symbolNameMargin", 1000, -1),
        ("commonSpellingMargin", 500, -1), ("defaultCostFormPenalty", 2000, 0), ("literaryFormPenalty", 2000, 0),
        ("unshownHomophonePenalty", 2000, 0), ("usuallyKanaMargin", 500, -1), ("contractionCharge", 1000, -1),
        ("unlistedWebSpellingPenalty", 1000, 0), ("unlistedBasicLemmaPenalty", 500, 0),
        ("unlistedEverywherePenalty", 5000, None)],
    "--numerals": [
        ("compositeCost", 3500, -1), ("largeUnitDigits", 2, None), ("oneKanaLeadPenalty", 1500, 0),
        ("soundChanges", 1, 0), ("countedPiecePenalty", 1750, -1), ("doubledPenalty", 0, None),
        ("digitSpellings", 1, 0), ("shownCounterCount", 20, -1), ("countedNumeralMargin", 750, -1),
        ("particleLedReadingPenalty", 5000, -1), ("oneKanaLeadLongest", 2, None),
        ("countedReadingKnownPenalty", 3500, -1), ("countedUnitMargin", 500, None),
        ("commonHomophoneMargin", 500, -1), ("commonHomophoneSeen", 20, None), ("unlistedHomophoneSeen", 0, -1),
        ("kanjiCountedPenalty", 500, -1)],
    "--edict-costs": [
        ("edict.classQuantile", 0.3, None), ("edict.commonBonus", 1000, 0), ("edict.uncommonPenalty", 3000, 0),
        ("edict.lengthBonus", 600, 0), ("edict.commonReadingMargin", 500, -1), ("edict.readingMargin", 3000, -1),
        ("edict.commonFloorFromCommonOnly", 1, 0), ("edict.phraseBonus", 3000, -1), ("edict.phraseCeiling", 15000, None)],
    "--unidic-words-costs": [
        ("unidic.offset", 3000, None), ("unidic.readingMargin", 4000, -1)],
    "--enamdict-costs": [
        ("enamdict.person", 1, 0), ("enamdict.company", 1, 0), ("enamdict.organisation", 1, 0),
        ("enamdict.station", 1, 0), ("enamdict.place", 1, 0), ("enamdict.shortestReading", 5, None),
        ("enamdict.classQuantile", 0.5, None), ("enamdict.offset", -1000, None), ("enamdict.readingMargin", 3000, -1),
        ("enamdict.particleSplitPenalty", 2000, 0),
        ("enamdict.knownNameBonus", 100, 0), ("enamdict.katakanaShortestReading", 4, -1)],
    "--connection-blend": [
        ("blend.weight", 0.3, 0), ("blend.perNat", 800, None), ("blend.countPrior", 5, None),
        ("blend.unseenPenalty", 300, 0), ("blend.minRowCount", 1000, None), ("blend.marginal", 1, 0),
        ("blend.groupFields", 3, 0)],
    "--bound-forms": [
        ("bound.penalty", 2000, 0), ("bound.minShare", 0.001, None), ("bound.minCount", 1000, None),
        ("bound.maxClasses", 12, None), ("bound.unseenFormPenalty", 2000, 0), ("bound.formExpectedAtLeast", 1000, None),
        ("bound.conjugationShortfall", 0.05, None), ("bound.familyPrior", 3, None)],
}

# The sets a retired rule must lose nothing on: the development halves, the words typed alone (rules
# that lose nothing in running text still keep 裏返す from 裏がｓ or 研究者 from 研究社 when the word
# stands alone) and the pinned conversions.
DEVELOPMENT = ["dev.tsv", "general-dev.tsv", "strategy-dev.tsv", "contracted-dev.tsv", "verbs-alone.tsv",
               "nouns-alone.tsv"]
PINNED_CASE = re.compile(r'\{u"([^"\\]+)",\s*u"([^"\\]+)"\}')


def rule_fields():
    """Each rule's (list, position, build value, off value)."""
    return {name: (option, i, value, off) for option, fields in LISTS.items()
            for i, (name, value, off) in enumerate(fields)}


def number(value):
    return ("%g" % value) if isinstance(value, float) else str(value)


def list_arguments(off_rules):
    """The tuning lists that switch `off_rules` off, every other field at the build's value: {list: text}.
    A list no rule of the batch is in is left out (the build's values)."""
    fields = rule_fields()
    changed = {}
    for rule in off_rules:
        if rule not in fields:
            raise ValueError("unknown rule %s" % rule)
        option, i, _, off = fields[rule]
        if off is None:
            raise ValueError("%s is a setting, not a rule that can be switched off" % rule)
        changed.setdefault(option, {})[i] = off
    out = {}
    for option, moves in changed.items():
        values = [moves.get(i, value) for i, (_, value, _) in enumerate(LISTS[option])]
        out[option] = ",".join(number(v) for v in values)
    return out


def dictbuilder_command(build, out_folder, off_rules=()):
    """dictbuilder as the build runs it (KanaKanjiDefaultDictionary/CMakeLists.txt), `off_rules` off."""
    lists = list_arguments(off_rules)
    command = [os.path.join(build, "tools", "dictbuilder", "dictbuilder"),
               "--connection-counts", os.path.join(HERE, "connection-counts.tsv"),
               "--general-costs", os.path.join(HERE, "unidic-costs.tsv"), "--edict", "/usr/share/edict/edict",
               "--unidic-words", os.path.join(HERE, "unidic-words.tsv"), "--enamdict", "/usr/share/edict/enamdict",
               "--meaning-classes", os.path.join(HERE, "meaning-classes.tsv"),
               "--meaning-pairs", os.path.join(HERE, "meaning-pairs.tsv"),
               "--cost-adjustments", os.path.join(HERE, "cost-adjustments.tsv"),
               "--connection-adjustments", os.path.join(HERE, "connection-adjustments.tsv"),
               "--counter-digits", os.path.join(HERE, "counter-digits.tsv"),
               "--web-spellings", os.path.join(HERE, "web-spellings.tsv"),
               "--basic-words", os.path.join(HERE, "basic-words.tsv")]
    for option in LISTS:
        if option.startswith("--") and option in lists:
            command += [option, lists[option]]
    return command + ["/usr/share/mecab/dic/ipadic", os.path.join(SOURCE, "KanaKanjiDefaultDictionary", "data", "charID.chid"),
                      out_folder, os.path.join(HERE, "word-counts.tsv"), lists.get("PARAMETERS", "-"),
                      lists.get("CLEANUP", "-"), "/usr/share/edict/kanjidic"]


def pinned_set(test_source, out_path):
    """Writes the conversions a C++ test pins (reading TAB text) as a set evaluate.py reads."""
    with open(test_source, encoding="utf-8") as f:
        cases = PINNED_CASE.findall(f.read())
    with open(out_path, "w", encoding="utf-8") as f:
        f.writelines("%s\t%s\n" % case for case in cases)
    return len(cases)


def changes(evaluate_output):
    """The (sign, line) of each case evaluate.py --against lists: '+' gained, '-' lost."""
    return [(line[0], line[2:]) for line in evaluate_output.split("\n") if line[:2] in ("+\t", "-\t")]


def compare(options, dictionary, sets):
    """{set: [(sign, case)]} of `dictionary` against the base dictionary."""
    converter = os.path.join(options.build, "tools", "kanakanji-convert", "kanakanji-convert")
    out = {}
    for path in sets:
        run = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), converter, "--dictionary", dictionary,
                              "--against", options.base, path], capture_output=True, text=True, check=True)
        out[os.path.basename(path)] = changes(run.stdout)
    return out


def screen(options, name, rules, sets):
    folder = os.path.join(options.work, "d-" + name)
    log = os.path.join(options.work, "build-" + name + ".log")
    with open(log, "w") as f:
        built = subprocess.run(dictbuilder_command(options.build, folder, rules), stdout=f, stderr=subprocess.STDOUT)
    return compare(options, folder, sets) if built.returncode == 0 else None


def losses(result):
    return sum(sign == "-" for cases in result.values() for sign, _ in cases)


def report(name, rules, result):
    gained = sum(sign == "+" for cases in result.values() for sign, _ in cases)
    per_set = ", ".join("%s +%d -%d" % (s, sum(c == "+" for c, _ in v), sum(c == "-" for c, _ in v))
                        for s, v in result.items())
    print("%s (%s): gained %d, lost %d: %s" % (name, ",".join(rules), gained, losses(result), per_set), flush=True)
    for s, cases in result.items():
        for sign, case in cases:
            print("  %s %s %s" % (sign, s, case), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("batches", nargs="*", help="NAME=rule,rule,...")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--work", default="/tmp/rule-screen")
    parser.add_argument("--base", help="the dictionary of every rule on (default: built into WORK/d-base)")
    parser.add_argument("--jobs", type=int, default=2, help="dictionaries built at once")
    parser.add_argument("--bisect", action="store_true")
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()
    if options.list:
        for name, (option, i, value, off) in rule_fields().items():
            print("%s\t%s[%d]\t%s\t%s" % (name, option, i, number(value), "-" if off is None else number(off)))
        return
    os.makedirs(options.work, exist_ok=True)
    pinned = os.path.join(options.work, "pinned.tsv")
    pinned_set(os.path.join(HERE, "..", "SystemConversionTest.cpp"), pinned)
    sets = [os.path.join(HERE, s) for s in DEVELOPMENT] + [pinned]
    if not options.base:
        options.base = os.path.join(options.work, "d-base")
        subprocess.run(dictbuilder_command(options.build, options.base), check=True, capture_output=True)
    queue = []
    for batch in options.batches:
        name, rules = batch.split("=", 1)
        queue.append((name, [r for r in rules.split(",") if r]))
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        while queue:
            futures = {pool.submit(screen, options, name, rules, sets): (name, rules) for name, rules in queue}
            queue = []
            for future in concurrent.futures.as_completed(futures):
                name, rules = futures[future]
                result = future.result()
                if result is None:
                    print("%s (%s): the build failed, see %s" % (name, ",".join(rules), options.work), flush=True)
                    continue
                report(name, rules, result)
                if options.bisect and losses(result) and len(rules) > 1:
                    half = len(rules) // 2
                    queue += [(name + "a", rules[:half]), (name + "b", rules[half:])]


if __name__ == "__main__":
    main()
