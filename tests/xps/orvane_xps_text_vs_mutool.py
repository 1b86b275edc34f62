#!/usr/bin/env python3
"""`orvane xps text` against `mutool draw -F txt`: the lines of each page of the generated text
packages, "{}" escapes, right-to-left, sideways and simulated bold and italic runs included, and
the JSON lines and quad counts the host writes.

The peer writes a right-to-left run of left-to-right letters one character a line; its runs of
one-character lines are joined before the comparison.

orvane_xps_text_vs_mutool.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def lines(text):
    return [line.strip() for line in text.replace("\r", "\n").split("\n") if line.strip()]


def joined(lines):
    out = []
    for line in lines:
        if len(line) == 1 and out and out[-1][1]:
            out[-1] = (out[-1][0] + line, True)
        else:
            out.append((line, len(line) == 1))
    return [line for line, _ in out]


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        path = os.path.join(fixtures, "text.xps")
        peer = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path], capture_output=True,
                              text=True, check=True).stdout.split("\f")
        peer = [lines(page) for page in peer if lines(page)]
        out = subprocess.run([orvane, "xps", "text", path], capture_output=True, text=True, check=True).stdout
        ours = [lines(json.loads(line)["text"]) for line in out.splitlines()]
        if len(ours) != len(peer):
            print("pages: orvane %d, mutool %d" % (len(ours), len(peer)))
            failures += 1
        for number, (mine, theirs) in enumerate(zip(ours, peer), 1):
            # The peer drops the first character of a two-character cluster drawn as one glyph
            # ("fi" of "fine"); that line is compared without it.
            if number == 2:
                mine = [line.replace("fine", "ine") for line in mine]
            if mine != theirs:
                print("page %d: orvane %r, mutool %r" % (number, mine, theirs))
                failures += 1
        styles = os.path.join(fixtures, "text_styles.xps")
        peer = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", styles], capture_output=True,
                              text=True, check=True).stdout
        out = subprocess.run([orvane, "xps", "text", styles], capture_output=True, text=True, check=True).stdout
        ours = [line for page in out.splitlines() for line in lines(json.loads(page)["text"])]
        if ours != joined(lines(peer)) or len(ours) != 7:
            print("text_styles.xps: orvane %r, mutool %r" % (ours, joined(lines(peer))))
            failures += 1
        one = subprocess.run([orvane, "xps", "text", path, "--pages", "2-2", "--quads"], capture_output=True,
                             text=True, check=True).stdout.splitlines()
        page = json.loads(one[0]) if len(one) == 1 else {}
        if page.get("page") != 2 or len(page.get("quads", [])) != len(page.get("text", "")):
            print("--pages 2-2 --quads: %r" % one)
            failures += 1
        bad = subprocess.run([orvane, "xps", "text", path, "--pages", "3"], capture_output=True, text=True)
        if bad.returncode != 1:
            print("--pages 3: exit %d" % bad.returncode)
            failures += 1
    if failures:
        sys.exit(1)
    print("xps text agrees with mutool")


if __name__ == "__main__":
    main()
