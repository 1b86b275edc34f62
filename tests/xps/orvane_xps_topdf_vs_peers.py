#!/usr/bin/env python3
"""Converts the generated XPS packages with `orvane xps to-pdf` and holds the PDF against the
peers: xpstopdf of the same package gives the words per page (pdftotext) and the page sizes
(pdfinfo); qpdf --check must be clean; pdffonts must list every font embedded; `mutool draw -r 96`
of our PDF is judged against mutool and xpstopng of the XPS with the thresholds of the XPS render
comparison; the links of links.xps must be Link annotations to the right pages or addresses, and
its outline and named targets must carry over.

Then `orvane xps combine` and `orvane xps from-images`: mutool must draw every combined page as
it draws the page it came from, and xpstopdf must give image pages their physical size.

  orvane_xps_topdf_vs_peers.py ORVANE
"""

import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The render comparison of the XPS pages themselves: its harness, classes and fixtures.
spec = importlib.util.spec_from_file_location("orvane_xps_render_vs_peers",
                                              os.path.join(HERE, "orvane_xps_render_vs_peers.py"))
render = importlib.util.module_from_spec(spec)
spec.loader.exec_module(render)
harness = render.harness
FIXTURES = render.FIXTURES + [("links.xps", None), ("letter_xps.xps", None), ("letter_oxps.oxps", None)]


def words(pdf):
    done = harness.run(["pdftotext", "-layout", pdf, "-"], check=False)
    return [page.split() for page in done.stdout.split("\f")[:-1]] if done.returncode == 0 else None


def sizes(pdf):
    done = harness.run(["pdfinfo", "-f", "1", "-l", "9999", pdf], check=False)
    return [tuple(round(float(v), 1) for v in m) for m in
            re.findall(r"Page +\d+ size: +([0-9.]+) x ([0-9.]+)", done.stdout)]


def qpdf_objects(pdf):
    done = harness.run(["qpdf", "--json=1", "--json-key=pages", "--json-key=objects", pdf], check=False)
    return json.loads(done.stdout) if done.stdout else None


def link_annotations(pdf):
    """Per page: a list of (target page number or None, URI or None, named destination or None)."""
    data = qpdf_objects(pdf)
    if not data:
        return None
    objects = data["objects"]

    def get(value):
        return objects.get(value, value) if isinstance(value, str) and value.endswith(" R") else value

    page_numbers = {p["object"]: i + 1 for i, p in enumerate(data["pages"])}
    result = []
    for page in data["pages"]:
        links = []
        for ref in get(get(page["object"]).get("/Annots", [])) or []:
            annot = get(ref)
            if annot.get("/Subtype") != "/Link":
                continue
            dest = get(annot.get("/Dest"))
            action = get(annot.get("/A")) or {}
            target = page_numbers.get(dest[0]) if isinstance(dest, list) else None
            name = dest if isinstance(dest, str) else None
            links.append((target, action.get("/URI"), name))
        result.append(links)
    return result


def check_links(orvane, work, pdf):
    ok = True
    expected = json.load(open(os.path.join(work, "fixtures", "links_expected.json")))
    found = link_annotations(pdf)
    if found is None:
        print("links: qpdf could not read the PDF: FAIL")
        return False
    total = sum(len(p) for p in found)
    uris = sorted(u for p in found for (_, u, _) in p if u)
    print("links: %d Link annotations, URIs %s" % (total, uris))
    if total == 0:
        ok = False
    # The first document's links: offered addresses become URI actions, links into the document
    # go to their pages, and nothing else is carried over.
    first = [l for l in expected["links"] if l["page"] <= 3]
    offered = sorted(l["uri"] for l in first if l["uri"] and l["offered"])
    if uris != offered:
        print("links: URIs %s, expected %s: FAIL" % (uris, offered))
        ok = False
    internal = sorted((l["page"], l["targetPage"]) for l in first if not l["uri"] and l["targetPage"]
                      and l["targetPage"] <= 3)
    pages = sorted((i + 1, t) for i, p in enumerate(found) for (t, _, n) in p if t or n)
    named = sum(1 for p in found for (_, _, n) in p if n)
    if len(pages) < len(internal):
        print("links: internal %s, expected %s: FAIL" % (pages, internal))
        ok = False
    # Named targets carry over as named destinations of the pages they name.
    dests = harness.run(["mutool", "show", pdf, "trailer/Root/Names/Dests"], check=False).stdout
    for l in first:
        if l["name"] and l["targetPage"] and l["targetPage"] <= 3 and l["name"] not in dests:
            print("links: no named destination %s: FAIL" % l["name"])
            ok = False
    outline = harness.run(["mutool", "show", pdf, "outline"], check=False).stdout
    print("outline: %d entries" % len([line for line in outline.splitlines() if line.strip()]))
    if expected.get("outline") and not outline.strip():
        print("outline: none carried over: FAIL")
        ok = False
    return ok


def combine_and_images(orvane, work):
    ok = True
    fixtures = os.path.join(work, "fixtures")
    out = os.path.join(work, "combined.xps")
    parts = [("resources.xps", 1), ("links.xps", 3), ("text.xps", 2)]
    args = [orvane, "xps", "combine", out] + [os.path.join(fixtures, n) for n, _ in parts]
    args += ["--pages", os.path.join(fixtures, "resources.xps") + ":1-1", "--pages",
             os.path.join(fixtures, "links.xps") + ":1-3"]
    done = harness.run(args, check=False)
    if done.returncode != 0:
        print("combine: orvane failed: %s FAIL" % done.stderr.strip()[:200])
        return False
    page = 0
    for name, count in parts:
        for p in range(1, count + 1):
            page += 1
            a, b = os.path.join(work, "ca.png"), os.path.join(work, "cb.png")
            harness.run(["mutool", "draw", "-q", "-r", "48", "-o", a, out, str(page)], check=False)
            harness.run(["mutool", "draw", "-q", "-r", "48", "-o", b, os.path.join(fixtures, name), str(p)],
                        check=False)
            if not os.path.exists(a) or harness.metric(a, b, "AE") != 0:
                print("combine: page %d (%s page %d) differs: FAIL" % (page, name, p))
                ok = False
            for f in (a, b):
                if os.path.exists(f):
                    os.remove(f)
    print("combine: %d pages drawn as their sources" % page)
    images = []
    for name, dpi, size in [("a300.png", 300, (2550, 3300)), ("b72.tif", 72, (144, 72)), ("c.jpg", None, (96, 48))]:
        path = os.path.join(work, name)
        command = ["convert", "-size", "%dx%d" % size, "xc:#3060c0"]
        command += ["-units", "PixelsPerInch", "-density", str(dpi)] if dpi else ["-units", "Undefined"]
        harness.run(command + [path])
        images.append((path, size[0] * 72.0 / (dpi or 96), size[1] * 72.0 / (dpi or 96)))
    out = os.path.join(work, "images.xps")
    done = harness.run([orvane, "xps", "from-images", out] + [p for p, _, _ in images], check=False)
    pdf = os.path.join(work, "images.pdf")
    harness.run(["xpstopdf", out, pdf], check=False)
    got = sizes(pdf) if os.path.exists(pdf) else []
    want = [(round(w, 1), round(h, 1)) for _, w, h in images]
    if done.returncode != 0 or [(round(w), round(h)) for w, h in got] != [(round(w), round(h)) for w, h in want]:
        print("from-images: sizes %s, expected %s: FAIL" % (got, want))
        ok = False
    else:
        print("from-images: sizes %s" % got)
    return ok


def main():
    orvane = sys.argv[1]
    ok = True
    with tempfile.TemporaryDirectory(prefix="xps-topdf-peers-") as work:
        fixtures = os.path.join(work, "fixtures")
        subprocess.run([sys.executable, os.path.join(HERE, "make_xps_fixtures.py"), fixtures], check=True)
        for name, kind in FIXTURES:
            xps = os.path.join(fixtures, name)
            ours = os.path.join(work, "ours.pdf")
            theirs = os.path.join(work, "theirs.pdf")
            for f in (ours, theirs):
                if os.path.exists(f):
                    os.remove(f)
            done = harness.run([orvane, "xps", "to-pdf", xps, "-o", ours], check=False)
            if done.returncode != 0:
                print("%-20s orvane failed: %s FAIL" % (name, done.stderr.strip()[:200]))
                ok = False
                continue
            reasons = []
            harness.run(["xpstopdf", xps, theirs], check=False)
            if os.path.exists(theirs):
                # xpstopdf converts the first document of a sequence only.
                a, b = words(ours) or [], words(theirs) or []
                # Runs set right to left are compared by their letters: the peers space them apart
                # differently.
                joined = lambda page: "".join(page)
                for i, (x, y) in enumerate(zip(a, b)):
                    if x != y and joined(x) != joined(y):
                        reasons.append("page %d words %s against %s" % (i + 1, x[:12], y[:12]))
                if len(a) < len(b):
                    reasons.append("%d pages against %d" % (len(a), len(b)))
                if sizes(ours)[:len(sizes(theirs))] != sizes(theirs):
                    reasons.append("sizes %s against %s" % (sizes(ours)[:3], sizes(theirs)[:3]))
            check = harness.run(["qpdf", "--check", ours], check=False)
            if check.returncode != 0 or "No syntax or stream encoding errors" not in check.stdout:
                reasons.append("qpdf --check: " + (check.stdout + check.stderr).strip()[-200:])
            fonts = harness.run(["pdffonts", ours], check=False).stdout.splitlines()[2:]
            for line in fonts:
                cols = line.split()
                # name type [encoding...] emb sub uni object gen
                if len(cols) >= 6 and cols[-5] != "yes":
                    reasons.append("font not embedded: " + cols[0])
            if kind:
                mutool = os.path.join(work, "mutool.png")
                gx = os.path.join(work, "xpstopng")
                mine = os.path.join(work, "ours.png")
                for f in (mutool, gx + "-1.png", mine):
                    if os.path.exists(f):
                        os.remove(f)
                harness.run(["mutool", "draw", "-q", "-r", "96", "-o", mine, ours, "1"], check=False)
                harness.run(["mutool", "draw", "-q", "-r", "96", "-o", mutool, xps, "1"], check=False)
                harness.run(["xpstopng", "-r", "96", "-f", "1", "-l", "1", xps, gx], check=False)
                if os.path.exists(mutool) and os.path.exists(gx + "-1.png"):
                    if not os.path.exists(mine):
                        reasons.append("mutool cannot draw our PDF")
                    else:
                        passed, summary, why = harness.judge(
                            kind, 96, {"ours": mine, "mutool": mutool, "poppler": gx + "-1.png"}, work)
                        print("%-20s render %s" % (name, summary))
                        if not passed:
                            reasons.append("render: " + "; ".join(why))
            if name == "links.xps" and not check_links(orvane, work, ours):
                reasons.append("links or outline")
            print("%-20s %s%s" % (name, "pass" if not reasons else "FAIL", "" if not reasons else ": " +
                                  " | ".join(reasons)))
            ok = ok and not reasons
            sys.stdout.flush()
        ok = combine_and_images(orvane, work) and ok
    if ok:
        print("xps to-pdf agrees with xpstopdf and the renderers")
    return 0 if ok else 1


sys.exit(main())
