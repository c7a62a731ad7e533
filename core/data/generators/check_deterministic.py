#!/usr/bin/env python3
"""Generates every build-time word list again into a fresh folder and compares the bytes with
the lists the build produced: the generators must be deterministic."""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--built", required=True, help="folder of the lists the build generated")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "generate_edict_lists.py"), "--out", tmp], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate_english_words.py"),
                        "--out", os.path.join(tmp, "english-words.txt")], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate_english_words.py"), "--tier", "rare",
                        "--out", os.path.join(tmp, "english-words-rare.txt")], check=True)
        names = sorted(os.listdir(tmp))
        failed = [n for n in names
                  if not filecmp.cmp(os.path.join(tmp, n), os.path.join(args.built, n), shallow=False)]
        for n in names:
            print(("differs " if n in failed else "same    ") + n)
        return 1 if failed or len(names) != 7 else 0


if __name__ == "__main__":
    sys.exit(main())
