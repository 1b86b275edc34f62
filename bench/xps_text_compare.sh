#!/usr/bin/env bash
# Text of XPS packages against mutool, on tmpfs, the median of 5 runs each (hyperfine):
#   text   `orvane xps text` of a generated 200-page package (ten lines of embedded-font Glyphs a
#          page) against `mutool draw -F txt` of all its pages; target at most 1.0 x mutool
#   open   `orvane xps info` (open the package and list every page of a 2,000-page sequence with
#          its part name and size, which reads each FixedPage's root element) against
#          `mutool draw -F txt` of page 1 of the same package; target at most 0.5 x mutool
# Both programs run on one thread. Timings on a shared machine are noisy.
# usage: xps_text_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: xps_text_compare.sh ORVANE}")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d -p /dev/shm xps-text.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$here" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import xps_bench_package as b
b.write_package(os.path.join(sys.argv[2], "text.xps"), 200, b.text_runs(10))
b.write_package(os.path.join(sys.argv[2], "many.xps"), 2000, b.text_runs(1))
PY

text="$work/text.xps"
many="$work/many.xps"
# Both must read the packages, or the timing compares failures.
for f in "$text" "$many"; do
  "$orvane" xps info "$f" >/dev/null
  mutool draw -q -F txt -o /dev/null "$f" 1 2>/dev/null
done
hyperfine --runs 5 --warmup 1 --export-json "$work/text.json" \
  -n orvane "taskset -c 0 '$orvane' xps text '$text' >/dev/null" \
  -n mutool "taskset -c 0 mutool draw -q -F txt -o /dev/null '$text' 2>/dev/null" >/dev/null
hyperfine --runs 5 --warmup 1 --export-json "$work/open.json" \
  -n orvane "taskset -c 0 '$orvane' xps info '$many' >/dev/null" \
  -n mutool "taskset -c 0 mutool draw -q -F txt -o /dev/null '$many' 1 2>/dev/null" >/dev/null
python3 - "$work/text.json" "$work/open.json" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, sys
def medians(path):
    return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
text, opening = medians(sys.argv[1]), medians(sys.argv[2])
print("text, 200 pages: orvane %.3f s, mutool %.3f s: %.2f x (target 1.0)"
      % (text["orvane"], text["mutool"], text["orvane"] / text["mutool"]))
print("open and list, 2,000 pages: orvane %.3f s, mutool page 1 %.3f s: %.2f x (target 0.5)"
      % (opening["orvane"], opening["mutool"], opening["orvane"] / opening["mutool"]))
print("load average %s on %s processors" % (sys.argv[4], sys.argv[3]))
PY
