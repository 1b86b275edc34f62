#!/usr/bin/env bash
# Page operations on a 1,000-page file side by side with qpdf, in one run: a page of another
# file overlaid on every page (`qpdf --overlay STAMP --to=1-z --repeat=1 --` against `orvane
# edit --place all STAMP:1`) and every page's content turned a quarter (`qpdf --rotate=+90`
# against `orvane edit --rotate-content all 90`); target: ours at most 1.0x each. Then
# page_ops_bench in process. A missing peer fails.
# Usage: bench/page_ops_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target page_ops_bench orvane >/dev/null
work="$build/page-ops-files"
rm -rf "$work" && mkdir -p "$work"
# The same files as the benchmark makes.
python3 - "$work" <<'PY'
import os, sys
folder = sys.argv[1]

def write(path, objs):
    out = bytearray(b"%PDF-1.7\n"); offs = []
    for i, o in enumerate(objs):
        offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    open(path, "wb").write(out)

objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"", b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for p in range(1000):
    page = 4 + 2 * p
    kids.append(b"%d 0 R" % page)
    text = b"BT /F1 18 Tf 40 700 Td (Page %d) Tj ET 0 0 1 rg 40 40 200 100 re f 1 0 0 RG 3 w 40 300 m 500 600 l S" % (p + 1)
    objs.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /Font << /F1 3 0 R >> >> >>" % (page + 1))
    objs.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
objs[1] = b"<< /Type /Pages /Kids [%s] /Count 1000 /MediaBox [0 0 612 792] >>" % b" ".join(kids)
write(os.path.join(folder, "pages.pdf"), objs)
text = b"q 0.8 0.8 0.8 rg 100 300 412 200 re f Q BT /F1 48 Tf 150 380 Td (DRAFT) Tj ET"
write(os.path.join(folder, "stamp.pdf"), [
    b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])
PY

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
orvane="$build/samples/orvane"
peer=$(run_ms qpdf "$work/pages.pdf" --overlay "$work/stamp.pdf" --to=1-z --repeat=1 -- "$work/qpdf-overlay.pdf")
ours=$(run_ms "$orvane" edit "$work/pages.pdf" "$work/ours-overlay.pdf" --place all "$work/stamp.pdf:1")
echo "overlay a form on 1000 pages: qpdf ${peer} ms, orvane ${ours} ms (target: orvane <= 1.0x qpdf)"
peer=$(run_ms qpdf "$work/pages.pdf" --rotate=+90 "$work/qpdf-rotate.pdf")
ours=$(run_ms "$orvane" edit "$work/pages.pdf" "$work/ours-rotate.pdf" --rotate-content all 90)
echo "rotate 1000 pages: qpdf --rotate=+90 ${peer} ms, orvane --rotate-content ${ours} ms (target: orvane <= 1.0x qpdf)"
"$build/bench/page_ops_bench"
