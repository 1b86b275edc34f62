#!/usr/bin/env bash
# Text to outlines against ghostscript, one run on the same files: our whole job (open, convert
# every page and what it draws, remove the fonts, save to memory) beside
# `gs -dNoOutputFonts -sDEVICE=pdfwrite` writing to /dev/null. Times are milliseconds per
# document (ghostscript's the mean wall time over enough runs to fill a second); the ratio is
# engine / ghostscript. Without files, a 50-page text document is made with ps2pdf.
# usage: text_outlines_compare.sh TEXT_OUTLINES_BENCH [FILE...]
set -euo pipefail
bench="${1:?usage: text_outlines_compare.sh TEXT_OUTLINES_BENCH [FILE...]}"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  python3 - "$work/text.ps" <<'PY'
import sys
lines = ["%!PS"]
for page in range(50):
    lines.append("/Times-Roman findfont 11 scalefont setfont")
    for row in range(60):
        lines.append("50 %d moveto (Page %d line %d: the quick brown fox jumps over the lazy dog again) show"
                     % (760 - row * 12, page + 1, row + 1))
    lines.append("/Helvetica-Bold findfont 14 scalefont setfont 50 780 moveto (Heading %d) show showpage" % page)
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
  ps2pdf "$work/text.ps" "$work/text50.pdf"
  set -- "$work/text50.pdf"
fi

gs_ms() {
  python3 - "$1" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNoOutputFonts", "-sDEVICE=pdfwrite",
                    "-sOutputFile=/dev/null", sys.argv[1]], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 1.0 and runs >= 2:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

printf "%-40s %10s %10s %7s\n" file engine gs ratio
for f in "$@"; do
  ours="$("$bench" "$f" --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])')"
  theirs="$(gs_ms "$f")"
  python3 -c 'import sys
n, a, b = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
n = n if len(n) <= 40 else "..." + n[-37:]
print("%-40s %10.2f %10.2f %7.2f" % (n, a, b, a / b))' "$f" "$ours" "$theirs"
done
