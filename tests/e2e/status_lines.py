#!/usr/bin/env python3
"""status_lines.py RAW [--reference STDERR] [--drop PREFIX]...

Reads the bytes a terminal received (RAW, from terminal.py) and lists, one per line, what the
status line did, in order: "take N" (the rows above row N+1 became the scrolling region),
"show TEXT" (TEXT written on the last row) and "give N" (row N cleared, the whole height given
back). Fails (status 1, saying why) when a sequence stands out of order: a row shown or given
back while not taken, taken twice, or still taken at the end.

With --reference, what is left of RAW without the status line's sequences (line ends as the
program wrote them) must equal the file STDERR byte for byte; lines of RAW beginning with a
--drop PREFIX are left out first.
"""
import argparse
import re
import sys

p = argparse.ArgumentParser()
p.add_argument("raw")
p.add_argument("--reference")
p.add_argument("--drop", action="append", default=[])
a = p.parse_args()

raw = open(a.raw, "rb").read()
sequence = re.compile(
    rb"\x1bD\x1bM\x1b7\x1b\[1;(?P<take>\d+)r\x1b8"
    rb"|\x1b7\x1b\[(?P<row>\d+);1H\x1b\[0m\x1b\[2K(?P<text>[^\x1b]*)\x1b8"
    rb"|\x1b7\x1b\[r\x1b\[(?P<give>\d+);1H\x1b\[2K\x1b8"
)
problems = []
taken = None  # the status row while taken
rest = bytearray()
at = 0
for m in sequence.finditer(raw):
    rest += raw[at:m.start()]
    at = m.end()
    if m.group("take"):
        if taken is not None:
            problems.append("the row is taken twice")
        taken = int(m.group("take")) + 1
        print("take", m.group("take").decode())
    elif m.group("row"):
        if taken != int(m.group("row")):
            problems.append("row %s shown while row %s is taken" % (m.group("row").decode(), taken))
        print("show", m.group("text").decode(errors="replace"))
    else:
        if taken != int(m.group("give")):
            problems.append("row %s given back while row %s is taken" % (m.group("give").decode(), taken))
        taken = None
        print("give", m.group("give").decode())
rest += raw[at:]
if taken is not None:
    problems.append("the row is still taken at the end")
if b"\x1b7" in rest or b"\x1bD" in rest:
    problems.append("a piece of a status sequence stands outside the known ones")
if a.reference:
    lines = bytes(rest).replace(b"\r\n", b"\n").split(b"\n")
    kept = b"\n".join(l for l in lines if not any(l.startswith(d.encode()) for d in a.drop))
    if kept != open(a.reference, "rb").read():
        problems.append("the rest of the terminal's bytes differ from " + a.reference)
        open(a.raw + ".rest", "wb").write(kept)
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
