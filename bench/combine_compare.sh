#!/usr/bin/env bash
# Combining 20 files of 50 pages side by side with qpdf, in one run: `qpdf --empty --pages ...
# -- out.pdf` and `orvane combine out.pdf ...` (target: ours at most 1.0x), then combine_bench
# in process. A missing peer fails.
# Usage: bench/combine_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target combine_bench orvane >/dev/null
work="$build/combine-files"
rm -rf "$work" && mkdir -p "$work"
# The same files as the benchmark makes: 50 pages of text, one font, an outline item a page.
for i in $(seq 0 19); do
  python3 - "$work/file$i.pdf" "$i" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
objs = [b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", b"", b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", b""]
kids = []
for p in range(50):
    page = 5 + 3 * p
    kids.append(b"%d 0 R" % page)
    text = b"BT /F1 18 Tf 40 700 Td (File %d page %d) Tj ET" % (n, p + 1)
    objs.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /Font << /F1 3 0 R >> >>"
                b" /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [5 0 R /Fit] >>] >>" % (page + 1))
    objs.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
    item = b"<< /Title (Page %d) /Parent 4 0 R /Dest [%d 0 R /Fit]" % (p + 1, page)
    if p > 0: item += b" /Prev %d 0 R" % (page - 1)
    if p < 49: item += b" /Next %d 0 R" % (page + 5)
    objs.append(item + b" >>")
objs[1] = b"<< /Type /Pages /Kids [%s] /Count 50 /MediaBox [0 0 612 792] >>" % b" ".join(kids)
objs[3] = b"<< /Type /Outlines /First 7 0 R /Last %d 0 R /Count 50 >>" % (5 + 3 * 49 + 2)
out = bytearray(b"%PDF-1.7\n"); offs = []
for i, o in enumerate(objs):
    offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(path, "wb").write(out)
PY
done
files=()
for i in $(seq 0 19); do files+=("$work/file$i.pdf"); done

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
peer=$(run_ms qpdf --empty --pages "${files[@]}" -- "$work/qpdf.pdf")
ours=$(run_ms "$build/samples/orvane" combine "$work/ours.pdf" "${files[@]}")
echo "combine 20 x 50 pages: qpdf ${peer} ms, orvane ${ours} ms (target: orvane <= 1.0x qpdf)"
"$build/bench/combine_bench"
