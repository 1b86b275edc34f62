#!/usr/bin/env python3
"""`orvane print` read back by poppler, qpdf and ImageMagick.

  orvane_print_vs_poppler.py ORVANE

Sheets: the selections and range texts of 5 and 10 pages; pdfinfo counts the sheets and
pdftotext reads each sheet's page number. Placement: page sizes equal the paper, and each
sheet's ink box (pdftoppm, convert -trim) is where the placement puts the page. Modes: mode 1
against the source rendered alike (PSNR), mode 2 one image a page equal to `orvane render`,
mode 3 embedded subsets and the source's words; qpdf --check passes on every file. Other kinds:
a 3-frame TIFF and a composite print one sheet a page. Preview: grey paper, the white printable
area and the page, against the same composed by ImageMagick from pdftoppm. Meshes: the four
kinds of mesh shading stay shadings in mode 1 at 300 dpi, and broken ones print cleanly. Groups:
blend-mode, opacity and soft-masked groups stay groups in mode 1 at 300 dpi, and deeply nested
ones print cleanly.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MM = 72 / 25.4  # points a millimetre
failures = []


def run(args, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=300)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr[-400:]))
    return result


def expect(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def sheet_texts(pdf):
    pages = int(re.search(r"Pages:\s+(\d+)", run(["pdfinfo", pdf]).stdout).group(1))
    return [run(["pdftotext", "-f", str(i), "-l", str(i), pdf, "-"]).stdout.split() for i in range(1, pages + 1)]


def page_sizes(pdf):
    info = run(["pdfinfo", "-f", "1", "-l", "1000", pdf]).stdout
    return [(float(w), float(h)) for w, h in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info)]


def psnr(a, b):
    result = run(["compare", "-metric", "PSNR", a, b, "null:"], check=False)
    text = result.stderr.strip().split()[0]
    return 99.0 if text in ("inf", "0") else float(text)


def trim_box(png):
    # The ink's box: width x height + left + top.
    out = run(["convert", png, "-fuzz", "10%", "-trim", "-format", "%w %h %X %Y", "info:"]).stdout.split()
    return [int(v) for v in out]


def check_sheets(orvane, tmp, fixtures):
    cases = [
        ("pages5.pdf", ["--select", "odd"], [["1"], ["3"], ["5"]]),
        ("pages5.pdf", ["--select", "even"], [["2"], ["4"]]),
        ("pages5.pdf", ["--select", "fronts"], [["1"], ["3"], ["5"]]),
        ("pages5.pdf", ["--select", "backs"], [[], ["4"], ["2"]]),  # the first back is blank
        ("pages5.pdf", ["--select", "odd", "--reverse"], [["5"], ["3"], ["1"]]),
        ("pages.pdf", ["--pages", "1-3,5"], [["1"], ["2"], ["3"], ["5"]]),
        ("pages.pdf", ["--pages", "7-5"], [["7"], ["6"], ["5"]]),
        ("pages.pdf", ["--pages", "-"], [[str(i)] for i in range(1, 11)]),
        ("pages.pdf", ["--pages", "5-"], [[str(i)] for i in range(5, 11)]),
        ("pages.pdf", ["--select", "backs"], [["10"], ["8"], ["6"], ["4"], ["2"]]),
    ]
    for name, options, expected in cases:
        out = os.path.join(tmp, "sheets.pdf")
        result = run([orvane, "print", os.path.join(fixtures, name), "-o", out, "--mode", "3"] + options)
        lines = result.stdout.strip().splitlines()
        expect(lines[-1].startswith('{"sheets": %d,' % len(expected)), "%s %s: %s" % (name, options, lines[-1]))
        expect(sheet_texts(out) == expected, "%s %s: sheets read %s" % (name, options, sheet_texts(out)))
    for text in ["12", "0-0", "1,,3", "1-2-3", "a", "1 2", "3,"]:
        result = run([orvane, "print", os.path.join(fixtures, "pages.pdf"), "-o", os.path.join(tmp, "bad.pdf"),
                      "--pages", text], check=False)
        expect(result.returncode == 1, "range %r exits %d" % (text, result.returncode))
    result = run([orvane, "print", os.path.join(fixtures, "pages.pdf"), "-o", os.path.join(tmp, "bad.pdf"),
                  "--select", "sides"], check=False)
    expect(result.returncode == 1, "a bad selection exits %d" % result.returncode)


def check_placement(orvane, tmp, fixtures):
    # Page 1 is A4 portrait (595 x 842), page 2 A4 landscape, on A4 paper with a 20 mm margin.
    a4 = (210 * MM, 297 * MM)
    margin = 20 * MM
    for scaling in ["none", "fit-printable", "shrink-printable", "fit-paper", "shrink-paper"]:
        for rotate in [True, False]:
            for centre in [True, False]:
                options = ["--scaling", scaling, "--margin", "20", "--pages", "1-2"]
                options += [] if rotate else ["--no-auto-rotate"]
                options += [] if centre else ["--no-center"]
                out = os.path.join(tmp, "place.pdf")
                run([orvane, "print", os.path.join(fixtures, "pages.pdf"), "-o", out] + options)
                run(["qpdf", "--check", out])
                for w, h in page_sizes(out):
                    expect(abs(w - a4[0]) <= 0.01 and abs(h - a4[1]) <= 0.01, "%s: sheet %gx%g" % (options, w, h))
                run(["pdftoppm", "-r", "72", "-png", out, os.path.join(tmp, "place")])
                for sheet, (pw, ph) in enumerate([(595, 842), (842, 595)]):
                    turned = rotate and (pw > ph)
                    if turned:
                        pw, ph = ph, pw
                    printable = scaling in ("fit-printable", "shrink-printable")
                    aw, ah = (a4[0] - 2 * margin, a4[1] - 2 * margin) if printable else a4
                    fits = pw <= aw and ph <= ah
                    scale = 1.0
                    if scaling in ("fit-printable", "fit-paper") or (scaling.startswith("shrink") and not fits):
                        scale = min(aw / pw, ah / ph)
                    x, y = (margin, margin) if printable else (0, 0)
                    if centre:
                        x += (aw - pw * scale) / 2
                        y += (ah - ph * scale) / 2
                    # The blue square at (10..50, 10..50) of the page, in sheet pixels at 72 dpi.
                    png = os.path.join(tmp, "place-%d.png" % (sheet + 1))
                    if not os.path.exists(png):
                        png = os.path.join(tmp, "place-%02d.png" % (sheet + 1))
                    if turned:
                        # Turned a quarter clockwise: the page's bottom left goes to the top left.
                        left, top = x + 10 * scale, y + 10 * scale
                    else:
                        left, top = x + 10 * scale, y + (ph - 50) * scale
                    blue = os.path.join(tmp, "blue.png")
                    run(["convert", png, "-fill", "white", "+opaque", "rgb(0,0,255)", blue])
                    if left < 0 or top < 0 or left + 40 * scale > a4[0] or top + 40 * scale > a4[1]:
                        continue  # off the sheet
                    w, h, bx, by = trim_box(blue)
                    expect(abs(bx - left) <= 1.5 and abs(by - top) <= 1.5 and abs(w - 40 * scale) <= 2,
                           "%s sheet %d: square at %d,%d (%d wide), placed at %.1f,%.1f (%.1f)"
                           % (options, sheet + 1, bx, by, w, left, top, 40 * scale))
    # Per-page paper: A4 and Letter pages get their sizes.
    out = os.path.join(tmp, "paper.pdf")
    run([orvane, "print", os.path.join(fixtures, "pages.pdf"), "-o", out, "--per-page-paper", "--pages", "1,3"])
    sizes = page_sizes(out)
    expect(len(sizes) == 2 and abs(sizes[0][0] - 210 * MM) < 0.01 and abs(sizes[1][0] - 216 * MM) < 0.01
           and abs(sizes[1][1] - 279 * MM) < 0.01, "per-page paper: %s" % sizes)


def check_modes(orvane, tmp, fixtures):
    for name in ["truetype.pdf", "mixed.pdf", "type1.pdf"]:
        source = os.path.join(fixtures, name)
        # The paper is the page (595 x 842 points), which is printed at its size.
        paper = ["--paper", "%.5fx%.5f" % (595 / MM, 842 / MM), "--scaling", "none"]
        outs = {}
        for mode in ["1", "2", "3"]:
            out = os.path.join(tmp, "mode%s.pdf" % mode)
            run([orvane, "print", source, "-o", out, "--mode", mode, "--dpi", "150"] + paper)
            run(["qpdf", "--check", out])
            outs[mode] = out
        run(["pdftoppm", "-r", "150", "-singlefile", "-png", source, os.path.join(tmp, "src")])
        run(["pdftoppm", "-r", "150", "-singlefile", "-png", outs["1"], os.path.join(tmp, "m1")])
        value = psnr(os.path.join(tmp, "src.png"), os.path.join(tmp, "m1.png"))
        expect(value >= 30, "%s mode 1: PSNR %.1f dB" % (name, value))
        images = [line.split() for line in run(["pdfimages", "-list", outs["2"]]).stdout.splitlines()[2:]]
        expect(len(images) == 1, "%s mode 2: %d images" % (name, len(images)))
        run(["pdfimages", "-png", outs["2"], os.path.join(tmp, "m2")])
        # Mode 2 draws text as the installed and the font's own faces (font mode 1).
        run([orvane, "render", source, "-r", "150", "--print", "--font-mode", "1", "-o", os.path.join(tmp, "own.png")])
        diff = run(["compare", "-metric", "AE", "-fuzz", "5%", os.path.join(tmp, "m2-000.png"),
                    os.path.join(tmp, "own.png"), "null:"], check=False).stderr.split()[0]
        w, h = int(images[0][3]), int(images[0][4]) if images else (1, 1)
        # An image is resampled with the filter of printing (bilinear), the render's is bicubic:
        # its pixels may differ a little.
        allowed = 0.0025 if name == "mixed.pdf" else 0.001
        expect(float(diff) <= allowed * w * h, "%s mode 2: %s pixels differ from orvane render" % (name, diff))
        if name == "truetype.pdf":
            fonts = run(["pdffonts", outs["3"]]).stdout.splitlines()[2:]
            expect(fonts and all(re.match(r"[A-Z]{6}\+", f) and " yes yes " in f for f in fonts),
                   "mode 3 fonts: %s" % fonts)
            words = run(["pdftotext", outs["3"], "-"]).stdout.split()
            expect(words == run(["pdftotext", source, "-"]).stdout.split(), "mode 3 words: %s" % words)


def check_other_kinds(orvane, tmp, fixtures):
    tiff = os.path.join(tmp, "frames.tiff")
    run(["convert", "-size", "120x80", "xc:red", "-size", "60x90", "xc:green", "-size", "200x50", "xc:blue",
         "-density", "72", tiff])
    out = os.path.join(tmp, "tiff.pdf")
    run([orvane, "print", tiff, "-o", out])
    expect(len(page_sizes(out)) == 3, "TIFF: %d sheets" % len(page_sizes(out)))
    sizes = [tuple(line.split()[3:5]) for line in run(["pdfimages", "-list", out]).stdout.splitlines()[2:]
             if line.split()[2] == "image"]
    expect(sorted(sizes) == sorted([("120", "80"), ("60", "90"), ("200", "50")]), "TIFF frames: %s" % sizes)
    spec = os.path.join(tmp, "composite.json")
    run([orvane, "compose", "-o", spec, os.path.join(fixtures, "pages5.pdf") + ":2-3", tiff])
    out = os.path.join(tmp, "composite.pdf")
    run([orvane, "print", spec, "-o", out])
    expect(len(page_sizes(out)) == 5, "composite: %d sheets" % len(page_sizes(out)))


def check_preview(orvane, tmp, fixtures):
    # Sheet 1 of pages.pdf (an A4 page) on A4 with a 20 mm margin at 400 pixels high, against
    # ImageMagick's composition: grey 192 paper, the page shrunk into the printable area and
    # centred, on white.
    png = os.path.join(tmp, "preview.png")
    result = run([orvane, "print", os.path.join(fixtures, "pages.pdf"), "--preview", "1", "--max", "400x400",
                  "--margin", "20", "-o", png])
    width, height = (int(v) for v in re.findall(r"\d+", result.stdout)[:2])
    s = min(400 / (210 * MM), 400 / (297 * MM))
    m = 20 * MM
    scale = min((210 * MM - 2 * m) / 595, (297 * MM - 2 * m) / 842)
    x = m + (210 * MM - 2 * m - 595 * scale) / 2
    y = m + (297 * MM - 2 * m - 842 * scale) / 2
    run(["pdftoppm", "-r", "%.4f" % (72 * s * scale), "-f", "1", "-l", "1", "-singlefile", "-png",
         os.path.join(fixtures, "pages.pdf"), os.path.join(tmp, "page")])
    composed = os.path.join(tmp, "composed.png")
    run(["convert", "-size", "%dx%d" % (width, height), "xc:rgb(192,192,192)", os.path.join(tmp, "page.png"),
         "-geometry", "+%d+%d" % (round(x * s), round(y * s)), "-composite", composed])
    value = psnr(png, composed)
    expect(value >= 30, "preview: PSNR %.1f dB" % value)
    # The blank back sheet (5 pages, backs) holds no page: nothing darker than the grey paper.
    run([orvane, "print", os.path.join(fixtures, "pages5.pdf"), "--preview", "1", "--max", "400x400",
         "--select", "backs", "-o", png])
    darkest = float(run(["convert", png, "-format", "%[fx:minima]", "info:"]).stdout)
    expect(darkest >= 0.7, "blank back sheet: darkest %.2f" % darkest)


def print_vectors(orvane, tmp, source, side):
    """Prints `source` (a page of side x side points) in mode 1 at 300 dpi on paper of its size:
    the output, its images (pdfimages -list rows) and its objects (qpdf --qdf), after qpdf --check
    passed and with the PSNR of the output against the source at 72 dpi."""
    name = os.path.splitext(os.path.basename(source))[0]
    out = os.path.join(tmp, name + "-mode1.pdf")
    run([orvane, "print", source, "-o", out, "--mode", "1", "--dpi", "300",
         "--paper", "%.5fx%.5f" % (side / MM, side / MM), "--scaling", "none"])
    run(["qpdf", "--check", out])
    images = [line.split() for line in run(["pdfimages", "-list", out]).stdout.splitlines()[2:]]
    qdf = os.path.join(tmp, name + "-qdf.pdf")
    run(["qpdf", "--qdf", "--object-streams=disable", out, qdf])
    with open(qdf, "rb") as f:
        objects = f.read()
    run(["pdftoppm", "-r", "72", "-singlefile", "-png", source, os.path.join(tmp, name + "-src")])
    run(["pdftoppm", "-r", "72", "-singlefile", "-png", out, os.path.join(tmp, name + "-out")])
    value = psnr(os.path.join(tmp, name + "-src.png"), os.path.join(tmp, name + "-out.png"))
    return images, objects, value


def expect_clean_print(orvane, tmp, source, sheets, what):
    # Printed in mode 1 at 300 dpi, every sheet, into a sound file of bounded size.
    out = os.path.join(tmp, "hostile.pdf")
    run([orvane, "print", source, "-o", out, "--mode", "1", "--dpi", "300"])
    run(["qpdf", "--check", out])
    size = os.path.getsize(out)
    expect(len(page_sizes(out)) == sheets and size < 16 << 20, "%s: %d sheets, %d bytes"
           % (what, len(page_sizes(out)), size))


def check_meshes(orvane, tmp, fixtures):
    # Mesh shadings printed in mode 1 at 300 dpi reach the file as shadings of patches, no image
    # standing in for them, and look as the source does.
    images, objects, value = print_vectors(orvane, tmp, os.path.join(fixtures, "meshes.pdf"), 400)
    expect(not images, "meshes mode 1: %d images" % len(images))
    types = [int(t) for t in re.findall(rb"/ShadingType (\d)", objects)]
    expect(len([t for t in types if t >= 4]) >= 4, "meshes mode 1: shading types %s" % types)
    expect(value >= 30, "meshes mode 1: PSNR %.1f dB" % value)
    # Broken meshes (a million patches, coordinates past the float range, 0 and 33 bits a
    # coordinate) cost their shading only.
    expect_clean_print(orvane, tmp, os.path.join(fixtures, "meshes_hostile.pdf"), 4, "hostile meshes")


def check_groups(orvane, tmp, fixtures):
    # Groups under Multiply, under Screen at opacity 0.5 and under a luminosity soft mask, and two
    # overlapping squares under Multiply alone, printed in mode 1 at 300 dpi: they reach the file
    # as groups composed under their modes, no image stands for them but the soft mask's own (the
    # mask group's box, 102 points: 425 pixels), and they look as the source does (the second
    # square too, which Cairo would compose normally if the mode were not written again).
    images, objects, value = print_vectors(orvane, tmp, os.path.join(fixtures, "groups.pdf"), 396)
    expect(all(int(i[3]) <= 430 and int(i[4]) <= 430 for i in images) and len(images) <= 2,
           "groups mode 1: images %s" % [" ".join(i[2:5]) for i in images])
    modes = set(re.findall(rb"/BM /(\w+)", objects))
    expect({b"Multiply", b"Screen"} <= modes and b"/SMask" in objects, "groups mode 1: modes %s, soft mask %s"
           % (sorted(modes), b"/SMask" in objects))
    expect(value >= 30, "groups mode 1: PSNR %.1f dB" % value)
    # A thousand groups nested one in the next print as far as the nesting limit.
    expect_clean_print(orvane, tmp, os.path.join(fixtures, "groups_deep.pdf"), 1, "deep groups")


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="orvane-print-") as tmp:
        fixtures = os.path.join(tmp, "fixtures")
        run([sys.executable, os.path.join(HERE, "make_print_fixtures.py"), fixtures])
        for check in (check_sheets, check_placement, check_modes, check_other_kinds, check_preview, check_meshes,
                      check_groups):
            check(orvane, tmp, fixtures)
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("printing agrees with poppler")


if __name__ == "__main__":
    main()
