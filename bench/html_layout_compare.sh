#!/usr/bin/env bash
# Laying out HTML into pages side by side with two HTML-to-PDF programs, in one run, on the files
# bench/make_html_book.py writes: a book of about 300 A4 pages (text, lists, tables, pictures)
# and a page holding one 2,000-row table. Each command runs REPS times (default 3); the best wall
# time and the best CPU time (user + system of the child) are printed with the page counts.
# Peers: `weasyprint` and `wkhtmltopdf` (offscreen Qt, or under xvfb-run when offscreen fails);
# both write PDF. Ours: `orvane paginate FILE`, which stops at the laid-out rich content and writes
# no PDF until the combiner can; target: ours at most 1.0x the faster peer on each file.
# A missing peer fails; when `orvane paginate --help` fails (and the usage text names no paginate
# command) the engine's side is skipped.
# usage: html_layout_compare.sh ORVANE [WORKDIR] [REPS]
set -euo pipefail
orvane="${1:?usage: html_layout_compare.sh ORVANE [WORKDIR] [REPS]}"
# The commands run inside the work folder: a path to the host is made absolute first.
case "$orvane" in */*) orvane="$(realpath -m "$orvane")" ;; esac
work="${2:-$(mktemp -d)}"
reps="${3:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in weasyprint wkhtmltopdf pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
mkdir -p "$work"
python3 "$here/make_html_book.py" "$work"

# wkhtmltopdf needs a display unless its Qt runs offscreen; it reads local files only when told
# to, and takes the page margins on its command line rather than from @page.
if QT_QPA_PLATFORM=offscreen wkhtmltopdf --version >/dev/null 2>&1; then
  wkhtml="env QT_QPA_PLATFORM=offscreen wkhtmltopdf"
elif command -v xvfb-run >/dev/null && xvfb-run -a wkhtmltopdf --version >/dev/null 2>&1; then
  wkhtml="xvfb-run -a wkhtmltopdf"
else
  echo "wkhtmltopdf runs neither offscreen nor under xvfb-run" >&2
  exit 1
fi
wkhtml="$wkhtml -q --enable-local-file-access -s A4 -T 25.4mm -B 25.4mm -L 25.4mm -R 25.4mm"

# The sample host's usage text, printed when it is run without a command, names every command it
# has; paginate takes no --help of its own.
ours=1
usage="$("$orvane" 2>&1 || true)"
if ! grep -q "orvane paginate" <<<"$usage"; then
  echo "orvane paginate is not there yet (the host's usage text does not name it): the engine's side is skipped"
  ours=0
fi

# Prints "best_wall best_cpu" in seconds for the shell command $1, run $reps times in $work.
timed() {
  python3 - "$reps" "$work" "$1" <<'PY'
import os, resource, subprocess, sys, time
reps, work, command = int(sys.argv[1]), sys.argv[2], sys.argv[3]
walls, cpus = [], []
for _ in range(reps):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    walls.append(time.perf_counter() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
print("%.3f %.3f" % (min(walls), min(cpus)))
PY
}
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

printf '%-7s %-12s %9s %9s %6s\n' file program "wall s" "cpu s" pages
for name in book table; do
  read -r w_wall w_cpu < <(timed "weasyprint -q --presentational-hints $name.html $name.weasy.pdf")
  printf '%-7s %-12s %9s %9s %6s\n' "$name" weasyprint "$w_wall" "$w_cpu" "$(pages "$work/$name.weasy.pdf")"
  read -r k_wall k_cpu < <(timed "$wkhtml $name.html $name.wkhtml.pdf")
  printf '%-7s %-12s %9s %9s %6s\n' "$name" wkhtmltopdf "$k_wall" "$k_cpu" "$(pages "$work/$name.wkhtml.pdf")"
  # --- the engine's side: `orvane paginate`, rich content only (no PDF written yet) ---
  if [ "$ours" = 1 ]; then
    read -r o_wall o_cpu < <(timed "'$orvane' paginate $name.html > $name.orvane.jsonl")
    "$orvane" paginate "$work/$name.html" > "$work/$name.orvane.jsonl"
    o_pages=$(python3 -c 'import json, sys
print(sum(1 for line in open(sys.argv[1]) if line.strip() and "page" in json.loads(line)))' "$work/$name.orvane.jsonl")
    printf '%-7s %-12s %9s %9s %6s\n' "$name" orvane "$o_wall" "$o_cpu" "$o_pages"
    python3 -c 'import sys
ours, a, b = map(float, sys.argv[2:])
print("%-7s ratio to the faster peer: %.2f wall (target <= 1.0; ours stops at rich content, the peers write PDF)"
      % (sys.argv[1], ours / min(a, b)))' "$name" "$o_wall" "$w_wall" "$k_wall"
  fi
done
