#!/usr/bin/env python3
"""`orvane xps info` against mutool: page counts and sizes (mutool draw -r 96 gives pixels equal
to XPS units) for the generated packages of both formats and for pages whose start tags producers
write differently, and the JSON lines the host writes.

orvane_xps_info_vs_mutool.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def mutool_sizes(path, work):
    for name in os.listdir(work):
        if name.startswith("peer-"):
            os.remove(os.path.join(work, name))
    subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o", os.path.join(work, "peer-%d.pnm"), path], check=True)
    sizes = []
    i = 1
    while os.path.exists(os.path.join(work, "peer-%d.pnm" % i)):
        with open(os.path.join(work, "peer-%d.pnm" % i), "rb") as f:
            header = f.read(64).split()
        sizes.append((int(header[1]), int(header[2])))
        i += 1
    return sizes


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        for name, fmt, documents in (("letter_xps.xps", 1, 2), ("letter_oxps.oxps", 2, 1),
                                     ("page_starts.xps", 1, 1)):
            path = os.path.join(fixtures, name)
            out = subprocess.run([orvane, "xps", "info", path], capture_output=True, text=True, check=True).stdout
            lines = [json.loads(line) for line in out.splitlines()]
            head, pages = lines[0], lines[1:]
            peer = mutool_sizes(path, work)
            ours = [(int(p["width"]), int(p["height"])) for p in pages]
            if head["format"] != fmt or head["documents"] != documents or head["pages"] != len(peer) or ours != peer:
                print("%s: orvane %s %s, mutool %s" % (name, head, ours, peer))
                failures += 1
            if name == "letter_xps.xps" and (head["core"]["title"] != "Übersicht – Ωmega" or
                                             head["core"]["category"] != "Reports"):
                print("%s: core properties %s" % (name, head["core"]))
                failures += 1
        bad = subprocess.run([orvane, "xps", "info", os.path.join(fixtures, "hostile_doctype.xps")],
                             capture_output=True, text=True)
        if bad.returncode == 0 or "CANARY" in bad.stdout + bad.stderr:
            print("hostile_doctype.xps: exit %d, output %r" % (bad.returncode, bad.stdout + bad.stderr))
            failures += 1
    if failures:
        sys.exit(1)
    print("xps info agrees with mutool")


if __name__ == "__main__":
    main()
