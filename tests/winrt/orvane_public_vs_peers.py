#!/usr/bin/env python3
"""orvane search and compose through the public classes (--public) against their engine routes
and independent peers: orvane_public_vs_peers.py ORVANE SEARCH_FIXTURES_SCRIPT.

- search: for a table of words and options the JSON lines of --public equal the engine route's,
  and the matches per page equal the occurrences pdftotext -layout reads.
- compose: the page lines of --public equal the engine route's; --render draws every page, and
  each picture equals the image it shows (ImageMagick's compare -metric AE is 0).
Prints "public routes agree with the peers" when everything holds.
"""

import json
import os
import re
import subprocess
import sys
import tempfile


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def main():
    orvane, fixtures = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="orvane-public-") as tmp:
        pdf = os.path.join(tmp, "words.pdf")
        subprocess.run([sys.executable, fixtures, pdf, "6"], check=True)
        pages = [run(["pdftotext", "-layout", "-f", str(p), "-l", str(p), pdf, "-"]).stdout for p in range(1, 7)]
        for word, options in [("cat", []), ("Cat", ["--case"]), ("cat", ["--whole"]), ("office", []),
                              ("flow", ["--back"]), ("colour", ["--case", "--whole"])]:
            engine = run([orvane, "search", pdf, word] + options)
            public = run([orvane, "search", pdf, word] + options + ["--public"])
            if engine.returncode != public.returncode or engine.stdout != public.stdout:
                failures.append("search %s %s: the routes differ" % (word, options))
                continue
            if "--whole" in options:
                continue
            found = [0] * 6
            for line in public.stdout.splitlines():
                found[json.loads(line)["page"] - 1] += 1
            for i, text in enumerate(pages):
                haystack, needle = (text, word) if "--case" in options else (text.lower(), word.lower())
                expected = len(re.findall(re.escape(needle), haystack))
                if found[i] != expected:
                    failures.append("search %s %s page %d: %d matches, pdftotext reads %d" %
                                    (word, options, i + 1, found[i], expected))

        png = os.path.join(tmp, "a.png")
        tiff = os.path.join(tmp, "b.tiff")
        subprocess.run(["convert", "-size", "31x19", "gradient:#e03010-#1030e0", "-density", "72", "-units",
                        "PixelsPerInch", "PNG24:" + png], check=True)
        subprocess.run(["convert", "-size", "20x10", "xc:#208040", "-size", "25x12", "xc:#c0c020", "-size",
                        "22x11", "xc:#101080", "-density", "72", "-units", "PixelsPerInch", "-type",
                        "TrueColor", tiff], check=True)
        spec = os.path.join(tmp, "spec.json")
        engine = run([orvane, "compose", "-o", spec, png, tiff + ":3,2"])
        out = os.path.join(tmp, "page%d.png")
        public = run([orvane, "compose", "-o", spec, png, tiff + ":3,2", "--public", "--render", out, "-r", "72"])
        if engine.returncode or public.returncode or engine.stdout != public.stdout:
            failures.append("compose: the routes differ (%d, %d)" % (engine.returncode, public.returncode))
        for page, reference in [(1, png), (2, tiff + "[2]"), (3, tiff + "[1]")]:
            ae = run(["compare", "-metric", "AE", out % page, reference, "null:"]).stderr.strip()
            if ae != "0":
                failures.append("compose page %d: AE %s against %s" % (page, ae, reference))
        if run([orvane, "compose", "-o", spec, png, "--render", out]).returncode != 2:
            failures.append("compose --render without --public is no usage error")

    for f in failures:
        print(f)
    if not failures:
        print("public routes agree with the peers")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
