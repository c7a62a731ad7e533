#!/usr/bin/env python3
"""Checks of rule_screen.py: its lists follow dictbuilder's, and a batch switches off just its rules."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rule_screen  # noqa: E402
from test_train_costs import product_table_options  # noqa: E402

DICTBUILDER = os.path.join(rule_screen.SOURCE, "tools", "dictbuilder", "dictbuilder_main.cpp")
# The read of each tuning list in dictbuilder_main.cpp, by the error text it reports.
LIST_ERRORS = {"PARAMETERS": "bad PARAMETERS", "CLEANUP": "bad CLEANUP", "--numerals": "bad NUMERALS",
               "--edict-costs": "bad --edict-costs", "--unidic-words-costs": "bad --unidic-words-costs",
               "--enamdict-costs": "bad --enamdict-costs", "--connection-blend": "bad --connection-blend",
               "--bound-forms": "bad --bound-forms"}
# dictbuilder reads a few fields through a local first (the two drops, the numerals' whole numbers).
LOCALS = {"drops[0]": "dropUnfitSurfaces", "drops[1]": "dropKatakanaFunctionWords", "digits": "largeUnitDigits",
          "sound": "soundChanges", "spelt": "digitSpellings", "longest": "oneKanaLeadLongest"}
ENAMDICT_KINDS = ["person", "company", "organisation", "station", "place"]


def dictbuilder_fields(error):
    """The field names of the list dictbuilder reads with `error`, in order."""
    with open(DICTBUILDER, encoding="utf-8") as f:
        text = f.read()
    end = text.index('"%s"' % error)
    start = text.rindex("double* fields[] = {", 0, end)
    names = []
    for field in re.findall(r"&([\w.\[\]]+)", text[start:text.index("};", start)]):
        if field in LOCALS:
            names.append(LOCALS[field])
        elif field.startswith("p.kinds["):
            names.append(ENAMDICT_KINDS[int(field[len("p.kinds["):-1])])
        else:
            names.append(field.rsplit(".", 1)[-1])
    return names


class ListsTest(unittest.TestCase):
    def test_each_list_names_dictbuilders_fields_in_its_order(self):
        for option, error in LIST_ERRORS.items():
            ours = [name.split(".", 1)[-1] for name, _, _ in rule_screen.LISTS[option]]
            self.assertEqual(ours, dictbuilder_fields(error), option)

    def test_rule_names_are_unique(self):
        names = [name for fields in rule_screen.LISTS.values() for name, _, _ in fields]
        self.assertEqual(len(names), len(set(names)))

    def test_the_sets_it_compares_are_there(self):
        # A set renamed or dropped would stop a screen of a hundred builds at its first comparison.
        for name in rule_screen.DEVELOPMENT:
            self.assertTrue(os.path.isfile(os.path.join(rule_screen.HERE, name)), name)


class ListArgumentsTest(unittest.TestCase):
    def test_a_batch_moves_only_its_fields_and_only_its_lists(self):
        cases = [
            ([], {}),
            (["phraseInitialTe"], {"PARAMETERS"}),
            (["phraseInitialTe", "contractionCharge", "edict.phraseBonus"],
             {"PARAMETERS", "CLEANUP", "--edict-costs"}),
        ]
        for rules, moved in cases:
            lists = rule_screen.list_arguments(rules)
            self.assertEqual(set(lists), set(moved), rules)
            for option in moved:
                values = lists[option].split(",")
                self.assertEqual(len(values), len(rule_screen.LISTS[option]))
                for i, (name, value, off) in enumerate(rule_screen.LISTS[option]):
                    expected = off if name in rules else value
                    self.assertEqual(float(values[i]), expected, (option, name))

    def test_unknown_rules_and_settings_are_refused(self):
        for rules in (["noSuchRule"], ["weight"], ["phraseInitialTe", "perNat"]):
            with self.assertRaises(ValueError):
                rule_screen.list_arguments(rules)

    def test_the_command_places_the_lists_where_dictbuilder_reads_them(self):
        command = rule_screen.dictbuilder_command("/b", "/out", ["contractionCharge", "bound.penalty"])
        self.assertEqual(command[0], "/b/tools/dictbuilder/dictbuilder")
        self.assertEqual(command[command.index("--bound-forms") + 1].split(",")[0], "0")
        self.assertNotIn("--numerals", command)
        tail = command[command.index("/out"):]
        self.assertEqual(tail[2], "-")  # PARAMETERS: the build's
        cleanup = [name for name, _, _ in rule_screen.LISTS["CLEANUP"]]
        self.assertEqual(tail[3].split(",")[cleanup.index("contractionCharge")], "-1")  # CLEANUP: that rule off
        self.assertTrue(tail[4].endswith("kanjidic"))

    def test_the_command_passes_every_table_the_product_build_does(self):
        # A screen built without one of them would judge the rules against another dictionary than
        # the shipped one, and the rule that table drives would look as if it did nothing.
        command = rule_screen.dictbuilder_command("/b", "/out")
        self.assertEqual(product_table_options() - set(command), set())


class ChangesTest(unittest.TestCase):
    def test_reads_gains_and_losses_of_an_against_listing(self):
        listing = "dev.tsv: 10 phrases, exact 90.0 %\n+\tかった\t勝った\t駆った\t勝った\n-\tはな\t花\t花\tは名\n"
        self.assertEqual(rule_screen.changes(listing),
                         [("+", "かった\t勝った\t駆った\t勝った"), ("-", "はな\t花\t花\tは名")])


if __name__ == "__main__":
    unittest.main()
