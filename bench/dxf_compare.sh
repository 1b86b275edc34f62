#!/usr/bin/env bash
# DXF import side by side with ezdxf: a 50 MB drawing of lines and polylines (made here by
# ezdxf), imported and saved by `orvane import` in one run, against `ezdxf.readfile` of the same
# file (parsing only, by the Debian Python). Prints both times and the ratio engine / peer
# (target: 0.1 or less). With DXF_IMPORT_BENCH set to the benchmark program it runs too.
# usage: dxf_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: dxf_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
rm -rf "$work" && mkdir -p "$work"
drawing="$work/large.dxf"
/usr/bin/python3 - "$drawing" <<'PY'
import os, random, sys
import ezdxf
path = sys.argv[1]
random.seed(7)
doc = ezdxf.new("R2000")
msp = doc.modelspace()


def batch():
    for _ in range(20000):
        x, y = random.uniform(0, 10000), random.uniform(0, 10000)
        msp.add_line((x, y), (x + random.uniform(-50, 50), y + random.uniform(-50, 50)))
    for _ in range(2000):
        x, y = random.uniform(0, 10000), random.uniform(0, 10000)
        points = [(x + 10 * i, y + random.uniform(-20, 20), random.choice((0, 0, 0.3, -0.5))) for i in range(8)]
        msp.add_lwpolyline(points, format="xyb", close=random.random() < 0.5)


# One batch measures what a batch adds to the text file; enough of them make about 50 MB.
batch()
doc.saveas(path)
first = os.path.getsize(path)
for _ in range(max(0, -(-50 * 1000 * 1000 // first) - 1)):
    batch()
doc.saveas(path)
PY
ls -l "$drawing" | awk '{printf "drawing: %.1f MB\n", $5 / 1e6}'
now() { date +%s.%N; }

start=$(now)
"$orvane" import "$drawing" -o "$work/large.pdf" >"$work/ours.json"
ours=$(echo "$(now) - $start" | bc)

start=$(now)
/usr/bin/python3 -c 'import sys, ezdxf; ezdxf.readfile(sys.argv[1])' "$drawing"
peer=$(echo "$(now) - $start" | bc)

printf 'orvane import and save: %.2f s\nezdxf.readfile: %.2f s\nratio: %.3f (target <= 0.1)\n' \
  "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
if [ -n "${DXF_IMPORT_BENCH:-}" ]; then "$DXF_IMPORT_BENCH" "$drawing"; fi
