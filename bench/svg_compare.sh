#!/usr/bin/env bash
# SVG import side by side with rsvg-convert: the feature drawings and icons of
# tests/vector/orvane_svg_vs_peers.py (--seeds) and one 5 MB path-heavy drawing made here, each
# imported and saved by `orvane import` (one process per file) against `rsvg-convert -f pdf` of
# the same files. Prints both times, the ratio engine / peer (target: 0.7 or less) and the peak
# memory of each on the large drawing (target: ours at most rsvg's). With SVG_IMPORT_BENCH set to
# the benchmark program it runs over both too. Figures only from an optimised build.
# usage: svg_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: svg_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
rm -rf "$work" && mkdir -p "$work/set" "$work/out"
here="$(cd "$(dirname "$0")/.." && pwd)"
/usr/bin/python3 "$here/tests/vector/orvane_svg_vs_peers.py" --seeds "$work/set"
large="$work/large.svg"
/usr/bin/python3 - "$large" <<'PY'
import random, sys
random.seed(11)
parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">']
size = 0
while size < 5_000_000:
    x, y = random.uniform(0, 1000), random.uniform(0, 1000)
    d = "M%.2f %.2f" % (x, y) + "".join(
        " c%.2f %.2f %.2f %.2f %.2f %.2f" % tuple(random.uniform(-20, 20) for _ in range(6)) for _ in range(20)) + "z"
    piece = '<path d="%s" fill="#%06x" stroke="#000" stroke-width="0.5"/>' % (d, random.randrange(1 << 24))
    parts.append(piece)
    size += len(piece)
parts.append("</svg>")
open(sys.argv[1], "w").write("\n".join(parts))
PY
now() { date +%s.%N; }
files=("$work"/set/*.svg)
echo "set: ${#files[@]} files"

start=$(now)
for f in "${files[@]}"; do "$orvane" import "$f" -o "$work/out/ours.pdf" >/dev/null || true; done
ours=$(echo "$(now) - $start" | bc)
start=$(now)
for f in "${files[@]}"; do rsvg-convert -f pdf "$f" -o "$work/out/peer.pdf" || true; done
peer=$(echo "$(now) - $start" | bc)
printf 'set: orvane %.2f s, rsvg-convert %.2f s, ratio %.3f (target <= 0.7)\n' "$ours" "$peer" \
  "$(echo "$ours / $peer" | bc -l)"

start=$(now)
ours_kb=$( { /usr/bin/time -f '%M' "$orvane" import "$large" -o "$work/out/large.pdf" >/dev/null; } 2>&1 | tail -1)
ours=$(echo "$(now) - $start" | bc)
start=$(now)
peer_kb=$( { /usr/bin/time -f '%M' rsvg-convert -f pdf "$large" -o "$work/out/large_peer.pdf"; } 2>&1 | tail -1)
peer=$(echo "$(now) - $start" | bc)
printf 'large: orvane %.2f s (%s kB), rsvg-convert %.2f s (%s kB), ratio %.3f (target <= 0.7)\n' "$ours" \
  "$ours_kb" "$peer" "$peer_kb" "$(echo "$ours / $peer" | bc -l)"
if [ -n "${SVG_IMPORT_BENCH:-}" ]; then
  "$SVG_IMPORT_BENCH" "$work/set"
  "$SVG_IMPORT_BENCH" "$large"
fi
