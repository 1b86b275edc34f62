#!/usr/bin/env bash
# Rendering time and peak memory file by file against `mutool draw`, side by side in one run:
# every page of each file at 72 dpi to PNM on tmpfs (RGB from both), one thread each, the median
# of 3 runs (hyperfine) and the peak resident memory of one run of each (GNU time). Prints a
# line a file, then the geometric mean of the time ratios, the worst ratio and the worst memory
# ratio. The figures are reported, never judged.
#   render_files_compare.sh ORVANE [FILE_OR_DIR ...]
# Without files: the sample host's sample (samples/data/sample.pdf), the heavy-image files of
# bench/make_heavy_images.py and the large documents of bench/make_large_documents.py, made afresh.
# A folder stands for the PDF files in it; each folder (and the loose files together) is a set
# with its own summary line.
# Targets: every heavy-image file <= 1.0x mutool; the large documents at a geometric mean <= 1.0x,
# no file above 1.5x, peak memory <= 1.5x mutool's.
set -euo pipefail
orvane="$(realpath "${1:?usage: render_files_compare.sh ORVANE [FILE_OR_DIR ...]}")"
shift
here="$(cd "$(dirname "$0")" && pwd)"
for tool in hyperfine mutool; do
  command -v "$tool" >/dev/null || { echo "render_files_compare: $tool is missing" >&2; exit 1; }
done
tmp="$(mktemp -d -p /dev/shm render-files.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

files=()
sets=()
if [ $# -eq 0 ]; then
  python3 "$here/make_heavy_images.py" "$tmp/heavy"
  python3 "$here/make_large_documents.py" "$tmp/large"
  set -- "$here/../samples/data/sample.pdf" "$tmp/heavy" "$tmp/large"
fi
for arg in "$@"; do
  if [ -d "$arg" ]; then
    for pdf in "$arg"/*.pdf; do
      files+=("$(realpath "$pdf")")
      sets+=("$(basename "$arg")")
    done
  else
    files+=("$(realpath "$arg")")
    sets+=(files)
  fi
done

peak_kb() { /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -1; }

printf '%-28s %10s %10s %8s %10s %10s %8s\n' file orvane_ms mutool_ms ratio orvane_kb mutool_kb mem
python_rows=""
for i in "${!files[@]}"; do
  pdf="${files[$i]}"
  mkdir -p "$tmp/out"
  ours="$orvane render '$pdf' -r 72 -o '$tmp/out/o-%d.pnm' >/dev/null 2>&1"
  theirs="mutool draw -q -T 0 -c rgb -r 72 -o '$tmp/out/m-%d.pnm' '$pdf' 2>/dev/null"
  if ! hyperfine --runs 3 --warmup 1 --style none --export-json "$tmp/h.json" -n orvane "$ours" -n mutool "$theirs" \
    >/dev/null 2>&1; then
    echo "$(basename "$pdf"): a renderer failed" >&2
    rm -rf "$tmp/out"
    continue
  fi
  read -r o m < <(python3 -c '
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print("%.1f %.1f" % (r["orvane"], r["mutool"]))' "$tmp/h.json")
  ko="$(peak_kb "$ours")"
  km="$(peak_kb "$theirs")"
  python_rows+="${sets[$i]} $(basename "$pdf") $o $m $ko $km"$'\n'
  python3 -c '
import sys
n, o, m, ko, km = sys.argv[1:]
print("%-28s %10s %10s %7.2fx %10s %10s %7.2fx" % (n[:28], o, m, float(o) / float(m), ko, km, float(ko) / float(km)))' \
    "$(basename "$pdf")" "$o" "$m" "$ko" "$km"
  rm -rf "$tmp/out"
done
printf '%s' "$python_rows" | python3 -c '
import math, sys
rows = [l.split() for l in sys.stdin if l.strip()]
for name in dict.fromkeys(r[0] for r in rows):
    part = [r[1:] for r in rows if r[0] == name]
    ratios = [float(r[1]) / float(r[2]) for r in part]
    mem = [float(r[3]) / float(r[4]) for r in part]
    print("%s: geometric mean %.2fx mutool, worst %.2fx (%s), worst memory %.2fx (%s)" % (
        name, math.exp(sum(map(math.log, ratios)) / len(ratios)), max(ratios), part[ratios.index(max(ratios))][0],
        max(mem), part[mem.index(max(mem))][0]))'
echo "targets: every heavy-image file <= 1.0x mutool; large documents: geometric mean <= 1.0x, none above 1.5x,"
echo "         peak memory <= 1.5x mutool's"
uptime
