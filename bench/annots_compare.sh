#!/usr/bin/env bash
# `orvane annots` over 20,000 annotations of mixed kinds (squares, circles, lines, polygons,
# polylines, highlights, strike-outs and ink with 2,000-point strokes) against a `mutool run`
# script doing the same work, side by side with hyperfine: listing (Subtype, Rect, F, Contents),
# and rebuilding every appearance and saving the file (mutool: a change on each annotation and
# update() on each page).
# The ratio engine / peer is printed for each.
# usage: annots_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: annots_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"

python3 - "$work/annots20000.pdf" <<'PY'
import sys
count, per_page = 20000, 200
pages = count // per_page
objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
kids = []
number = 3
stroke = b" ".join(b"%d %d" % (10 + i % 500, 10 + (i * 7) % 700) for i in range(2000))
for p in range(pages):
    page = number
    number += 1
    annots = []
    for a in range(per_page):
        kinds = (b"Square", b"Circle", b"Ink", b"Line", b"Polygon", b"PolyLine", b"Highlight", b"StrikeOut")
        kind = kinds[a % len(kinds)]
        x, y = a % 10 * 50, a // 10 * 30
        if kind == b"Ink":
            extra = b" /InkList [[" + stroke + b"]]"
        elif kind == b"Line":
            extra = b" /L [%d %d %d %d] /LE [/None /ClosedArrow] /IC [0 0 1]" % (x, y, x + 40, y + 25)
        elif kind in (b"Polygon", b"PolyLine"):
            extra = b" /Vertices [%d %d %d %d %d %d] /IC [0 0 1]" % (x, y, x + 40, y + 5, x + 20, y + 25)
        elif kind in (b"Highlight", b"StrikeOut"):
            extra = b" /QuadPoints [%d %d %d %d %d %d %d %d]" % (x, y + 25, x + 40, y + 25, x, y, x + 40, y)
        else:
            extra = b" /IC [0 0 1]"
        objects[number] = (b"<< /Type /Annot /Subtype /" + kind + b" /Rect [%d %d %d %d] /F 4 /C [1 0 0]"
                           b" /BS << /W 2 >> /Contents (note %d)" % (a % 10 * 50, a // 10 * 30, a % 10 * 50 + 40,
                                                                     a // 10 * 30 + 25, a) + extra + b" >>")
        annots.append(number)
        number += 1
    objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
                     b" ".join(b"%d 0 R" % n for n in annots) + b"] >>")
    kids.append(page)
objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % pages
out = bytearray(b"%PDF-1.7\n")
offsets = {}
for n in sorted(objects):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
xref = len(out)
size = max(objects) + 1
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for n in range(1, size):
    out += b"%010d 00000 n \n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(sys.argv[1], "wb").write(out)
PY

cat > "$work/list.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages(), out = [];
for (var p = 0; p < n; ++p) {
  var annots = doc.loadPage(p).getAnnotations();
  for (var i = 0; i < annots.length; ++i) {
    var o = annots[i].getObject();
    out.push(o.get("Subtype") + " " + o.get("Rect") + " " + o.get("F") + " " + o.get("Contents"));
  }
}
print(out.length);
JS
cat > "$work/rebuild.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
// A change marks every annotation for a new appearance; the page's update() builds them all at
// once (one update() per annotation rebuilds the page each time and does not finish here).
for (var p = 0; p < n; ++p) {
  var page = doc.loadPage(p), annots = page.getAnnotations();
  for (var i = 0; i < annots.length; ++i) annots[i].setColor([1, 0, 0]);
  page.update();
}
doc.save(scriptArgs[1]);
JS

hyperfine --warmup 1 --runs 5 --export-json "$work/list.json" \
  "$orvane annots $work/annots20000.pdf > /dev/null" "mutool run $work/list.js $work/annots20000.pdf > /dev/null"
hyperfine --warmup 1 --runs 3 --export-json "$work/rebuild.json" \
  "$orvane annots $work/annots20000.pdf --rebuild all -o $work/ours.pdf > /dev/null" \
  "mutool run $work/rebuild.js $work/annots20000.pdf $work/theirs.pdf"
python3 - "$work/list.json" "$work/rebuild.json" <<'PY'
import json, sys
for name, path in (("listing", sys.argv[1]), ("rebuilding and saving", sys.argv[2])):
    results = json.load(open(path))["results"]
    print("%s: engine / peer = %.2f" % (name, results[0]["mean"] / results[1]["mean"]))
PY
