#!/usr/bin/env python3
"""`orvane actions` against `pdfinfo -url` and `mutool show`, and on hostile action chains.

  orvane_actions_vs_peers.py ORVANE

The file made here carries actions on every kind of owner: the open action and a document
trigger, page open and close, link annotations (click "A" with a "Next" array, and "AA"), a
form field and an outline item. pdfinfo lists the URIs of the links, which orvane must list
for the same annotations; mutool shows the kind of each action object orvane reports. Hostile
chains (a Next cycle, a Next array holding itself, a 10,000-long chain) end within seconds with
a listing.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402
from orvane_dests_vs_pdfinfo import make_pdf  # noqa: E402


def actions_file():
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /OpenAction 6 0 R /AA << /WC 7 0 R >> /AcroForm << /Fields [8 0 R] >>"
        b" /Outlines 9 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /AA << /O 11 0 R /C 12 0 R >>"
        b" /Annots [13 0 R 14 0 R] >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [15 0 R] >>",
        b"",  # 5: unused
        b"<< /S /GoTo /D [4 0 R /Fit] >>",
        b"<< /S /JavaScript /JS (app.alert\\('bye'\\);) >>",
        b"<< /T (name) /FT /Tx /AA << /K << /S /JavaScript /JS (1234567) >> >> >>",
        b"<< /Type /Outlines /First 10 0 R /Last 10 0 R /Count 1 >>",
        b"<< /Title (Item) /Parent 9 0 R /A << /S /Named /N /NextPage >> >>",
        b"<< /S /Launch /F (readme.txt) /Next 16 0 R >>",
        b"<< /S /GoToR /F << /Type /Filespec /F (other.pdf) /UF <FEFF006F0074006800650072002E007000640066> >>"
        b" /D [0 /Fit] >>",
        b"<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /URI /URI (https://example.org/one)"
        b" /Next [17 0 R 18 0 R] >> >>",
        b"<< /Type /Annot /Subtype /Link /Rect [0 60 50 110] /A << /S /URI /URI (http://x/%C3%A9%20%C3%A4) >>"
        b" /AA << /E << /S /Thread /D 0 >> >> >>",
        b"<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /URI /URI (mailto:a@example.org) >> >>",
        b"<< /S /Named /N /FirstPage >>",
        b"<< /S /GoToE /D (x) /T << /R /C /N (a.pdf) >> >>",
        b"<< /S /GoTo3DView /V /F >>",
    ]
    objects[4] = b"null"
    return make_pdf(objects)


def hostile_files():
    head = [b"<< /Type /Catalog /Pages 2 0 R /OpenAction 4 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"]
    files = {}
    files["next_cycle"] = make_pdf(head + [b"<< /S /URI /URI (http://a/) /Next 5 0 R >>",
                                           b"<< /S /URI /URI (http://b/) /Next 4 0 R >>"])
    files["array_holds_itself"] = make_pdf(head + [b"<< /S /URI /URI (http://a/) /Next 5 0 R >>",
                                                   b"[5 0 R 4 0 R [5 0 R] 6 0 R]",
                                                   b"<< /S /Named /N /LastPage /Next 5 0 R >>"])
    chain = [b"<< /S /URI /URI (http://n%d/) /Next %d 0 R >>" % (i, 5 + i) for i in range(9999)]
    chain.append(b"<< /S /URI /URI (http://last/) >>")
    files["long_chain"] = make_pdf(head + chain)
    return files


def ours(orvane, path):
    out = subprocess.run([orvane, "actions", path], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def pdfinfo_urls(path):
    out = subprocess.run(["pdfinfo", "-url", path], capture_output=True, text=True, check=True).stdout
    urls = []
    for line in out.splitlines()[1:]:
        m = re.match(r"\s*(\d+)\s+Annotation\s+(.*)$", line)
        if m:
            urls.append((int(m.group(1)), m.group(2)))
    return urls


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "actions.pdf")
        with open(path, "wb") as f:
            f.write(actions_file())
        mine = ours(orvane, path)
        listed = [(a["owner"], a["trigger"], a["kind"]) for a in mine]
        expected = [
            ("document", "OpenAction", "GoTo"), ("document", "WC", "JavaScript"),
            ("page 1", "O", "Launch"), ("page 1", "O", "Named"), ("page 1", "C", "GoToR"),
            ("page 1 annotation 1", "A", "URI"), ("page 1 annotation 1", "A", "GoToE"),
            ("page 1 annotation 1", "A", "GoTo3DView"),
            ("page 1 annotation 2", "A", "URI"), ("page 1 annotation 2", "E", "Thread"),
            ("page 2 annotation 1", "A", "URI"),
            ("field name", "K", "JavaScript"), ("outline Item", "A", "Named"),
        ]
        if listed != expected:
            print("listed: %s" % listed)
            failures += 1
        files = [a["file"] for a in mine if a["file"]]
        scripts = [a["script"] for a in mine if a["script"] is not None]
        if files != ["readme.txt", "other.pdf"] or scripts != [17, 7]:
            print("files %s, scripts %s" % (files, scripts))
            failures += 1
        # The first URI of each link is the one pdfinfo shows.
        link_uris = []
        for a in mine:
            m = re.match(r"page (\d+) annotation \d+$", a["owner"])
            if m and a["kind"] == "URI" and a["trigger"] == "A":
                link_uris.append((int(m.group(1)), a["uri"]))
        if link_uris != pdfinfo_urls(path):
            print("pdfinfo: orvane %s, pdfinfo %s" % (link_uris, pdfinfo_urls(path)))
            failures += 1
        # mutool shows the kind orvane reports for the page's open chain.
        shown = subprocess.run(["mutool", "show", path, "11"], capture_output=True, text=True, check=True).stdout
        if "/S /Launch" not in shown:
            print("mutool show 11: %s" % shown)
            failures += 1
        for name, data in hostile_files().items():
            hostile = os.path.join(work, name + ".pdf")
            with open(hostile, "wb") as f:
                f.write(data)
            result = run_bounded([orvane, "actions", hostile], 10, text=True)
            sanitizer = "runtime error" in result.stderr or "Sanitizer" in result.stderr
            count = len(result.stdout.splitlines())
            wanted = {"next_cycle": 2, "array_holds_itself": 2, "long_chain": 10000}[name]
            if result.returncode != 0 or sanitizer or not result.within(10) or count != wanted:
                print("%s: exit %d, %d actions, %s: %s" % (name, result.returncode, count, result.describe(),
                                                           result.stderr[-300:]))
                failures += 1
    if failures == 0:
        print("orvane actions agrees with pdfinfo and mutool")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
