#!/usr/bin/env bash
# Laying out 1,000 A4 pages of plain text (58,000 lines of 60 characters, 10-point DejaVu Sans
# Mono, line height 1.2, one-inch margins) side by side with weasyprint on the same lines in a
# pre, in one run. Ours: BM_PlainTextPages of plain_text_layout_bench over the same file (time per
# layout, pages per second; target 200 or more); weasyprint: the best wall time of REPS runs
# (default 1) writing its PDF. Target: ours at most 1.0x weasyprint. Ours stops at rich content,
# weasyprint writes PDF.
# usage: plain_text_layout_compare.sh PLAIN_TEXT_LAYOUT_BENCH [REPS]
set -euo pipefail
bench="${1:?usage: plain_text_layout_compare.sh PLAIN_TEXT_LAYOUT_BENCH [REPS]}"
reps="${2:-1}"
for tool in weasyprint pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
python3 - "$folder" <<'PY'
import html, random, sys
folder = sys.argv[1]
words = "the quick brown fox jumps over lazy dog while pages of plain text flow into columns and lines break where words end, quietly as ever.".split()
random.seed(7)
lines = []
for _ in range(58000):
    row = ""
    while len(row) < 60:
        row += random.choice(words) + " "
    lines.append(row.rstrip())
text = "\n".join(lines) + "\n"
open(folder + "/book.txt", "w").write(text)
open(folder + "/book.html", "w").write(
    "<!DOCTYPE html><html><head><meta charset='utf-8'><style>@page{size:A4;margin:1in}"
    "body{margin:0}pre{margin:0;font:10pt/1.2 'DejaVu Sans Mono'}</style></head><body><pre>"
    + html.escape(text) + "</pre></body></html>")
PY

ours_json="$(TQ_PLAIN_TEXT="$folder/book.txt" "$bench" --benchmark_format=json 2>/dev/null)"
read -r o_ms o_pages o_rate < <(python3 -c 'import json, sys
run = json.loads(sys.stdin.read())["benchmarks"][0]
print("%.1f %d %.0f" % (run["real_time"], run["pages"], run["pages_per_second"]))' <<<"$ours_json")

w_s=$(python3 - "$reps" "$folder" <<'PY'
import subprocess, sys, time
reps, folder = int(sys.argv[1]), sys.argv[2]
best = None
for _ in range(reps):
    start = time.perf_counter()
    subprocess.run(["weasyprint", "-q", folder + "/book.html", folder + "/book.pdf"], check=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print("%.3f" % best)
PY
)
w_pages=$(pdfinfo "$folder/book.pdf" | awk '/^Pages:/ {print $2}')
printf '%-12s %10s %7s %10s\n' program "wall ms" pages "pages/s"
printf '%-12s %10s %7s %10s\n' orvane "$o_ms" "$o_pages" "$o_rate"
python3 -c 'import sys
s, pages = float(sys.argv[1]), int(sys.argv[2])
print("%-12s %10.1f %7d %10.0f" % ("weasyprint", s * 1000, pages, pages / s))' "$w_s" "$w_pages"
python3 -c 'import sys
ours, peer, rate = float(sys.argv[1]), float(sys.argv[2]) * 1000, float(sys.argv[3])
print("ratio to weasyprint: %.3f wall (target <= 1.0); %.0f pages a second (target >= 200)" % (ours / peer, rate))' \
  "$o_ms" "$w_s" "$o_rate"
