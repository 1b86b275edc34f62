#!/usr/bin/env bash
# Removal of all text (0x80) against `gs -sDEVICE=pdfwrite -dFILTERTEXT`, on the same files in
# one run: BM remove_80/FILE (open, rewrite every page, save to memory) and the host's
# `orvane rewrite IN OUT remove --kinds 80` (to a file, process start included) against gs's
# wall time. Times are means over enough runs to fill a second; ratios are ours / gs. The files
# default to the content-rewriting fixtures and a 200-page text file made with ps2pdf.
# usage: content_removal_compare.sh BENCH ORVANE [FILE...]
set -euo pipefail
bench="${1:?usage: content_removal_compare.sh BENCH ORVANE [FILE...]}"
orvane="${2:?usage: content_removal_compare.sh BENCH ORVANE [FILE...]}"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  python3 "$(dirname "$0")/../tests/data/make_rewrite_fixtures.py" "$work/fixtures" >/dev/null
  # 200 pages of text with a rule and a grey box each.
  python3 - "$work/text.ps" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("%!PS\n/Helvetica findfont 10 scalefont setfont\n")
    for page in range(200):
        for line in range(60):
            f.write("50 %d moveto (Page %d line %d: the quick brown fox jumps over the lazy dog) show\n"
                    % (780 - line * 12, page + 1, line + 1))
        f.write("0.8 setgray 40 40 200 20 rectfill 0 setgray 40 30 moveto 500 30 lineto stroke showpage\n")
PY
  ps2pdf "$work/text.ps" "$work/text200.pdf"
  set -- "$work/text200.pdf" "$work/fixtures/kinds.pdf" "$work/fixtures/layers.pdf"
fi

mean_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 1.0 and runs >= 3:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

printf "%-28s %10s %10s %10s %8s %8s\n" file bench_ms host_ms gs_ms r_bench r_host
for f in "$@"; do
  name="$(basename "$f")"
  b="$("$bench" "$f" --benchmark_filter="^remove_80/" --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])')"
  h="$(mean_ms "$orvane" rewrite "$f" "$work/out.pdf" remove --kinds 80)"
  g="$(mean_ms gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dFILTERTEXT -o "$work/gs.pdf" "$f")"
  python3 -c 'import sys
n, b, h, g = sys.argv[1], *map(float, sys.argv[2:])
print("%-28s %10.2f %10.2f %10.2f %8.2f %8.2f" % (n[-28:], b, h, g, b / g, h / g))' "$name" "$b" "$h" "$g"
done
