#!/usr/bin/env bash
# All pages of a generated 200-page XPS package (the renderer's path and mask fixtures on every
# page) drawn to PNM at 96 dpi on tmpfs: `orvane render` against `mutool draw -r 96` and
# `xpstopng -r 96`, the median of 5 runs each (hyperfine), then the peak resident memory of one
# run of each (GNU time). Targets: time at most 1.0 x mutool and 0.5 x xpstopng, memory at most
# 2.0 x mutool. Timings on a shared machine are noisy.
# usage: xps_render_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: xps_render_compare.sh ORVANE}")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d -p /dev/shm xps-render.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_render_xps.py" "$work/pages.xps"

f="$work/pages.xps"
hyperfine --runs 5 --export-json "$work/times.json" \
  -n orvane "'$orvane' render '$f' -r 96 -o '$work/o-%d.ppm'" \
  -n mutool "mutool draw -q -r 96 -o '$work/m-%d.ppm' '$f'" \
  -n xpstopng "xpstopng -r 96 '$f' '$work/x'" >/dev/null
peak() { /usr/bin/time -f %M "$@" >/dev/null 2>"$work/rss" || true; tail -1 "$work/rss"; }
ours_kb="$(peak "$orvane" render "$f" -r 96 -o "$work/o-%d.ppm")"
mutool_kb="$(peak mutool draw -q -r 96 -o "$work/m-%d.ppm" "$f")"
python3 - "$work/times.json" "$ours_kb" "$mutool_kb" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours, mutool, gx = runs["orvane"], runs["mutool"], runs["xpstopng"]
ours_kb, mutool_kb = int(sys.argv[2]), int(sys.argv[3])
print("median s: orvane %.3f  mutool %.3f  xpstopng %.3f" % (ours, mutool, gx))
print("time: %.2f x mutool (target 1.0), %.2f x xpstopng (target 0.5)" % (ours / mutool, ours / gx))
print("peak RSS: orvane %d KB, mutool %d KB: %.2f x (target 2.0)" % (ours_kb, mutool_kb, ours_kb / max(mutool_kb, 1)))
PY
