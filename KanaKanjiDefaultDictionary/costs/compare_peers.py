#!/usr/bin/env python3
"""Conversion quality side by side: tools/kanakanji-convert against the kana-kanji engines Debian
packages (mozc-server with emacs-mozc-bin, anthy, libkkc-utils), each run as a black box on the same
readings, first candidate of the whole reading.

usage: compare_peers.py [--convert PROGRAM] [--dictionary DIR] [--engines norvanta,mozc,anthy,kkc]
                        [--failures FILE] SET...
A set of two columns (reading TAB expected) gives whole-phrase exact accuracy and the character error
rate (edit distance over expected length; "|" separates conversions that all count as right, as in
evaluate.py); a set of four columns (label, reading, expected part,
command) gives the share of cases whose command holds, as in evaluate.py. Every engine also gets the
p50/p95 latency of one conversion in milliseconds:
  norvanta  a line to tools/kanakanji-convert and its answer back (lattice search of the whole reading)
  mozc      mozc_emacs_helper's line protocol: the reading typed as romaji keys, then the timed
            conversion key (space); escape twice afterwards, so nothing is committed or learnt
  anthy     libanthy's conversion of the hiragana reading, in this process: anthy-agent cannot be
            used because Debian's build writes the long vowel mark of its romaji table as UTF-8 into
            its EUC-JP stream and then converts the garbled text (readings with ー come out wrong)
  kkc       `kkc decoder`: the hiragana reading on a line, the best segmentation back
Peers that are not installed are skipped with the reason. The peers keep any state in a temporary
home folder; mozc_server refuses to run as root, so as root it runs as `nobody`.

The peers are measured only: their outputs are never written anywhere and never used for costs.
--failures FILE writes our own wrong conversions (set, reading, expected, ours) for analysis.
"""
import argparse
import ctypes
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


sys.path.insert(0, HERE)
from evaluate import command_holds, is_right, nearest, read_rows  # noqa: E402  (one scoring and one set reader for every figure)


class PeerError(Exception):
    pass


class LineReader:
    """Reads a child's output with a deadline, so a peer that stops answering fails the run."""

    def __init__(self, stream, timeout=30.0):
        self.fd = stream.fileno()
        self.buffer = b""
        self.timeout = timeout

    def read_until(self, predicate):
        deadline = time.monotonic() + self.timeout
        while True:
            found = predicate(self.buffer)
            if found is not None:
                out, self.buffer = self.buffer[:found], self.buffer[found:]
                return out
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise PeerError("no answer within %.0f s" % self.timeout)
            chunk = os.read(self.fd, 1 << 16)
            if not chunk:
                raise PeerError("the program ended")
            self.buffer += chunk

    def line(self):
        return self.read_until(lambda b: b.index(b"\n") + 1 if b"\n" in b else None).rstrip(b"\r\n")


# Romaji keys that type a hiragana reading in mozc's default romaji table: every kana on its own
# (small kana with x), so the typed preedit is the reading itself.
_ROWS = {"": "aiueo", "k": "かきくけこ", "g": "がぎぐげご", "s": "さしすせそ", "z": "ざじずぜぞ", "t": "たちつてと",
         "d": "だぢづでど", "n": "なにぬねの", "h": "はひふへほ", "b": "ばびぶべぼ", "p": "ぱぴぷぺぽ",
         "m": "まみむめも", "r": "らりるれろ", "x": "ぁぃぅぇぉ"}
ROMAJI = {"あ": "a", "い": "i", "う": "u", "え": "e", "お": "o", "や": "ya", "ゆ": "yu", "よ": "yo", "わ": "wa",
          "を": "wo", "ん": "nn", "ゔ": "vu", "ゃ": "xya", "ゅ": "xyu", "ょ": "xyo", "ゎ": "xwa", "ー": "-",
          "ゐ": "wyi", "ゑ": "wye", "、": ",", "。": ".", "！": "!", "？": "?"}
for _c, _kana in _ROWS.items():
    if _c:
        for _k, _v in zip(_kana, "aiueo"):
            ROMAJI[_k] = _c + _v


def to_romaji(reading):
    keys = []
    for i, ch in enumerate(reading):
        if ch == "っ":
            nxt = ROMAJI.get(reading[i + 1], "") if i + 1 < len(reading) else ""
            keys.append(nxt[0] if nxt and nxt[0] not in "aiueon-x" else "xtu")
        elif ch in ROMAJI:
            keys.append(ROMAJI[ch])
        elif ch.isascii() and ch.isalnum():
            keys.append(ch)
        else:
            raise PeerError("no romaji for %r" % ch)
    return "".join(keys)


def parse_sexp(text):
    """Emacs-style S-expression (lists, dotted pairs, strings, symbols, numbers) to Python lists."""
    tokens = re.findall(r'"(?:[^"\\]|\\.)*"|[()]|[^\s()"]+', text)
    pos = 0

    def item():
        nonlocal pos
        tok = tokens[pos]
        pos += 1
        if tok == "(":
            out = []
            while tokens[pos] != ")":
                out.append(item())
            pos += 1
            return out
        if tok.startswith('"'):
            return re.sub(r"\\(.)", r"\1", tok[1:-1])
        return tok

    return item()


def alist(node, key):
    """Value of `(key . value)` or `(key values...)` in a list of pairs."""
    if isinstance(node, list):
        for entry in node:
            if isinstance(entry, list) and entry and entry[0] == key:
                return entry[2] if len(entry) == 3 and entry[1] == "." else entry[1:]
    return None


class Norvanta:
    name = "norvanta"

    def __init__(self, args):
        command = [args.convert] + (["--dictionary", args.dictionary] if args.dictionary else [])
        if not os.access(args.convert, os.X_OK):
            raise PeerError("%s is not built" % args.convert)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.reader = LineReader(self.process.stdout)

    def convert(self, reading):
        start = time.perf_counter()
        self.process.stdin.write((reading + "\n").encode())
        self.process.stdin.flush()
        out = self.reader.line().decode()
        return out, time.perf_counter() - start

    def close(self):
        self.process.stdin.close()
        self.process.wait()


class Mozc:
    name = "mozc"

    def __init__(self, args):
        if not shutil.which("mozc_emacs_helper") or not os.path.exists("/usr/lib/mozc/mozc_server"):
            raise PeerError("mozc_emacs_helper or mozc_server not installed (emacs-mozc-bin, mozc-server)")
        self.home = tempfile.mkdtemp(prefix="compare-peers-mozc-")
        os.makedirs(os.path.join(self.home, ".config"))
        command = ["mozc_emacs_helper"]
        preexec = None
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            for d in (self.home, os.path.join(self.home, ".config")):
                os.chown(d, nobody.pw_uid, nobody.pw_gid)

            def preexec():
                os.setgroups([])
                os.setgid(nobody.pw_gid)
                os.setuid(nobody.pw_uid)

        self.servers_before = self._servers()
        env = dict(os.environ, HOME=self.home)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, preexec_fn=preexec)
        self.reader = LineReader(self.process.stdout)
        self.event = 0
        try:
            self.reader.line()  # greeting
            session = self._send("CreateSession")
            self.session = alist(session, "emacs-session-id")
            if self.session is None:
                raise PeerError("no session: %r" % session)
            # The helper starts the server on the first key and answers with empty output until it is up.
            deadline = time.monotonic() + 30
            while not alist(self._send(self._key(ord("a"))), "output"):
                if time.monotonic() > deadline:
                    raise PeerError("mozc_server did not start")
                time.sleep(0.2)
            for _ in range(2):
                self._send(self._key("escape"))
            self.convert("てすと")
        except Exception:
            self.close()
            raise

    @staticmethod
    def _servers():
        found = set()
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        if f.read().split(b"\0")[0].endswith(b"/mozc_server"):
                            found.add(int(pid))
                except OSError:
                    pass
        return found

    def _write(self, body):
        self.event += 1
        self.process.stdin.write(("(%d %s)\n" % (self.event, body)).encode())

    def _send(self, body):
        self._write(body)
        self.process.stdin.flush()
        return parse_sexp(self.reader.line().decode())

    def _key(self, key):
        return "SendKey %s %s" % (self.session, key)

    def convert(self, reading):
        keys = to_romaji(reading)
        for k in keys:
            self._write(self._key(ord(k)))
        self.process.stdin.flush()
        for _ in keys:
            self.reader.line()
        start = time.perf_counter()
        answer = self._send(self._key("space"))
        elapsed = time.perf_counter() - start
        for _ in range(2):
            self._send(self._key("escape"))
        output = alist(answer, "output")
        preedit = alist(output, "preedit")
        if not preedit:
            raise PeerError("no conversion for %s: %r" % (reading, answer))
        segments = [seg for entry in preedit if isinstance(entry, list) and entry and entry[0] == "segment"
                    for seg in entry[1:]]
        text = "".join(alist(seg, "value") or "" for seg in segments)
        typed = "".join(alist(seg, "key") or "" for seg in segments)
        if unicodedata.normalize("NFKC", typed) != unicodedata.normalize("NFKC", reading):
            raise PeerError("typed %s for %s" % (typed, reading))
        return text, elapsed

    def close(self):
        self.process.stdin.close()
        self.process.wait()
        # The helper started a server for this home folder; stop just that one.
        for pid in self._servers() - self.servers_before:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)


class Anthy:
    name = "anthy"
    UTF8 = 2

    class Stat(ctypes.Structure):
        _fields_ = [("nr_segment", ctypes.c_int)]

    def __init__(self, args):
        try:
            self.lib = ctypes.CDLL("libanthy.so.1")
        except OSError:
            raise PeerError("libanthy.so.1 not installed (anthy)")
        self.home = tempfile.mkdtemp(prefix="compare-peers-anthy-")
        os.environ["HOME"] = self.home  # anthy keeps its personal files there
        if self.lib.anthy_init() != 0:
            raise PeerError("anthy_init failed")
        self.lib.anthy_create_context.restype = ctypes.c_void_p
        self.context = ctypes.c_void_p(self.lib.anthy_create_context())
        self.lib.anthy_context_set_encoding(self.context, self.UTF8)
        self.buffer = ctypes.create_string_buffer(4096)

    def convert(self, reading):
        start = time.perf_counter()
        if self.lib.anthy_set_string(self.context, reading.encode()) != 0:
            raise PeerError("anthy_set_string failed for %s" % reading)
        stat = self.Stat()
        self.lib.anthy_get_stat(self.context, ctypes.byref(stat))
        parts = []
        for i in range(stat.nr_segment):
            self.lib.anthy_get_segment(self.context, i, 0, self.buffer, len(self.buffer))
            parts.append(self.buffer.value.decode("utf-8", "replace"))
        return "".join(parts), time.perf_counter() - start

    def close(self):
        self.lib.anthy_release_context(self.context)
        shutil.rmtree(self.home, ignore_errors=True)


class Kkc:
    name = "kkc"
    PROMPT = b">> "

    def __init__(self, args):
        if not shutil.which("kkc"):
            raise PeerError("kkc not installed (libkkc-utils)")
        self.home = tempfile.mkdtemp(prefix="compare-peers-kkc-")
        self.process = subprocess.Popen(["kkc", "decoder"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=dict(os.environ, HOME=self.home))
        self.reader = LineReader(self.process.stdout)
        self._prompt()

    def _prompt(self):
        return self.reader.read_until(lambda b: b.index(self.PROMPT) + len(self.PROMPT) if self.PROMPT in b else None)

    def convert(self, reading):
        start = time.perf_counter()
        self.process.stdin.write((reading + "\n").encode())
        self.process.stdin.flush()
        out = self._prompt().decode()
        elapsed = time.perf_counter() - start
        m = re.search(r"^0: (.*)$", out, re.M)
        if not m:
            raise PeerError("no conversion for %s: %r" % (reading, out))
        return "".join(re.findall(r"<(.*?)/[^<>/]*>", m.group(1))), elapsed

    def close(self):
        self.process.stdin.close()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


ENGINES = {"norvanta": Norvanta, "mozc": Mozc, "anthy": Anthy, "kkc": Kkc}


def read_set(path):
    rows = read_rows(path)
    if rows and len(rows[0]) == 2:
        return "phrases", [(r[0], r[1]) for r in rows if len(r) == 2]
    return "commands", [(r[1], (r[2], r[3])) for r in rows if len(r) >= 4]


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--convert", default=os.path.join(ROOT, "build", "tools", "kanakanji-convert", "kanakanji-convert"))
    parser.add_argument("--dictionary")
    parser.add_argument("--engines", default="norvanta,mozc,anthy,kkc")
    parser.add_argument("--failures")
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args()

    sets = [(os.path.basename(p), *read_set(p)) for p in args.sets]
    failures = []
    print("%-10s %-20s %6s %8s %7s %9s %9s" % ("engine", "set", "cases", "exact", "CER", "p50 ms", "p95 ms"))
    for name in args.engines.split(","):
        try:
            engine = ENGINES[name](args)
        except (PeerError, OSError, KeyError) as e:
            print("%-10s skipped: %s" % (name, e))
            continue
        try:
            for path, kind, rows in sets:
                times, exact, errors, chars = [], 0, 0, 0
                for reading, expected in rows:
                    out, elapsed = engine.convert(reading)
                    times.append(elapsed)
                    if kind == "phrases":
                        wrong = not is_right(out, expected)
                        exact += not wrong
                        d, n = nearest(out, expected)
                        errors += d
                        chars += n
                    else:
                        part, command = expected
                        holds = command_holds(part, command, out)
                        exact += holds
                        wrong = not holds
                    if wrong and name == "norvanta" and args.failures:
                        failures.append((path, reading, expected if kind == "phrases" else " ".join(expected), out))
                cer = "%6.2f%%" % (100 * errors / chars) if kind == "phrases" else "      -"
                label = "exact" if kind == "phrases" else "holds"
                print("%-10s %-20s %6d %6.1f%% %7s %9.2f %9.2f  (%s)" % (
                    name, path, len(rows), 100 * exact / max(1, len(rows)), cer, percentile(times, 50),
                    percentile(times, 95), label), flush=True)
        except PeerError as e:
            print("%-10s failed: %s" % (name, e))
        finally:
            engine.close()
    if args.failures:
        with open(args.failures, "w", encoding="utf-8") as f:
            for row in failures:
                f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
