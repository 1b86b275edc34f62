#!/usr/bin/env bash
# The optimizer and the PDF/A conversion side by side with their peers, in one run: rebuilding
# the tree and cleaning a 2,000-page file (`orvane optimize --tree`) against
# `qpdf --object-streams=generate`, and PDF/A 2b of a 200-page file (`orvane pdfa`) against
# Ghostscript's PDF/A output (targets: ours at most 1.0x), then pdfa_bench in process. A missing
# peer fails. Usage: bench/pdfa_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in qpdf gs python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pdfa_bench orvane >/dev/null
work="$build/pdfa-files"
rm -rf "$work" && mkdir -p "$work"
python3 - "$work" <<'PY'
import os, sys
def write(path, pages):
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"",
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for i in range(pages):
        text = b"BT /F1 12 Tf 72 700 Td (Page %d of the benchmark file) Tj ET 0 0 1 0 k 72 72 100 100 re f" % (i + 1)
        objs.append(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
        kids.append(len(objs) + 1)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                    b" /Resources << /Font << /F1 3 0 R >> >> >>" % len(objs))
    objs[1] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(b"%d 0 R" % k for k in kids))
    out = bytearray(b"%PDF-1.7\n"); offs = []
    for i, o in enumerate(objs):
        offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    open(path, "wb").write(out)
write(os.path.join(sys.argv[1], "pages2000.pdf"), 2000)
write(os.path.join(sys.argv[1], "pages200.pdf"), 200)
PY
definition=$(ls /usr/share/ghostscript/*/lib/PDFA_def.ps | tail -1)
sed "s|(srgb.icc)|(/usr/share/color/icc/ghostscript/srgb.icc)|" "$definition" >"$work/PDFA_def.ps"

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
ours=$(run_ms "$build/samples/orvane" optimize "$work/pages2000.pdf" "$work/ours2000.pdf" --tree)
peer=$(run_ms qpdf --object-streams=generate "$work/pages2000.pdf" "$work/qpdf2000.pdf")
echo "optimize 2,000 pages: orvane ${ours} ms, qpdf ${peer} ms"
ours=$(run_ms "$build/samples/orvane" pdfa "$work/pages200.pdf" "$work/ours200.pdf" --level 2b)
peer=$(run_ms gs -dNOSAFER -dPDFA=2 -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB -sDEVICE=pdfwrite \
  -o "$work/gs200.pdf" "$work/PDFA_def.ps" "$work/pages200.pdf")
echo "PDF/A 2b of 200 pages: orvane ${ours} ms, Ghostscript ${peer} ms"
"$build/bench/pdfa_bench"
