#!/bin/sh
# The peers of bench/form_data_bench.cpp: pdftk's generate_fdf plus fill_form on a form of 5,000
# text fields, and python3's urlencode of 100,000 pairs like the HTML data. Run from the
# repository root after building the benchmark in a release build:
#   bench/form_data_compare.sh BUILD_DIR
set -e
build=${1:-build-rel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/form.pdf" <<'PY'
import sys
pages, fields = 100, 5000
objs = ["<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>", "", ""]
first_page, first_field = 4, 4 + pages
kids = " ".join("%d 0 R" % (first_page + p) for p in range(pages))
for p in range(pages):
    annots = " ".join("%d 0 R" % (first_field + f) for f in range(p, fields, pages))
    objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % annots)
for f in range(fields):
    objs.append("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field%d) /V (value %d) /Rect [0 0 100 20] /P %d 0 R >>"
                % (f, f, first_page + f % pages))
objs[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)
objs[2] = "<< /Fields [%s] >>" % " ".join("%d 0 R" % (first_field + f) for f in range(fields))
out, offsets = b"%PDF-1.7\n", []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, o.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
start=$(date +%s.%N)
taskset -c 2-14 pdftk "$work/form.pdf" generate_fdf output "$work/form.fdf"
taskset -c 2-14 pdftk "$work/form.pdf" fill_form "$work/form.fdf" output "$work/filled.pdf"
end=$(date +%s.%N)
echo "pdftk generate_fdf + fill_form, 5,000 fields: $(echo "($end - $start) * 1000" | bc) ms"
taskset -c 2-14 python3 -c '
import time, urllib.parse
pairs = [("field%d" % i, "value %d" % i) for i in range(100000)]
t = time.perf_counter(); urllib.parse.urlencode(pairs); print("python3 urlencode, 100,000 pairs: %.1f ms" % ((time.perf_counter() - t) * 1000))'
taskset -c 2-14 "$build/bench/form_data_bench"
