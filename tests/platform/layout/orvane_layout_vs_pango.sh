#!/usr/bin/env bash
# One line drawn by `orvane layout -o` against pango-view's drawing of the same line, both trimmed
# to their ink: PSNR at least 30 dB. pango-view's renderer here puts every glyph on a whole pixel,
# while layouts place glyphs at their exact advances; the two differ by up to half a pixel a glyph.
# usage: orvane_layout_vs_pango.sh ORVANE
set -euo pipefail
orvane="${1:?usage: orvane_layout_vs_pango.sh ORVANE}"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
text="Quick brown foxes jump over 13 lazy dogs; AVA Wolf ffi."
"$orvane" layout --family "Liberation Sans" --size 24 --width 2000 --no-wrap -o "$folder/ours.png" "$text" >/dev/null
pango-view -q --pixels --hinting=none --hint-metrics=off --subpixel-positions --font="Liberation Sans 24" \
  -o "$folder/pango.png" --text="$text"
for name in ours pango; do
  convert "$folder/$name.png" -background white -alpha remove -colorspace Gray -trim +repage "$folder/$name-ink.png"
done
size="$(identify -format '%w %h\n' "$folder/ours-ink.png" "$folder/pango-ink.png" |
  awk '{ if ($1 > w) w = $1; if ($2 > h) h = $2 } END { print w "x" h }')"
for name in ours pango; do
  convert "$folder/$name-ink.png" -background white -gravity northwest -extent "$size" "$folder/$name-box.png"
done
psnr="$(compare -metric PSNR "$folder/ours-box.png" "$folder/pango-box.png" null: 2>&1 || true)"
python3 -c 'import sys
v = sys.argv[1]
value = float("inf") if v.startswith("inf") else float(v.split()[0])
print("PSNR %s dB" % v)
sys.exit(0 if value >= 30 else 1)' "$psnr"
echo "one line agrees with pango"
