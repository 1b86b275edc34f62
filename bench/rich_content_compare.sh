#!/usr/bin/env bash
# Pages through the public rich content and back into the file, against `qpdf --qdf` plus
# `mutool clean` of the same file, in one run: BM rich_roundtrip/FILE (open from memory, every
# page's RichContent loaded and written back, save to memory) against the sum of the two peers'
# wall times (to a file, process start included). Times are means over enough runs to fill a
# second; the ratio is ours / (qpdf + mutool). The files default to the text and vector files of
# the rendering fixtures and a 50-page text and vector file made with ps2pdf.
# usage: rich_content_compare.sh BENCH [FILE...]
set -euo pipefail
bench="${1:?usage: rich_content_compare.sh BENCH [FILE...]}"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  python3 "$(dirname "$0")/../tests/data/make_render_fixtures.py" "$work/fixtures" >/dev/null
  python3 - "$work/pages.ps" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("%!PS\n/Helvetica findfont 10 scalefont setfont\n")
    for page in range(50):
        for line in range(50):
            f.write("50 %d moveto (Page %d line %d: the quick brown fox jumps over the lazy dog) show\n"
                    % (780 - line * 14, page + 1, line + 1))
        for box in range(20):
            f.write("%.2f setgray %d %d 20 10 rectfill\n" % (box / 20.0, 40 + box * 25, 40))
        f.write("0 setgray 2 setlinewidth 40 30 moveto 300 60 550 20 560 30 curveto stroke showpage\n")
PY
  ps2pdf "$work/pages.ps" "$work/pages50.pdf"
  set -- "$work/pages50.pdf"
  for f in paths_caps_joins paths_dashes paths_clips paths_curves ps_eoclip text_truetype_ops \
           text_type1_embedded svg_text_truetype; do
    set -- "$@" "$work/fixtures/$f.pdf"
  done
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

printf "%-28s %10s %10s %10s %8s\n" file bench_ms qpdf_ms mutool_ms ratio
for f in "$@"; do
  name="$(basename "$f")"
  b="$("$bench" "$f" --benchmark_filter="^rich_roundtrip/" --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])')"
  q="$(mean_ms qpdf --qdf --object-streams=disable "$f" "$work/qdf.pdf")"
  m="$(mean_ms mutool clean "$f" "$work/clean.pdf")"
  python3 -c 'import sys
n, b, q, m = sys.argv[1], *map(float, sys.argv[2:])
print("%-28s %10.2f %10.2f %10.2f %8.2f" % (n[-28:], b, q, m, b / (q + m)))' "$name" "$b" "$q" "$m"
done
