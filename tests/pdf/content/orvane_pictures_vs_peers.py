#!/usr/bin/env python3
"""`orvane pictures`, `orvane bbox` and `orvane image-replace` against the peers, over files made
here (tests/data/make_picture_fixtures.py, tests/data/make_rewrite_fixtures.py, a ps2pdf page and
an img2pdf scan):

- the quads of the pictures equal mutool trace's fill_image transforms in page space (0.01);
- the images of a page hold every image pdfimages -list shows for it, and the extras are
  images nothing draws;
- the content box holds gs -sDEVICE=bbox's HiResBoundingBox (0.5 pt) on every page, and equals
  it within half the line width on the rectilinear pages;
- image-replace gives the enc, bpc and colour pdfimages lists (or refuses), a cjpeg or
  opj_compress file is the raw stream byte for byte, and CCITT data draws alike in mutool and
  decodes alike in poppler.

usage: orvane_pictures_vs_peers.py ORVANE WORKDIR
"""

import json
import os
import re
import subprocess
import sys

ORVANE = sys.argv[1]
WORK = sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def orvane_lines(*args):
    out = run([ORVANE, *args])
    check(out.returncode == 0, "orvane %s: exit %d %s" % (" ".join(args), out.returncode, out.stderr[-300:]))
    return [json.loads(line) for line in out.stdout.decode().splitlines() if line.startswith("{")]


def make_fixtures():
    os.makedirs(WORK, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(DATA, "make_picture_fixtures.py"), WORK], check=True)
    subprocess.run([sys.executable, os.path.join(DATA, "make_rewrite_fixtures.py"), WORK], check=True,
                   capture_output=True)
    ps = os.path.join(WORK, "page.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n<< /PageSize [300 300] >> setpagedevice\n"
                "/Helvetica findfont 18 scalefont setfont 30 240 moveto (Boxes and words) show\n"
                "/Times-Roman findfont 12 scalefont setfont 30 220 moveto (a second line, gjpqy) show\n"
                "3 setlinewidth 40 40 moveto 200 40 lineto 200 150 lineto stroke\n"
                "newpath 120 120 40 0 360 arc fill showpage\n")
    subprocess.run(["ps2pdf", ps, os.path.join(WORK, "ps.pdf")], check=True)
    ppm = os.path.join(WORK, "scan.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n120 90\n255\n" + bytes((x * 2 + y) & 0xFF for y in range(90) for x in range(120)
                                            for _ in range(3)))
    jpg = os.path.join(WORK, "scan.jpg")
    subprocess.run(["cjpeg", "-outfile", jpg, ppm], check=True)
    subprocess.run(["img2pdf", "--output", os.path.join(WORK, "scan.pdf"), jpg], check=True, capture_output=True)


def media_origins(path):
    """The lower-left corner of each page's media box: mutool and gs count from there."""
    out = run(["pdfinfo", "-box", "-f", "1", "-l", "9999", path]).stdout.decode()
    origins = []
    for m in re.finditer(r"Page\s+\d+\s+MediaBox:\s+(\S+)\s+(\S+)", out):
        origins.append((float(m.group(1)), float(m.group(2))))
    return origins


def mul(m, n):
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F)


def mutool_pictures(path):
    """Per page, the page-space quads of mutool's fill_image calls."""
    out = run(["mutool", "trace", path]).stdout.decode("utf-8", "replace")
    origins = media_origins(path)
    pages = []
    box = None
    for line in out.splitlines():
        m = re.search(r'<page number="\d+" mediabox="([^"]+)"', line)
        if m:
            box = [float(v) for v in m.group(1).split()]
            pages.append([])
            continue
        m = re.search(r'<fill_image .*transform="([^"]+)"', line)
        if m and pages:
            t = tuple(float(v) for v in m.group(1).split())
            # Device space runs down from the top of the media box; the image space is upside
            # down against the unit square content draws.
            x0, y0 = origins[len(pages) - 1] if len(pages) <= len(origins) else (0, 0)
            p = mul(mul((1, 0, 0, -1, 0, 1), t), (1, 0, 0, -1, box[0] + x0, box[3] + y0))
            a, b, c, d, e, f = p
            pages[-1].append([e, f, a + e, b + f, c + e, d + f, a + c + e, b + d + f])
    return pages


def check_pictures(name, exact):
    path = os.path.join(WORK, name)
    ours = orvane_lines("pictures", path)
    theirs = mutool_pictures(path)
    check(len(ours) == len(theirs), "%s: %d pages against mutool's %d" % (name, len(ours), len(theirs)))
    for page, peer in zip(ours, theirs):
        quads = [p["quad"] for p in page["pictures"]]
        if exact:
            check(len(quads) == len(peer), "%s page %d: %d pictures against mutool's %d"
                  % (name, page["page"], len(quads), len(peer)))
        # Ours in order within mutool's (which adds inline images).
        j = 0
        for quad in quads:
            while j < len(peer) and max(abs(x - y) for x, y in zip(quad, peer[j])) > 0.01:
                j += 1
            check(j < len(peer), "%s page %d: quad %s not drawn by mutool %s" % (name, page["page"], quad, peer))
            j += 1
    return ours


def check_images(name, unused):
    path = os.path.join(WORK, name)
    ours = orvane_lines("pictures", path)
    listed = {}
    out = run(["pdfimages", "-list", path]).stdout.decode().splitlines()[2:]
    for row in out:
        fields = row.split()
        if len(fields) > 10 and fields[2] == "image" and fields[10].isdigit() and fields[10] != "0":
            listed.setdefault(int(fields[0]), set()).add(int(fields[10]))
    for page in ours:
        images = set(page["images"])
        shown = listed.get(page["page"], set())
        check(shown <= images, "%s page %d: pdfimages shows %s, ours %s" % (name, page["page"], shown, images))
        drawn = {p["object"] for p in page["pictures"]}
        if unused is not None:
            check(images - shown == unused.get(page["page"], set()),
                  "%s page %d: images beyond pdfimages %s" % (name, page["page"], images - shown))
            check(not ((images - shown) & drawn),
                  "%s page %d: a drawn image pdfimages leaves out" % (name, page["page"]))


def gs_boxes(path):
    out = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", path])
    boxes = []
    for line in (out.stdout + out.stderr).decode().splitlines():
        if line.startswith("%%HiResBoundingBox:"):
            boxes.append([float(v) for v in line.split()[1:5]])
    return boxes


def check_bbox(name, equal_within=None):
    path = os.path.join(WORK, name)
    theirs = gs_boxes(path)
    origins = media_origins(path)
    for i, (x0, y0) in enumerate(origins[:len(theirs)]):
        theirs[i] = [theirs[i][0] + x0, theirs[i][1] + y0, theirs[i][2] + x0, theirs[i][3] + y0]
    for flags in ("0", "1"):
        ours = orvane_lines("bbox", path, "--flags", flags)
        check(len(ours) == len(theirs), "%s: %d boxes against gs's %d" % (name, len(ours), len(theirs)))
        for page, peer in zip(ours, theirs):
            if peer[2] <= peer[0] or peer[3] <= peer[1]:
                continue
            box = page["bbox"]
            check(page["painted"], "%s page %d: nothing painted, gs %s" % (name, page["page"], peer))
            holds = (box[0] <= peer[0] + 0.5 and box[1] <= peer[1] + 0.5 and box[2] >= peer[2] - 0.5 and
                     box[3] >= peer[3] - 0.5)
            check(holds, "%s page %d flags %s: %s does not hold gs %s" % (name, page["page"], flags, box, peer))
            if equal_within and page["page"] in equal_within:
                tolerance = equal_within[page["page"]] + 0.5
                check(max(abs(x - y) for x, y in zip(box, peer)) <= tolerance,
                      "%s page %d: %s against gs %s beyond %g" % (name, page["page"], box, peer, tolerance))


def pdfimages_row(path):
    rows = [r.split() for r in run(["pdfimages", "-list", path]).stdout.decode().splitlines()[2:]]
    return rows[0] if rows else []


def check_image_replace():
    source = os.path.join(WORK, "replace.pdf")
    w, h = 200, 160
    grey = bytes(((x // 4) * 9 + (y // 5) * 5) & 0xFF for y in range(h) for x in range(w))
    rgb = bytes(v for y in range(h) for x in range(w) for v in ((x + y) & 0xFF, (2 * x) & 0xFF, (3 * y) & 0xFF))
    bits = bytearray()
    for y in range(h):
        row = 0
        for x in range(w):
            row = row << 1 | ((x // 7 + y // 3) & 1)
        bits += row.to_bytes(w // 8, "big")
    inputs = {
        "pbm": (b"P4\n%d %d\n" % (w, h) + bytes(bits), "gray", "1"),
        "pgm": (b"P5\n%d %d\n255\n" % (w, h) + grey, "gray", "8"),
        "ppm": (b"P6\n%d %d\n255\n" % (w, h) + rgb, "rgb", "8"),
        "pam": (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" % (w, h) +
                bytes(v for i in range(w * h) for v in (i & 0xFF, 0, 255 - (i & 0xFF), 30)), "cmyk", "8"),
    }
    encs = {"none": "image", "flate": "image", "ccitt": "ccitt", "dct": "jpeg", "jpx": "jpx"}
    for kind, (data, colour, bpc) in inputs.items():
        image = os.path.join(WORK, "in." + kind)
        with open(image, "wb") as f:
            f.write(data)
        for filt, enc in encs.items():
            out = os.path.join(WORK, "replaced-%s-%s.pdf" % (kind, filt))
            result = run([ORVANE, "image-replace", source, out, "5", image, "--filter", filt, "--quality", "90"])
            fits = filt in ("none", "flate") or (filt == "ccitt") == (kind == "pbm") and (filt == "ccitt" or kind != "pbm")
            check((result.returncode == 0) == fits, "image-replace %s %s: exit %d" % (kind, filt, result.returncode))
            if result.returncode != 0:
                check(b"ErrorInvalidParam" in result.stderr, "image-replace %s %s: %s" % (kind, filt, result.stderr))
                continue
            check(run(["qpdf", "--check", out]).returncode == 0, "qpdf --check %s" % out)
            row = pdfimages_row(out)
            check(row[3:6] == [str(w), str(h), colour] and row[7] == bpc and row[8] == enc,
                  "image-replace %s %s: pdfimages %s" % (kind, filt, row))
            if filt == "ccitt":
                # poppler's decoder gives the samples back; mutool draws them one device pixel each.
                prefix = os.path.join(WORK, "ccitt")
                run(["pdfimages", out, prefix])
                with open(prefix + "-000.pbm", "rb") as f:
                    check(f.read().endswith(bytes(bits)), "CCITT data decoded by poppler differs")
                pgm = os.path.join(WORK, "ccitt.pgm")
                run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", pgm, out])
                with open(pgm, "rb") as f:
                    drawn = f.read()[-w * h:]
                expected = bytes(0 if (bits[y * (w // 8) + x // 8] >> (7 - x % 8)) & 1 else 255
                                 for y in range(h) for x in range(w))
                check(drawn == expected, "CCITT data drawn by mutool differs")

    ppm = os.path.join(WORK, "in.ppm")
    files = {"jpg": ["cjpeg", "-quality", "85", "-outfile"], "jp2": None}
    for ext, command in files.items():
        target = os.path.join(WORK, "encoded." + ext)
        if command:
            subprocess.run(command + [target, ppm], check=True)
        else:
            subprocess.run(["opj_compress", "-i", ppm, "-o", target], check=True, capture_output=True)
        out = os.path.join(WORK, "replaced-" + ext + ".pdf")
        result = run([ORVANE, "image-replace", source, out, "5", target])
        check(result.returncode == 0, "image-replace %s: exit %d" % (ext, result.returncode))
        row = pdfimages_row(out)
        check(row[8] == ("jpeg" if ext == "jpg" else "jpx") and row[5] == "rgb", "%s: pdfimages %s" % (ext, row))
        raw = run(["qpdf", "--show-object=" + row[10], "--raw-stream-data", out]).stdout
        with open(target, "rb") as f:
            check(raw == f.read(), "%s: the raw stream is not the file" % ext)


def main():
    make_fixtures()
    check_pictures("pictures.pdf", True)
    check_pictures("scan.pdf", True)
    check_pictures("kinds.pdf", False)
    check_images("pictures.pdf", {1: {13}})
    check_images("scan.pdf", {})
    check_images("kinds.pdf", None)
    check_images("layers.pdf", None)
    # Line widths 6 and 4: a stroke reaches half of them beyond its path.
    check_bbox("vector.pdf", {1: 3, 2: 2})
    for name in ("ps.pdf", "scan.pdf", "kinds.pdf", "layers.pdf", "pictures.pdf", "type3.pdf"):
        check_bbox(name)
    check_image_replace()
    for failure in FAILURES:
        print("FAIL:", failure)
    if FAILURES:
        sys.exit(1)
    print("pictures, boxes and image writing agree with the peers")


if __name__ == "__main__":
    main()
