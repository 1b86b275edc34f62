#!/usr/bin/env bash
# One line drawn by `orvane layout -o` against pango-view's drawing of the same line, both trimmed
# to their ink: PSNR at least 30 dB. pango-view's own PNG output puts every glyph on a whole pixel,
# while layouts place glyphs at their exact advances, so the peer's line is taken as SVG (which
# keeps its glyph positions exactly, as outlines) and rasterised at one unit a pixel.
# usage: orvane_layout_vs_pango.sh ORVANE
set -euo pipefail
orvane="${1:?usage: orvane_layout_vs_pango.sh ORVANE}"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
text="Quick brown foxes jump over 13 lazy dogs; AVA Wolf ffi."
"$orvane" layout --family "Liberation Sans" --size 24 --width 2000 --no-wrap -o "$folder/ours.png" "$text" >/dev/null
pango-view -q --pixels --hinting=none --hint-metrics=off --subpixel-positions --font="Liberation Sans 24" \
  -o "$folder/pango.svg" --text="$text"
# The drawing is in points, one a pixel at 72 dpi.
rsvg-convert --dpi-x 72 --dpi-y 72 -o "$folder/pango.png" "$folder/pango.svg"
for name in ours pango; do
  convert "$folder/$name.png" -background white -alpha remove -colorspace Gray -trim +repage "$folder/$name-ink.png"
done
sizes="$(identify -format '%w %h\n' "$folder/ours-ink.png" "$folder/pango-ink.png")"
echo "ink boxes: $(echo $sizes)"
# Lines of different lengths or heights are not the same line, whatever their pixels say.
echo "$sizes" | awk 'NR == 1 { w = $1; h = $2 } NR == 2 { d = $1 - w; e = $2 - h
  if (d < -1 || d > 1 || e < -1 || e > 1) { print "ink boxes differ"; exit 1 } }'
size="$(echo "$sizes" | awk '{ if ($1 > w) w = $1; if ($2 > h) h = $2 } END { print w "x" h }')"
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
