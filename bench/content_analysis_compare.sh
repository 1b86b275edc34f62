#!/usr/bin/env bash
# The content analyser and the picture collector against `mutool trace` (output discarded), side
# by side in one run, per file:
#   bbox/0  BM_DocumentBBox/0 (forms by their box)   bbox/1  BM_DocumentBBox/1 (forms walked)
#   pics    BM_DocumentPictures (forms walked)
# The peer's time is the mean wall time over enough runs to fill half a second; ratios are
# engine / peer (the target is 1.0 or below). Timings on a shared machine are noisy.
# usage: content_analysis_compare.sh CONTENT_ANALYSIS_BENCH FILE...
set -euo pipefail
bench="${1:?usage: content_analysis_compare.sh CONTENT_ANALYSIS_BENCH FILE...}"
shift
[ $# -gt 0 ] || { echo "usage: content_analysis_compare.sh CONTENT_ANALYSIS_BENCH FILE..." >&2; exit 2; }

peer_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 0.5 and runs >= 3:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

engine_ms() {
  TQ_BENCH_ANALYSIS="$1" "$bench" --benchmark_filter="^$2\$" --benchmark_min_time=0.5 --benchmark_format=json \
    2>/dev/null | python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])'
}

printf "%-40s %9s %9s %9s %9s %6s %6s %6s\n" file bbox/0 bbox/1 pics trace r_b0 r_b1 r_pic
for f in "$@"; do
  b0="$(engine_ms "$f" BM_DocumentBBox/0)"
  b1="$(engine_ms "$f" BM_DocumentBBox/1)"
  pics="$(engine_ms "$f" BM_DocumentPictures)"
  tr="$(peer_ms mutool trace "$f")"
  python3 -c 'import sys
n, b0, b1, p, t = sys.argv[1], *map(float, sys.argv[2:])
n = n if len(n) <= 40 else "..." + n[-37:]
print("%-40s %9.2f %9.2f %9.2f %9.2f %6.2f %6.2f %6.2f" % (n, b0, b1, p, t, b0 / t, b1 / t, p / t))' \
    "$f" "$b0" "$b1" "$pics" "$tr"
done
