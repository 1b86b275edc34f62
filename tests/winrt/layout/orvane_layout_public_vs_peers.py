#!/usr/bin/env python3
"""`orvane layout-doc make --public` against the engine route and independent peers, over a
10-page A4 source whose pages carry their numbers in large type:

- every layout prints the same JSON lines (numbers within the 1e-5 the stored settings keep) and
  ends with the same exit code through the public classes as through the engine classes, hostile
  settings included;
- a booklet of the 10 pages on landscape A4 sheets gives 3 sheets (6 sides) whose halves show
  the pages in booklet order, read back by pdftotext from the sheets `orvane to-pdf` writes;
- a poster of page 1 on 2 x 2 A4 tiles with 10 mm of overlap: the tiles, drawn by pdftoppm and
  recomposed by ImageMagick at their steps, within PSNR 30 dB of the page drawn at poster scale;
- a 3 x 2 table of pages shows pages 1-6 row by row on its first sheet.

orvane_layout_public_vs_peers.py ORVANE
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from bounded_run import run_bounded  # noqa: E402

# Time bounds leave room for the sanitizers (x 3).
SECONDS = 10 * 3
A4 = (595.3, 841.9)
GLUE = 28.3465  # 10 mm
POSTER = (1150, 1626)


def fixture(path, pages=10):
    """A4 pages with "P<n>" in 200-point Helvetica and a blue square in a corner."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", ""]
    kids = []
    font = 3 + 2 * pages
    for i in range(pages):
        kids.append("%d 0 R" % (3 + 2 * i))
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.1f %.1f] /Resources << /Font << /F1 %d 0 R >> >>"
                       " /Contents %d 0 R >>" % (A4[0], A4[1], font, 4 + 2 * i))
        content = "BT /F1 200 Tf 120 400 Td (P%d) Tj ET 0 0 1 rg 50 50 120 120 re f" % (i + 1)
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode()
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    out += b"".join(("%010d 00000 n \n" % o).encode() for o in offsets)
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)).encode()
    with open(path, "wb") as f:
        f.write(out)


failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def same_lines(a, b):
    """The JSON lines alike, numbers within the 1e-5 the stored form keeps of them."""
    def same(x, y):
        if isinstance(x, (int, float)) and isinstance(y, (int, float)):
            return abs(x - y) <= 1e-5
        if isinstance(x, list) and isinstance(y, list):
            return len(x) == len(y) and all(same(p, q) for p, q in zip(x, y))
        if isinstance(x, dict) and isinstance(y, dict):
            return x.keys() == y.keys() and all(same(x[k], y[k]) for k in x)
        return x == y
    la, lb = a.splitlines(), b.splitlines()
    return len(la) == len(lb) and all(same(json.loads(p), json.loads(q)) for p, q in zip(la, lb))


def make(orvane, source, out, args, public):
    run = run_bounded([orvane, "layout-doc", "make", source, *args, *(["--public"] if public else []), "-o", out],
                      SECONDS, text=True)
    expect(run.within(SECONDS), "layout-doc make %s: %s" % (" ".join(args), run.describe()))
    return run


def sheets_pdf(orvane, lpk, pdf):
    run = run_bounded([orvane, "to-pdf", lpk, "-o", pdf], SECONDS, text=True)
    expect(run.returncode == 0, "to-pdf %s: exit %s %s" % (lpk, run.returncode, run.stderr.strip()))
    return run.returncode == 0


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    match = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(match.group(1)) if match else 0


def labels(pdf, page):
    text = subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                          capture_output=True, text=True).stdout
    return re.findall(r"P\d+", text)


def psnr(a, b):
    done = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    value = done.stderr.split()[0] if done.stderr.split() else "0"
    return float("inf") if value == "inf" else float(value)


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.pdf")
        fixture(source)
        engine_lpk, public_lpk = os.path.join(work, "engine.lpk"), os.path.join(work, "public.lpk")

        booklet = ["--provider", "booklet", "--set", "ShSz=841.9,595.3", "--set", "Order=2"]
        poster = ["--provider", "poster", "--page-set", "9,1", "--set", "SSz=595.3,841.9", "--set", "SMg=0,0,0,0",
                  "--set", "GZW=%g" % GLUE, "--set", "CLW=0", "--set", "Sz=%d,%d" % POSTER]
        table = ["--provider", "table", "--set", "ShSz=841.9,595.3", "--set", "Cols=3", "--set", "Rows=2",
                 "--set", "Order=1"]
        layouts = [booklet, poster, table,
                   ["--provider", "transform", "--set", "ShSz=841.9,595.3", "--set", "Rt=4"],
                   ["--provider", "basic", "--page-set", "7,2-4", "--reverse"],
                   ["--provider", "office", "--set", "DFp=1", "--set", "CvSz=500,500"],
                   ["--provider", "basic", "--ref", source, "--then", "table"],
                   # Hostile and wrong settings end alike on both routes.
                   ["--provider", "poster", "--set", "SSz=101,101", "--set", "Sz=1e5,1.4e5"],
                   ["--provider", "poster", "--set", "Sz=nan,900"],
                   ["--provider", "poster", "--set", "Bogus=1"],
                   ["--provider", "booklet", "--set", "ShSz=1e30,500"],
                   ["--provider", "table", "--set", "Cols=1000"]]
        for args in layouts:
            for stale in (engine_lpk, public_lpk):
                if os.path.exists(stale):
                    os.remove(stale)
            engine = make(orvane, source, engine_lpk, args, False)
            public = make(orvane, source, public_lpk, args, True)
            expect(engine.returncode == public.returncode,
                   "%s: exit %d through the engine, %d through the public classes"
                   % (" ".join(args), engine.returncode, public.returncode))
            expect(same_lines(engine.stdout, public.stdout), "%s: the JSON lines differ" % " ".join(args))
            if engine.returncode == 0:
                expect(len(engine.stdout.splitlines()) > 0 and all(json.loads(l) for l in engine.stdout.splitlines()),
                       "%s: no JSON lines" % " ".join(args))

        # Booklet: 6 sides, the halves in booklet order.
        expected = [["P1"], ["P2"], ["P10", "P3"], ["P4", "P9"], ["P8", "P5"], ["P6", "P7"]]
        make(orvane, source, public_lpk, booklet, True)
        pdf = os.path.join(work, "booklet.pdf")
        if sheets_pdf(orvane, public_lpk, pdf):
            expect(page_count(pdf) == 6, "booklet: %d sides, 6 expected (3 sheets)" % page_count(pdf))
            got = [labels(pdf, i + 1) for i in range(page_count(pdf))]
            expect(got == expected, "booklet sides %s, expected %s" % (got, expected))

        # Poster: four tiles recomposed at their steps against the page at poster scale.
        make(orvane, source, public_lpk, poster, True)
        pdf = os.path.join(work, "poster.pdf")
        if sheets_pdf(orvane, public_lpk, pdf):
            expect(page_count(pdf) == 4, "poster: %d tiles, 4 expected" % page_count(pdf))
            dpi = 36
            prefix = os.path.join(work, "tile")
            subprocess.run(["pdftoppm", "-r", str(dpi), "-png", pdf, prefix], check=True)
            tiles = sorted(f for f in os.listdir(work) if f.startswith("tile"))
            step = ((A4[0] - GLUE) * dpi / 72, (A4[1] - GLUE) * dpi / 72)
            scale = min(POSTER[0] / A4[0], POSTER[1] / A4[1])
            extent = (round(A4[0] * scale * dpi / 72), round(A4[1] * scale * dpi / 72))
            layers = []
            # Each tile's own part: its step, the last column and row to the end of the tile
            # (the glue strips beyond the step are printed again by the neighbour).
            for index, tile in enumerate(tiles):
                column, row = index % 2, index // 2
                x, y = round(column * step[0]), round(row * step[1])
                width = round(step[0]) if column == 0 else extent[0] - x
                height = round(step[1]) if row == 0 else extent[1] - y
                part = os.path.join(work, "part%d.png" % index)
                subprocess.run(["convert", os.path.join(work, tile), "-crop", "%dx%d+0+0" % (width, height),
                                "+repage", part], check=True)
                layers += [part, "-geometry", "+%d+%d" % (x, y), "-composite"]
            whole = os.path.join(work, "poster.png")
            subprocess.run(["convert", "-size", "%dx%d" % extent, "xc:white", *layers, whole], check=True)
            reference = os.path.join(work, "reference")
            subprocess.run(["pdftoppm", "-r", "%.4f" % (dpi * scale), "-f", "1", "-l", "1", "-png", "-singlefile",
                            source, reference], check=True)
            resized = os.path.join(work, "reference-sized.png")
            subprocess.run(["convert", reference + ".png", "-resize", "%dx%d!" % extent, resized], check=True)
            value = psnr(whole, resized)
            print("poster: PSNR %.2f dB of the recomposed tiles against the page" % value)
            expect(value >= 30, "poster: PSNR %.2f dB below 30" % value)

        # Table: pages 1-6 row by row on the first sheet.
        make(orvane, source, public_lpk, table, True)
        pdf = os.path.join(work, "table.pdf")
        if sheets_pdf(orvane, public_lpk, pdf):
            expect(page_count(pdf) == 2, "table: %d sheets, 2 expected" % page_count(pdf))
            got = labels(pdf, 1)
            expect(got == ["P%d" % i for i in range(1, 7)], "table: first sheet shows %s" % got)

    if failures:
        print("%d failures" % len(failures))
        return 1
    print("public layouts agree with the engine route, pdftotext and ImageMagick")
    return 0


if __name__ == "__main__":
    sys.exit(main())
