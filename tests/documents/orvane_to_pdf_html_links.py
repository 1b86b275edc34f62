#!/usr/bin/env python3
"""`orvane to-pdf` on a standalone pandoc HTML file: its links to its own headings land on them.

  orvane_to_pdf_html_links.py ORVANE

The file is read from disk with no address of its own. Each link to an id of the document
(one plain, one whose id pandoc writes percent-encoded) leads to the page that shows the heading,
which lies pages after the link; a link to an id the document lacks leads nowhere, neither to a
page nor out as an address; the web link stays a URI. The output passes qpdf --check.
"""
import os
import subprocess
import sys
import tempfile

ORVANE = sys.argv[1]
LINKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qpdf_links.py")
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args, ok=True):
    result = subprocess.run(args, capture_output=True, text=True)
    if ok and result.returncode != 0:
        raise SystemExit("%s failed (%d): %s %s" % (args[0], result.returncode, result.stdout, result.stderr))
    return result


def prose(paragraphs, tag):
    return "".join(" ".join("%s%dx%d" % (tag, p, w) for w in range(60)) + "\n\n" for p in range(paragraphs))


def page_text(path, index):
    return run("pdftotext", "-f", str(index + 1), "-l", str(index + 1), path, "-").stdout


def main():
    with tempfile.TemporaryDirectory(prefix="to-pdf-html-") as folder:
        markdown = (
            "# Section A\n\n"
            "See [the second](#section-b), [the third](#caf\u00e9-ol\u00e9), [a gap](#nowhere) "
            "and [the web](https://example.org/away).\n\n"
            + prose(30, "a")
            + "# Section B\n\n"
            + prose(30, "b")
            + "# Caf\u00e9 ol\u00e9\n\n"
            + prose(3, "c")
        )
        source = os.path.join(folder, "in.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(markdown)
        html = os.path.join(folder, "in.html")
        run("pandoc", "-s", "--metadata", "title=Links", source, "-o", html)
        out = os.path.join(folder, "out.pdf")
        run(ORVANE, "to-pdf", html, "-o", out)
        check(run("qpdf", "--check", out, ok=False).returncode == 0, "qpdf --check fails")

        links = [line.split() for line in run("python3", LINKS, out).stdout.splitlines()]
        local = [int(l[4]) for l in links if l[3] == "local"]
        uris = [l[4] for l in links if l[3] == "uri"]
        check(len(local) == 2, "two links lead into the document, not %s" % links)
        check(uris == ["https://example.org/away"], "the one address is the web link's, not %s" % uris)
        check(not any(l[3] == "none" for l in links), "a link leads nowhere: %s" % links)
        for target, heading in zip(local, ("Section B", "Caf\u00e9 ol\u00e9")):
            check(target > 1, "%s: the link leads to page %d, not a later one" % (heading, target))
            check(heading in page_text(out, target), "%s: not on page %d, where its link leads" % (heading, target))
            check(heading not in page_text(out, target - 1), "%s: already on page %d" % (heading, target - 1))
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("to-pdf links land on their headings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
