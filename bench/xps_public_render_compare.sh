#!/usr/bin/env bash
# All pages of a generated 200-page XPS package (the renderer's path and mask fixtures on every
# page) drawn to PNM at 96 dpi on tmpfs, side by side in one run: `orvane render --public` (the
# factory's package and RenderPages of its documents) against `orvane render` (the engine route)
# and `mutool draw -r 96`, the median of 5 runs each (hyperfine). Targets: the public route at
# most 1.05 x the engine route and at most 1.0 x mutool. Timings on a shared machine are noisy.
# usage: xps_public_render_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: xps_public_render_compare.sh ORVANE}")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d -p /dev/shm xps-public-render.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_render_xps.py" "$work/pages.xps"

f="$work/pages.xps"
# Every route must draw the package, or the timing compares failures.
"$orvane" render "$f" --public --pages 1-1 -r 96 -o "$work/check.ppm" >/dev/null
"$orvane" render "$f" --pages 1-1 -r 96 -o "$work/check.ppm" >/dev/null
hyperfine --runs 5 --warmup 1 --export-json "$work/times.json" \
  -n public "'$orvane' render '$f' --public -r 96 -o '$work/p-%d.ppm'" \
  -n engine "'$orvane' render '$f' -r 96 -o '$work/e-%d.ppm'" \
  -n mutool "mutool draw -q -r 96 -o '$work/m-%d.ppm' '$f'" >/dev/null
python3 - "$work/times.json" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
public, engine, mutool = runs["public"], runs["engine"], runs["mutool"]
print("median s: public %.3f  engine %.3f  mutool %.3f" % (public, engine, mutool))
print("public: %.2f x the engine route (target 1.05), %.2f x mutool (target 1.0)" % (public / engine, public / mutool))
print("load average %s on %s processors" % (sys.argv[3], sys.argv[2]))
PY
