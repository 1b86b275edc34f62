#!/usr/bin/env bash
# One layout of a 20 KB English paragraph at 400 pixels in 12-pixel Liberation Sans, the engine's
# BM_LayoutParagraph against pango-view on the same text: pango's time per layout is
# (time of `-n 51` - time of `-n 1`) / 50, the best of three; the ratio is engine / pango.
# usage: text_layout_compare.sh TEXT_LAYOUT_BENCH
set -euo pipefail
bench="${1:?usage: text_layout_compare.sh TEXT_LAYOUT_BENCH}"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
python3 - "$folder/paragraph.txt" <<'PY'
import random, sys
words = ("the quick brown fox jumps over lazy dog, while engineers measure paragraphs of text; "
         "layout breaks lines between words.").split()
random.seed(7)
text = ""
while len(text) < 20000:
    text += random.choice(words) + " "
open(sys.argv[1], "w").write(text.strip())
PY
pango_ms() {
  python3 - "$folder/paragraph.txt" <<'PY'
import subprocess, sys, time
def run(n):
    start = time.perf_counter()
    subprocess.run(["pango-view", "-q", "--pixels", "--hinting=none", "--hint-metrics=off", "--subpixel-positions",
                    "--wrap=word", "--font=Liberation Sans 12", "--width=400", "-n", str(n), sys.argv[1]],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
best = min((run(51) - run(1)) / 50 for _ in range(3))
print("%.3f" % (best * 1000))
PY
}
engine="$(TQ_BENCH_TEXT="$folder/paragraph.txt" "$bench" --benchmark_filter='^BM_LayoutParagraph$' \
  --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])')"
pango="$(pango_ms)"
python3 -c 'import sys
e, p = map(float, sys.argv[1:])
print("%-28s %10s %10s %7s" % ("layout, 20 KB at 400 px", "engine ms", "pango ms", "ratio"))
print("%-28s %10.3f %10.3f %7.2f" % ("", e, p, e / p))' "$engine" "$pango"
