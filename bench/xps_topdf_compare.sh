#!/usr/bin/env bash
# XPS to PDF against xpstopdf, on tmpfs, the median of 5 runs each (hyperfine): a generated
# 200-page package (ten lines of embedded-font Glyphs, a filled and stroked path, a linear
# gradient and a tiled visual brush a page) converted by `orvane xps to-pdf` and by `xpstopdf`;
# target at most 0.5 x xpstopdf. Both programs run on one thread. Timings on a shared machine are
# noisy: the load average is printed beside them.
# usage: xps_topdf_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: xps_topdf_compare.sh ORVANE}")"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xpstopdf hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
work="$(mktemp -d -p /dev/shm xps-topdf.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$here" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import xps_bench_package as b
m = b.m
runs = b.text_runs(10)
runs.append('<Path Data="M 96,560 L 336,560 336,680 96,680 Z" Fill="#FF2060C0" Stroke="#FF000000" '
            'StrokeThickness="2"/>')
runs.append('<Path Data="M 400,560 h 200 v 120 h -200 z"><Path.Fill><LinearGradientBrush MappingMode="Absolute" '
            'StartPoint="400,0" EndPoint="600,0">%s</LinearGradientBrush></Path.Fill></Path>'
            % m.stops("LinearGradientBrush", [(0, "#FFFF0000"), (1, "#FF0000FF")]))
runs.append('<Path Data="M 96,720 L 496,720 496,960 96,960 Z"><Path.Fill><VisualBrush Viewbox="0,0,40,40" '
            'ViewboxUnits="Absolute" Viewport="96,720,60,60" ViewportUnits="Absolute" TileMode="Tile">'
            '<VisualBrush.Visual><Path Data="M 0,0 L 20,0 20,20 0,20 Z" Fill="#FFC00000"/></VisualBrush.Visual>'
            '</VisualBrush></Path.Fill></Path>')
b.write_package(os.path.join(sys.argv[2], "pages.xps"), 200, runs)
PY

xps="$work/pages.xps"
# Both must convert the package, or the timing compares failures.
"$orvane" xps to-pdf "$xps" -o "$work/ours.pdf" >/dev/null
xpstopdf "$xps" "$work/theirs.pdf"
hyperfine --runs 5 --warmup 1 --export-json "$work/topdf.json" \
  -n orvane "taskset -c 0 '$orvane' xps to-pdf '$xps' -o '$work/ours.pdf' >/dev/null" \
  -n xpstopdf "taskset -c 0 xpstopdf '$xps' '$work/theirs.pdf'" >/dev/null
python3 - "$work/topdf.json" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)" "$work/ours.pdf" "$work/theirs.pdf" <<'PY'
import json, os, sys
medians = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print("xps to pdf, 200 pages: orvane %.3f s, xpstopdf %.3f s: %.2f x (target 0.5)"
      % (medians["orvane"], medians["xpstopdf"], medians["orvane"] / medians["xpstopdf"]))
print("output: orvane %d bytes, xpstopdf %d bytes" % (os.path.getsize(sys.argv[4]), os.path.getsize(sys.argv[5])))
print("load average %s on %s processors" % (sys.argv[3], sys.argv[2]))
PY
