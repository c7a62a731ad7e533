#!/usr/bin/env python3
"""Speaks to the input-method server as the typing client does for its input menu (F5):
hello, menu, and with an action name, that item chosen. Exits non-zero when the menu lacks it."""
import socket
import sys


def main(path, action=None):
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(20)
    s.connect(path)
    f = s.makefile("rw", encoding="utf-8", newline="\n")

    def exchange(*fields):
        f.write("\t".join(fields) + "\n")
        f.flush()
        lines = []
        while True:
            line = f.readline()
            if not line:
                sys.exit("the server closed the connection")
            line = line.rstrip("\n")
            if line.startswith("done"):
                return lines
            # The controller's questions about an empty document.
            if line.startswith("?selected") or line.startswith("?marked"):
                f.write("=\t0\t0\n")
                f.flush()
            elif line.startswith("?"):
                f.write("=!\n")
                f.flush()
            lines.append(line)

    exchange("hello", "org.example.Typing")
    items = [l.split("\t") for l in exchange("menu") if l.startswith("item\t")]
    if action is not None:
        if action not in [i[2] for i in items if len(i) > 2]:
            sys.exit("no %s item in the menu: %r" % (action, items))
        exchange("action", action)


if __name__ == "__main__":
    main(*sys.argv[1:3])
