#!/usr/bin/env bash
# `orvane font FILE --write OUT --glyphs LIST` writes a subset that fontTools, ttx, ftdump and
# otfinfo read as the source's glyphs, metrics and codes.
#   orvane_font_write_subset.sh ORVANE FONT LIST
set -euo pipefail
orvane=$1 font=$2 list=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tq-orvane-subset-XXXXXX)
trap 'rm -rf "$work"' EXIT
json=$("$orvane" font "$font" --write "$work/subset.ttf" --glyphs "$list")
size=$(stat -c %s "$work/subset.ttf")
grep -q "\"written\": $size}" <<<"$json" || { echo "JSON does not give the $size bytes written: $json"; exit 1; }
count=$(/usr/bin/python3 -c 'import sys; from fontTools.ttLib import TTFont; print(TTFont(sys.argv[1])["maxp"].numGlyphs)' "$work/subset.ttf")
/usr/bin/python3 "$here/check_written_font.py" sfnt "$work/subset.ttf" "$count"
/usr/bin/python3 "$here/check_subset.py" "$font" "$work/subset.ttf" "glyphs=$list"
echo "orvane subset agrees with its source"
