#!/usr/bin/env bash
# PDF content converted to rich content, written back and deflated, against `mutool clean -s`
# (content streams sanitized and written again), per file and for the whole set in one run.
# Without files, the 25 largest PDF documents under /usr/share/doc are taken (compressed ones
# unpacked into a temporary folder). The peer's time is the mean wall time over enough runs to
# fill half a second; the ratio is engine / peer (the target is 1.0 or below). Timings on a
# shared machine are noisy.
# usage: rich_write_compare.sh RICH_WRITE_BENCH [FILE...]
set -euo pipefail
bench="${1:?usage: rich_write_compare.sh RICH_WRITE_BENCH [FILE...]}"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/largest_doc_pdfs.sh"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then largest_doc_pdfs "$work" 25; fi

peer_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 0.5 and runs >= 3:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

engine_ms() {
  TQ_BENCH_RICH="$1" "$bench" --benchmark_filter='^BM_ConvertWriteDeflateEveryPage$' --benchmark_min_time=0.5 \
    --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])'
}

total_engine=0
total_peer=0
printf "%-44s %10s %10s %6s\n" file write clean ratio
for f in "${files[@]}"; do
  e="$(engine_ms "$f")"
  p="$(peer_ms mutool clean -s "$f" "$work/clean.pdf")"
  total_engine="$(python3 -c "print($total_engine + $e)")"
  total_peer="$(python3 -c "print($total_peer + $p)")"
  python3 -c 'import sys
n, e, p = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
n = n if len(n) <= 44 else "..." + n[-41:]
print("%-44s %10.2f %10.2f %6.2f" % (n, e, p, e / p))' "$f" "$e" "$p"
done
python3 -c 'import sys
e, p = float(sys.argv[1]), float(sys.argv[2])
print("%-44s %10.2f %10.2f %6.2f" % ("all", e, p, e / p))' "$total_engine" "$total_peer"
