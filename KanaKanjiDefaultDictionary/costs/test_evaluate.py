#!/usr/bin/env python3
"""Checks of evaluate.py against a stand-in converter whose answers depend on the dictionary it is given."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# Answers per dictionary name; a reading it does not know comes back as it is.
CONVERTER = textwrap.dedent("""\
    import sys
    answers = {
        "old": {"かわ": "革", "きり": "霧", "いし": "意志"},
        "new": {"かわ": "川", "きり": "錐", "いし": "石"},
    }
    name = sys.argv[sys.argv.index("--dictionary") + 1] if "--dictionary" in sys.argv else "old"
    for line in sys.stdin:
        reading = line.rstrip("\\n")
        print(answers[name].get(reading, reading), flush=True)
""")


class EvaluateTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.converter = os.path.join(self.folder.name, "convert")
        with open(self.converter, "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\n" + CONVERTER)
        os.chmod(self.converter, 0o755)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_evaluate(self, *args):
        return subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), self.converter, *args],
                              capture_output=True, text=True, check=True).stdout.splitlines()

    def test_figures_and_changes_of_a_phrase_set(self):
        phrases = self.write("phrases.tsv", "# reading\texpected\nかわ\t川\nきり\t霧\n\nそら\t空\n")
        lines = self.run_evaluate("--dictionary", "new", "--against", "old", phrases)
        # 川 is right under new only, 霧 under old only, 空 under neither: 錐 for 霧 is one edit, そら for 空
        # two, three edits over three expected characters.
        self.assertEqual(lines, [
            f"{phrases}: 3 phrases, exact 33.3 %, CER 100.00 %",
            "+\tかわ\t川\t革\t川",
            "-\tきり\t霧\t霧\t錐",
        ])

    def test_alternatives_any_of_which_is_right(self):
        phrases = self.write("alternatives.tsv", "かわ\t河|川\nきり\t桐|切り\n")
        # 川 is the second alternative. 錐 is one edit from 桐 and two from 切り: the nearest counts, so
        # one error over two characters (川 and 桐).
        self.assertEqual(self.run_evaluate("--dictionary", "new", phrases),
                         [f"{phrases}: 2 phrases, exact 50.0 %, CER 50.00 %"])

    def test_commands_of_a_case_table(self):
        table = self.write("cases.tsv", "# label\tkey\tvalue\tcommand\n"
                                        "regression\tかわ\t川\tConversion Expected\n"
                                        "regression\tいし\t意志\tConversion Not Match\n"
                                        "short row\n")
        self.assertEqual(self.run_evaluate(table), [f"{table}: 2 cases, command holds 0.0 %"])
        # Under new both commands hold: 川 appears, and 意志 does not.
        lines = self.run_evaluate("--dictionary", "new", "--against", "old", table)
        self.assertEqual(lines, [
            f"{table}: 2 cases, command holds 100.0 %",
            "+\tかわ\t川\t革\t川",
            "+\tいし\t意志\t意志\t石",
        ])


if __name__ == "__main__":
    unittest.main()
