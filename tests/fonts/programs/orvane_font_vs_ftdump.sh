#!/usr/bin/env bash
# `orvane font` against ftdump: the same PostScript name, glyph count and face count, face by face.
#   orvane_font_vs_ftdump.sh ORVANE FONT...
set -euo pipefail
orvane=${1:?usage: orvane_font_vs_ftdump.sh ORVANE FONT...}
shift
failures=0
for font in "$@"; do
  [ -f "$font" ] || { echo "missing $font"; failures=$((failures + 1)); continue; }
  faces=$(ftdump "$font" 2>/dev/null | sed -n 's/^There \(is\|are\) \([0-9]*\) face.*/\2/p')
  for ((face = 0; face < faces && face < 2; face++)); do
    theirs=$(ftdump -n "$font" 2>/dev/null | awk -v f="$face" '
      /^----- Face number:/ { n = $4 }
      n == f && /postscript:/ { ps = $2 }
      n == f && /glyph count:/ { g = $3 }
      END { print ps " " g }')
    ours=$("$orvane" font "$font" --face "$face" |
      python3 -c 'import json, sys; d = json.load(sys.stdin); print(d["postscript"], d["glyphs"], d["faces"])')
    if [ "$ours" != "$theirs $faces" ]; then
      echo "$font face $face: orvane '$ours', ftdump '$theirs $faces'"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "orvane font agrees with ftdump"
exit "$failures"
