#!/usr/bin/env bash
# `orvane font IN --write OUT` (conversion to TrueType) against
# `fontforge -lang=ff -c 'Open($1); Generate($2)' IN OUT.ttf`, side by side with hyperfine, on
# NimbusSans .t1 and the bare CFF program of texgyretermes-math (extracted into a temporary
# folder). Prints the mean times and the ratio orvane / fontforge (target: at most 1.0).
# usage: font_write_compare.sh ORVANE
set -euo pipefail
orvane="${1:?usage: font_write_compare.sh ORVANE}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/texgyretermes-math.cff" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont("/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf")
open(sys.argv[1], "wb").write(font.getTableData("CFF "))
PY

printf "%-28s %10s %10s %7s\n" font orvane_ms fontforge_ms ratio
for input in /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1 "$work/texgyretermes-math.cff"; do
  hyperfine --warmup 2 --min-runs 10 --export-json "$work/result.json" \
    "$orvane font $input --write $work/orvane.ttf" \
    "fontforge -quiet -lang=ff -c 'Open(\$1); Generate(\$2)' $input $work/fontforge.ttf" >/dev/null 2>&1
  python3 - "$work/result.json" "$(basename "$input")" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, peer = results[0]["mean"] * 1000, results[1]["mean"] * 1000
print("%-28s %10.2f %10.2f %7.2f" % (sys.argv[2], ours, peer, ours / peer))
PY
done
