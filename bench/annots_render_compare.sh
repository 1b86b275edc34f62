#!/usr/bin/env bash
# Annotations on the page, side by side with the peers in one hyperfine run per task (one
# thread each, PNM on tmpfs), with the ratio engine / peer:
# - drawing 10 pages of 500 annotations each (squares, circles, lines, ink, polygons, highlights
#   at 40 % opacity, free text and stamps with Helvetica text; every one with a stored
#   appearance of its own) at 72 dpi: `orvane render --annots` against `mutool draw` (target
#   <= 1.0x) and `pdftoppm` (target <= 0.5x);
# - flattening 200 pages of 50 such annotations and saving: `orvane flatten` against
#   `qpdf --flatten-annotations=all` (target <= 1.0x);
# - one page holding 10^5 annotations (one appearance shared) drawn with annotations (< 2 s).
# The figures are printed, not judged.
# usage: annots_render_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: annots_render_compare.sh ORVANE}")"
for tool in hyperfine mutool pdftoppm qpdf; do
  command -v "$tool" >/dev/null || { echo "annots_render_compare: $tool is missing" >&2; exit 1; }
done
work="$(mktemp -d -p /dev/shm annots-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, sys, zlib

out_dir = sys.argv[1]


def write_pdf(path, objects):
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        out += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def form(content, bbox, resources=b""):
    data = zlib.compress(content)
    return (b"<< /Type /XObject /Subtype /Form /BBox [0 0 %g %g] /Resources << %s >> /Filter /FlateDecode"
            b" /Length %d >>stream\n" % (bbox[0], bbox[1], resources, len(data)) + data + b"\nendstream")


KINDS = (b"Square", b"Circle", b"Line", b"Ink", b"Polygon", b"Highlight", b"FreeText", b"Stamp")
FONT = b"/Font << /Helv 3 0 R >>"


def appearance(kind, w, h, index):
    r, g, b = (index % 7) / 6.0, (index % 5) / 4.0, (index % 3) / 2.0
    if kind == b"Square":
        return b"%g %g %g rg %g %g %g RG 2 w 1 1 %g %g re B" % (b, g, r, r, g, b, w - 2, h - 2), b""
    if kind == b"Circle":
        k = 0.5523
        cx, cy, rx, ry = w / 2, h / 2, w / 2 - 1, h / 2 - 1
        return (b"%g %g %g RG 1.5 w %g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c "
                b"%g %g %g %g %g %g c S" % (r, g, b, cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx,
                                          cy + ry, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy, cx - rx,
                                          cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry, cx + k * rx, cy - ry,
                                          cx + rx, cy - k * ry, cx + rx, cy)), b""
    if kind == b"Line":
        return b"%g %g %g RG 2 w 2 2 m %g %g l S %g %g %g rg %g %g m %g %g l %g %g l f" % (
            r, g, b, w - 6, h - 6, r, g, b, w - 2, h - 2, w - 10, h - 5, w - 5, h - 10), b""
    if kind == b"Ink":
        points = b" ".join(b"%g %g l" % (2 + i * (w - 4) / 19.0, 2 + ((i * 37) % 11) * (h - 4) / 10.0)
                           for i in range(1, 20))
        return b"%g %g %g RG 1 w 1 J 1 j 2 2 m %s S" % (r, g, b, points), b""
    if kind == b"Polygon":
        return b"%g %g %g rg 0 g 1 w 2 2 m %g 4 l %g %g l h B" % (r, g, b, w - 2, w / 2, h - 2), b""
    if kind == b"Highlight":
        return b"/G gs 1 1 0 rg 0 0 %g %g re f" % (w, h), b"/ExtGState << /G << /ca 0.4 >> >>"
    if kind == b"FreeText":
        return (b"1 1 0.8 rg 0 0 %g %g re f 0 g 0.5 w 0.5 0.5 %g %g re S BT /Helv 7 Tf 2 %g Td (Note %d) Tj "
                b"0 -8 Td (line two) Tj ET" % (w, h, w - 1, h - 1, h - 9, index)), FONT
    return (b"q 0.8 0 0 RG 0.8 0 0 rg 2 w 1 1 %g %g re S BT /Helv 9 Tf 3 %g Td (APPROVED) Tj ET Q" %
            (w - 2, h - 2, h / 2 - 3)), FONT


def annotated(path, pages, per_page, columns):
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}
    number, kids = 4, []
    cell_w, rows = 612.0 / columns, (per_page + columns - 1) // columns
    cell_h = 792.0 / rows
    for p in range(pages):
        page, content = number, number + 1
        number += 2
        text = b"0.9 g 20 20 572 752 re f 0 g BT /Helv 11 Tf 40 740 Td (Page %d) Tj ET" % p
        objects[content] = b"<< /Length %d >>stream\n" % len(text) + text + b"\nendstream"
        annots = []
        for a in range(per_page):
            kind = KINDS[a % len(KINDS)]
            x, y = (a % columns) * cell_w + 1, (a // columns) * cell_h + 1
            w, h = cell_w - 2, cell_h - 2
            body, resources = appearance(kind, w, h, a)
            ap = number
            objects[ap] = form(body, (w, h), resources)
            extra = b""
            if kind == b"Highlight":
                extra = b" /QuadPoints [%g %g %g %g %g %g %g %g]" % (x, y + h, x + w, y + h, x, y, x + w, y)
            elif kind == b"Line":
                extra = b" /L [%g %g %g %g]" % (x + 2, y + 2, x + w - 2, y + h - 2)
            elif kind == b"Ink":
                extra = b" /InkList [[%g %g %g %g]]" % (x + 2, y + 2, x + w - 2, y + h - 2)
            elif kind == b"Polygon":
                extra = b" /Vertices [%g %g %g %g %g %g]" % (x + 2, y + 2, x + w - 2, y + 4, x + w / 2, y + h - 2)
            elif kind == b"FreeText":
                extra = b" /DA (/Helv 7 Tf 0 g) /Contents (Note %d)" % a
            objects[ap + 1] = (b"<< /Type /Annot /Subtype /%s /Rect [%g %g %g %g] /F 4 /C [1 0 0] /P %d 0 R"
                               b" /AP << /N %d 0 R >>%s >>" % (kind, x, y, x + w, y + h, page, ap, extra))
            annots.append(ap + 1)
            number += 2
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> /Contents %d 0 R"
                         b" /Annots [%s] >>" % (FONT, content, b" ".join(b"%d 0 R" % n for n in annots)))
        kids.append(page)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    write_pdf(path, objects)


annotated(os.path.join(out_dir, "draw500.pdf"), 10, 500, 20)
annotated(os.path.join(out_dir, "flatten200.pdf"), 200, 50, 5)
# 10^5 annotations sharing one appearance on one page.
write_pdf(os.path.join(out_dir, "many.pdf"), {
    1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 4 0 R >>",
    4: b"[" + b" ".join(b"5 0 R" for _ in range(100000)) + b"]",
    5: b"<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 /AP << /N 6 0 R >> >>",
    6: form(b"1 0 0 rg 0 0 20 20 re f", (20, 20))})
PY

ratio() {
  python3 - "$1" "$2" "$3" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, peer = results[sys.argv[2]], results[sys.argv[3]]
print("  %s / %s = %.2fx (%.3f s / %.3f s)" % (sys.argv[2], sys.argv[3], ours["median"] / peer["median"],
                                              ours["median"], peer["median"]))
PY
}

cd "$work"
echo "== drawing 10 pages x 500 annotations at 72 dpi"
hyperfine -N -w 1 -r 5 --export-json draw.json \
  -n orvane "$orvane render draw500.pdf --annots -r 72 -o $work/o.ppm" \
  -n mutool "mutool draw -q -r 72 -o $work/m%d.ppm draw500.pdf" \
  -n pdftoppm "pdftoppm -r 72 draw500.pdf $work/p"
ratio draw.json orvane mutool
ratio draw.json orvane pdftoppm

echo "== flattening 200 pages x 50 annotations and saving"
hyperfine -N -w 1 -r 5 --export-json flatten.json \
  -n orvane "$orvane flatten flatten200.pdf -o $work/of.pdf" \
  -n qpdf "qpdf --flatten-annotations=all flatten200.pdf $work/qf.pdf"
ratio flatten.json orvane qpdf

echo "== one page of 10^5 annotations (target < 2 s)"
hyperfine -N -w 1 -r 5 --export-json many.json \
  -n orvane "$orvane render many.pdf --annots -r 72 -o $work/many.ppm"
python3 -c "import json; r = json.load(open('many.json'))['results'][0]; print('  orvane: %.3f s' % r['median'])"
