#!/usr/bin/env bash
# Extracting 1,000 attachments of 100 KB side by side with pdfdetach, in one run: a file made by
# `orvane attach`, then `pdfdetach -saveall` and `orvane detach --all` into empty folders (target:
# ours at most 1.0x), then attachments_bench on the same file in process. A missing peer fails.
# Usage: bench/attachments_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in pdfdetach python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target attachments_bench orvane >/dev/null
work="$build/attachments-files"
rm -rf "$work" && mkdir -p "$work/sources"
python3 - "$work/sources" <<'PY'
import os, random, sys
random.seed(11)
for i in range(1000):
    data = bytearray()
    for k in range(100 * 1024):
        data.append(random.getrandbits(8) if k % 2 else 97 + k % 26)
    open(os.path.join(sys.argv[1], "file%d.bin" % i), "wb").write(data)
PY
python3 - "$work/base.pdf" <<'PY'
import sys
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"]
out = b"%PDF-1.7\n"; offs = []
for i, o in enumerate(objs):
    offs.append(len(out)); out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % x
open(sys.argv[1], "wb").write(out)
PY
"$build/samples/orvane" attach "$work/base.pdf" "$work"/sources/*.bin -o "$work/attachments.pdf"

run_ms() {
  local start end total=0
  for _ in $(seq "$reps"); do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}
peer=$(run_ms pdfdetach -saveall -o "$work/out" "$work/attachments.pdf")
ours=$(run_ms "$build/samples/orvane" detach "$work/attachments.pdf" --all -o "$work/out")
echo "extract 1,000 x 100 KB: pdfdetach -saveall ${peer} ms, orvane detach ${ours} ms" \
     "($(python3 -c "print(f'{$ours / max($peer, 1):.2f}')")x, target <= 1.0x)"
TQ_ATTACHMENTS_FILE="$work/attachments.pdf" "$build/bench/attachments_bench" --benchmark_repetitions="$reps"
