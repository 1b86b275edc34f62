#!/usr/bin/env bash
# Filling 5,000 text fields over 100 pages, rebuilding their appearances and saving, beside
# `qpdf --generate-appearances` on the same file with NeedAppearances true (target: ours at
# most 1.0x), in one run each. A missing peer fails.
# Usage: bench/form_fill_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}
for tool in qpdf python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target form_fill_bench >/dev/null
work="$build/form-fill"
rm -rf "$work" && mkdir -p "$work"
# The many-fields form of the test fixtures, asking for appearances.
/usr/bin/python3 - "$work/many_5000.pdf" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.getcwd(), "tests", "data"))
import make_form_fixtures as fx
f = fx.Form(pages=100, acro_extra="/NeedAppearances true")
for i in range(5000):
    page = i // 50
    row, col = divmod(i % 50, 2)
    x, y = 40 + col * 280, 760 - row * 14
    fx.merged(f, page, "f%05d" % i, "Tx", [x, y - 12, x + 260, y], "/V (value %d)" % i)
open(sys.argv[1], "wb").write(f.build())
PY

start=$(date +%s%N)
for _ in $(seq "$reps"); do qpdf --generate-appearances "$work/many_5000.pdf" "$work/qpdf.pdf" || [ $? -eq 3 ]; done
end=$(date +%s%N)
peer=$(( (end - start) / 1000000 / reps ))
ours=$(TQ_FORM_FILL_FILE="$work/many_5000.pdf" "$build/bench/form_fill_bench" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"FillRebuildAndSave/ { printf "%d", $4 }')
echo "fill, rebuild and save 5,000 text fields: ours ${ours} ms, qpdf --generate-appearances ${peer} ms"
python3 -c "import sys; o, p = int(sys.argv[1]), int(sys.argv[2]); r = o / max(p, 1); print('ratio %.2f (target <= 1.0): %s' % (r, 'ok' if r <= 1.0 else 'over'))" "$ours" "$peer"
