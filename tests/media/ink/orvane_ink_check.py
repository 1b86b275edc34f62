#!/usr/bin/env python3
"""orvane ink over the files of tests/data/make_isf_fixtures.py: every stroke's points, colour
bytes, width, flags and matrix and the box as the writer put them; -o writes ink that lists the
same; ink that is no ink exits 1, wrong usage 2."""

import json
import math
import os
import subprocess
import sys
import tempfile


def run(orvane, *args):
    return subprocess.run([orvane, "ink", *args], capture_output=True, text=True)


def lines(result):
    return [json.loads(line) for line in result.stdout.splitlines()]


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    failures = []
    names = [n for n in open(os.path.join(fixtures, "manifest.txt")).read().split() if n]
    with tempfile.TemporaryDirectory(prefix="tq-ink-%d-" % os.getpid()) as scratch:
        for name in names:
            path = os.path.join(fixtures, name + ".isf")
            expected = json.load(open(os.path.join(fixtures, name + ".json")))
            again = os.path.join(scratch, name + ".isf")
            result = run(orvane, path, "-o", again)
            if result.returncode != 0:
                failures.append("%s: exit %d %s" % (name, result.returncode, result.stderr))
                continue
            got = lines(result)
            strokes, summary = got[:-1], got[-1]
            if summary["strokes"] != len(expected["strokes"]) or len(strokes) != len(expected["strokes"]):
                failures.append("%s: %d strokes" % (name, summary["strokes"]))
                continue
            if (summary["box"] is None) != (expected["box"] is None) or (
                    expected["box"] and summary["box"] != expected["box"]):
                failures.append("%s: box %s" % (name, summary["box"]))
            for s, (have, want) in enumerate(zip(strokes, expected["strokes"])):
                rgba = want["rgba"] or [0, 0, 0, 255]
                checks = [have["points"] == want["points"], have["rgba"] == rgba, have["width"] == want["width"],
                          have["flags"] == want["flags"],
                          all(math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-6) for a, b in
                              zip(have["matrix"], want["matrix"]))]
                if not all(checks):
                    failures.append("%s stroke %d: %s" % (name, s, have))
            listed = run(orvane, again)
            if listed.returncode != 0 or [l["points"] for l in lines(listed)[:-1]] != [s["points"] for s in strokes]:
                failures.append("%s: the written ink lists other points" % name)
        bad = os.path.join(scratch, "bad.isf")
        open(bad, "wb").write(b"\x00\x05")
        if run(orvane, bad).returncode != 1:
            failures.append("ink that is no ink does not exit 1")
        if run(orvane).returncode != 2:
            failures.append("wrong usage does not exit 2")
    for f in failures:
        print(f)
    if failures:
        sys.exit(1)
    print("orvane ink lists what our writer wrote (%d files)" % len(names))


if __name__ == "__main__":
    main()
