#!/usr/bin/env python3
"""`orvane parts`, `part-pdf`, `portfolio` and `navigator` against qpdf, poppler, mutool,
zipinfo, unzip and xmllint on the files of the fixture scripts."""
import json
import os
import subprocess
import sys
import tempfile

orvane = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(os.path.dirname(here)))
failures = []


def run(args, check=True, **kw):
    result = subprocess.run(args, capture_output=True, **kw)
    if check and result.returncode != 0:
        failures.append(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result


def expect(condition, message):
    if not condition:
        failures.append(message)


with tempfile.TemporaryDirectory() as tmp:
    run(["python3", os.path.join(here, "make_part_fixtures.py"), tmp])
    run(["python3", os.path.join(here, "make_portfolio_fixtures.py"), tmp])
    zips = os.path.join(tmp, "zips")
    run(["python3", os.path.join(root, "tests", "documents", "packages", "make_zip_fixtures.py"), zips])
    parts40 = os.path.join(tmp, "parts40.pdf")

    # parts: one line per part, depth first, pages from 1.
    lines = [json.loads(line) for line in run([orvane, "parts", parts40]).stdout.decode().splitlines()]
    expect(len(lines) == 10, f"parts: {len(lines)} lines")
    expect([(p["depth"], p["first"], p["last"]) for p in lines] ==
           [(0, 1, 40), (1, 1, 10), (2, 1, 2), (2, 3, 5), (2, 6, 10), (1, 11, 20), (2, 11, 20), (1, 21, 40),
            (2, 21, 30), (2, 31, 40)], f"parts: {lines}")
    expect(lines[3]["node"] == "Section" and lines[3]["dpm"] == {"Title": "Leaf 0.1"}, f"parts: {lines[3]}")

    # part-pdf draws as qpdf's selection of the same pages.
    mine = os.path.join(tmp, "part.pdf")
    theirs = os.path.join(tmp, "qpdf.pdf")
    run([orvane, "part-pdf", parts40, "0/1", "-o", mine])
    run(["qpdf", "--empty", "--pages", parts40, "3-5", "--", theirs])
    run(["pdftoppm", "-r", "72", mine, os.path.join(tmp, "m")])
    run(["pdftoppm", "-r", "72", theirs, os.path.join(tmp, "t")])
    for n in (1, 2, 3):
        a = open(os.path.join(tmp, f"m-{n}.ppm"), "rb").read()
        b = open(os.path.join(tmp, f"t-{n}.ppm"), "rb").read()
        expect(a == b, f"part-pdf page {n} differs from qpdf's")
    expect(run(["pdftotext", mine, "-"]).stdout == run(["pdftotext", "-f", "3", "-l", "5", parts40, "-"]).stdout,
           "part-pdf text differs")
    # A whole chapter of two leaves, in document order.
    run([orvane, "part-pdf", parts40, "2", "-o", mine])
    text = run(["pdftotext", mine, "-"]).stdout.decode()
    expect(text.index("Page 21") < text.index("Page 31") and "Page 40" in text and "Page 20" not in text,
           "part-pdf of a chapter")

    # portfolio: list, edit, save; the peers see the result.
    portfolio = os.path.join(tmp, "portfolio.pdf")
    listed = [json.loads(line) for line in run([orvane, "portfolio", portfolio]).stdout.decode().splitlines()]
    folders = [entry for entry in listed if "folder" in entry]
    files = [entry for entry in listed if "file" in entry]
    expect(len(files) == 20, f"portfolio: {len(files)} files")
    ids = [f["id"] for f in folders]
    expect(len(set(ids)) == len(ids) and ids[0] == 0, f"portfolio ids: {ids}")
    expect(any(f["folder"] == "/A/A1/A1x" for f in folders), "portfolio: the third level")
    edited = os.path.join(tmp, "edited.pdf")
    out = run([orvane, "portfolio", portfolio, "--mkdir", "X/Y/Z", "--move", "<0>file-00.txt", "X/Y/Z", "-o",
               edited]).stdout.decode()
    z = [json.loads(line) for line in out.splitlines() if '"folder": "/X/Y/Z"' in line]
    expect(len(z) == 1, "portfolio: the new folder")
    detach = run(["pdfdetach", "-list", edited]).stdout.decode()
    expect(detach.startswith("20 embedded files"), f"pdfdetach: {detach}")
    keys = run(["qpdf", "--list-attachments", edited]).stdout.decode()
    if z:
        expect(f"<{z[0]['id']}>file-00.txt" in keys, f"qpdf keys: {keys}")
    expect(keys.count(" -> ") == 20, "qpdf: 20 attachments")
    collection = run(["mutool", "show", edited, "Root/Collection"]).stdout.decode()
    expect("/View /T" in collection, f"mutool: {collection}")
    # A move into a folder that is not there fails and writes nothing.
    bad = run([orvane, "portfolio", portfolio, "--move", "<0>file-00.txt", "nowhere", "-o",
               os.path.join(tmp, "bad.pdf")], check=False)
    expect(bad.returncode == 1 and not os.path.exists(os.path.join(tmp, "bad.pdf")), "portfolio: a missing folder")

    # A plain file made a portfolio in the run that moves a file: the other keys stay as qpdf
    # wrote them, the listing shows the keys, and an unknown key is named.
    for name, data in (("one.bin", b"\x00\x01"), ("Grüße.txt", "Grüße".encode())):
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(data)
    plain = os.path.join(tmp, "plain.pdf")
    run(["qpdf", "--empty", "--pages", parts40, "1", "--", "--add-attachment", os.path.join(tmp, "one.bin"),
         "--key=one.bin", "--", "--add-attachment", os.path.join(tmp, "Grüße.txt"), "--key=Grüße.txt", "--",
         plain])
    moved = os.path.join(tmp, "moved.pdf")
    out = run([orvane, "portfolio", plain, "--mkdir", "Docs", "--move", "one.bin", "Docs", "-o", moved])
    listed = [json.loads(line) for line in out.stdout.decode().splitlines()]
    docs = [entry for entry in listed if entry.get("folder") == "/Docs" and "id" in entry]
    keys = sorted(entry["key"] for entry in listed if "file" in entry)
    expect(len(docs) == 1 and keys == sorted([f"<{docs[0]['id']}>one.bin", "Grüße.txt"]),
           f"portfolio of a plain file: {listed}")
    qpdf_keys = run(["qpdf", "--list-attachments", moved]).stdout.decode()
    expect("Grüße.txt ->" in qpdf_keys and "<0>" not in qpdf_keys, f"qpdf keys: {qpdf_keys}")
    unknown = run([orvane, "portfolio", plain, "--mkdir", "Docs", "--move", "none.bin", "Docs", "-o",
                   os.path.join(tmp, "unknown.pdf")], check=False)
    expect(unknown.returncode == 1 and b"none.bin" in unknown.stderr, f"unknown key: {unknown.stderr}")

    # navigator: JSON, copied into a portfolio, the package written back.
    package = os.path.join(zips, "grid.navigator")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    original = json.loads(run([orvane, "navigator", package]).stdout)
    withnav = os.path.join(tmp, "withnav.pdf")
    back = os.path.join(tmp, "back.navigator")
    run([orvane, "navigator", package, "--into", portfolio, "-o", withnav, "--save-package", back])
    navigator = run(["mutool", "show", withnav, "Root/Collection/Navigator"]).stdout.decode()
    expect("/SWF (grid.swf)" in navigator and "/LoadType /Module" in navigator, f"mutool: {navigator}")
    info = run(["zipinfo", back]).stdout.decode().splitlines()
    first = info[2].split()
    expect(first[3] == "35" and first[5] == "stor" and first[-1] == "mimetype", f"zipinfo: {info[2]}")
    tested = run(["unzip", "-t", back])
    expect(b"backslash" not in tested.stdout, "unzip: a backslash")
    for entry in ("navigator.xml", "locales.xml", "strings/en_US/strings.asfx", "strings/de_DE/strings.asfx"):
        xml = run(["unzip", "-p", back, entry]).stdout
        expect(run(["xmllint", "--noout", "-"], input=xml).returncode == 0, f"xmllint: {entry}")
    for entry in ("grid.swf", "images/icon.png"):
        expect(run(["unzip", "-p", back, entry]).stdout == open(os.path.join(zips, "nav", entry), "rb").read(),
               f"unzip -p {entry}")
    expect(json.loads(run([orvane, "navigator", back]).stdout) == original, "navigator: the package written back")
    expect(run([orvane, "navigator"], check=False).returncode == 2, "navigator: usage")
    expect(run([orvane, "navigator", os.path.join(tmp, "missing")], check=False).returncode == 1,
           "navigator: a missing file")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("parts, portfolios and navigators agree with the peers")
