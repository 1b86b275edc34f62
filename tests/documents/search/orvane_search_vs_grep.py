#!/usr/bin/env python3
"""`orvane search` on a PDF file made by make_search_fixtures.py against pdftotext and grep on
the same pages: whole words and regular expressions per page, backwards as the forward list
reversed, page ranges, the context around each match, and the exit codes (1 when nothing
matched, 2 for wrong usage). An image file (a two-frame TIFF from ImageMagick) opens with a
page per frame and matches nothing."""
import collections
import json
import os
import subprocess
import sys
import tempfile

orvane = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
PAGES = 12


def run(args, check=True):
    result = subprocess.run(args, capture_output=True, text=True)
    if check and result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (args[0], result.returncode, result.stderr))
    return result


def search(pdf, *options):
    result = run([orvane, "search", pdf, *options], check=False)
    return result.returncode, [json.loads(line) for line in result.stdout.splitlines()]


def grep_per_page(pdf, grep_options, pattern):
    counts = collections.Counter()
    for page in range(1, PAGES + 1):
        text = run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"]).stdout
        found = subprocess.run(["grep", "-o", *grep_options, pattern], input=text, capture_output=True, text=True)
        counts[page] = sorted(found.stdout.splitlines())
    return counts


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        pdf = os.path.join(folder, "search.pdf")
        run([sys.executable, os.path.join(here, "make_search_fixtures.py"), pdf, str(PAGES)])
        cases = [
            (["cat", "--whole"], ["-i", "-w", "-F"], "cat"),
            (["colou?r", "--regex"], ["-i", "-P"], "colou?r"),
            (["[0-9]{4}-[0-9]{2}", "--regex", "--case"], ["-P"], "[0-9]{4}-[0-9]{2}"),
            (["CAT", "--case"], ["-F"], "CAT"),
        ]
        for options, grep_options, pattern in cases:
            status, matches = search(pdf, *options)
            if status != 0:
                failures.append("%s: exit %d" % (options, status))
            ours = collections.defaultdict(list)
            for m in matches:
                ours[m["page"]].append(m["text"])
                if m["length"] != len(m["text"]):
                    failures.append("%s: length %d of %r" % (options, m["length"], m["text"]))
            expected = grep_per_page(pdf, grep_options, pattern)
            for page in range(1, PAGES + 1):
                if sorted(ours[page]) != expected[page]:
                    failures.append("%s page %d: %s, grep %s" % (options, page, sorted(ours[page]), expected[page]))

        # Backwards over a range is the forward list of that range reversed; nothing outside it.
        _, forward = search(pdf, "catalog", "--pages", "3-7")
        _, backward = search(pdf, "catalog", "--pages", "3-7", "--back")
        if not forward or backward != list(reversed(forward)):
            failures.append("backwards is not the forward list reversed")
        if any(not 3 <= m["page"] <= 7 for m in forward):
            failures.append("a match outside --pages 3-7")
        # The context ends with what follows the match on its line, and starts with what precedes it.
        for m in forward:
            page = run(["pdftotext", "-f", str(m["page"]), "-l", str(m["page"]), pdf, "-"]).stdout
            if not m["before"].endswith(" ") and m["before"]:
                failures.append("context before %r does not end at a word gap" % m["before"])
            if (m["before"] + m["text"]).strip() not in page.replace("\n", " "):
                failures.append("context %r is not on page %d" % (m["before"] + m["text"], m["page"]))

        status, matches = search(pdf, "zebra")
        if status != 1 or matches:
            failures.append("no match: exit %d" % status)
        for bad in (["cat", "--pages", "0-2"], ["cat", "--context"], ["cat", "--frobnicate"]):
            if search(pdf, *bad)[0] != 2:
                failures.append("%s: not a usage error" % bad)
        status, _ = search(pdf, "a(", "--regex")
        if status != 1:
            failures.append("a pattern that does not compile: exit %d" % status)

        # An image file opens as an image document, one page a frame, with no text to match.
        tiff = os.path.join(folder, "frames.tif")
        run(["convert", "-size", "40x30", "xc:white", "xc:gray50", tiff])
        for options in (["cat"], ["c.t", "--regex"], ["cat", "--pages", "2-2", "--back"]):
            result = run([orvane, "search", tiff, *options], check=False)
            if result.returncode != 1 or result.stdout or result.stderr:
                failures.append("image %s: exit %d, %r, %r" % (options, result.returncode, result.stdout, result.stderr))
        result = run([orvane, "search", tiff, "cat", "--pages", "3-3"], check=False)
        if result.returncode != 1 or "(it has 2)" not in result.stderr:
            failures.append("image page 3 of 2: exit %d, %r" % (result.returncode, result.stderr))

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("search agrees with pdftotext and grep")


if __name__ == "__main__":
    main()
