#!/usr/bin/env bash
# The snapshot tool's CreateBitmap of 20 whole letter pages at 96 dpi against pdftoppm -r 96 of the
# same pages, both timed in one run of viewer_snapshot_bench (median of 5 repetitions); target: ours
# at most 1.0x. A missing peer fails.
# Usage: bench/viewer_snapshot_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in pdftoppm python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target viewer_snapshot_bench >/dev/null
json=$(mktemp "/tmp/snapshot-compare-$$-XXXXXX.json")
trap 'rm -f "$json"' EXIT
"$build/bench/viewer_snapshot_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
ours, peer = runs["BM_SnapshotCreatesEveryPageBitmap"], runs["BM_PdftoppmDrawsEveryPage"]
ratio = ours / peer
print("CreateBitmap of 20 pages %.1f ms, pdftoppm -r 96 %.1f ms: %.2fx (target <= 1.0x)" % (ours, peer, ratio))
sys.exit(0 if ratio <= 1.0 else 1)
PY
