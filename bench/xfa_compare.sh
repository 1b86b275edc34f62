#!/usr/bin/env bash
# Loading the XFA packets of a 5,000-field form (50 subforms of 100 text, numeric and check-button
# fields, with their data) and binding every field (xfa_bench) beside `xmllint --noout` over the
# same bytes. Each side runs three times; the medians are compared (the spread is shown) and the
# target is at most 1.5 of the peer's time.
# Then one XFA page (the rendering fixture of tests/data/make_form_fixtures.py) read from its
# packets and drawn at 150 dpi (xfa_bench RenderPage) beside `mutool draw` of its plain PDF
# reference page at 150 dpi (a PPM, the cheapest output); the target is at most 1.0.
#   xfa_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON and the orvane sample)
set -euo pipefail
status=0
build=${1:?usage: xfa_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
kinds = ["<ui><textEdit/></ui>", "<ui><numericEdit/></ui>",
         "<ui><checkButton/></ui><items><integer>1</integer><integer>0</integer></items>"]
fields, data, names = [], [], []
for p in range(50):
    fields.append('<subform name="page%d">' % p)
    data.append("<page%d>" % p)
    for f in range(100):
        ui = kinds[f % 3]
        fields.append('<field name="f%d" w="40mm" h="8mm">%s'
                      '<caption><value><text>Field %d</text></value></caption></field>' % (f, ui, f))
        data.append("<f%d>%s</f%d>" % (f, "1" if f % 3 == 2 else "value %d.%d" % (p, f), f))
        names.append("form1.page%d.f%d" % (p, f))
    fields.append("</subform>")
    data.append("</page%d>" % p)
xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">\n'
       '<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/"><subform name="form1">' + "\n".join(fields) +
       '</subform></template>\n<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data><form1>' +
       "\n".join(data) + "</form1></xfa:data></xfa:datasets>\n</xdp:xdp>\n")
open(work + "/packets.xml", "w").write(xml)
open(work + "/names.txt", "w").write("\n".join(names) + "\n")
PY
summary() { sort -n | awk '{t[NR] = $1} END {printf "%.1f (%.1f-%.1f)\n%s\n", t[2], t[1], t[3], t[2]}'; }
peer=$(for _ in 1 2 3; do
  start=$(date +%s%N)
  xmllint --noout "$work/packets.xml"
  echo "scale=3; ($(date +%s%N) - $start) / 1000000" | bc
done | summary)
ours=$(TQ_XFA_BENCH_FILE="$work/packets.xml" TQ_XFA_BENCH_NAMES="$work/names.txt" "$build/bench/xfa_bench" \
  --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 == "\"LoadAndBind\"" {print $3}' | summary)
echo "5,000 XFA fields loaded and bound ($(wc -c <"$work/packets.xml") bytes), median of 3 (spread)"
echo "xmllint --noout: $(echo "$peer" | head -n 1) ms"
echo "ours:            $(echo "$ours" | head -n 1) ms"
awk -v o="$(echo "$ours" | tail -n 1)" -v p="$(echo "$peer" | tail -n 1)" \
  'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.5)\n", r; exit (r <= 1.5) ? 0 : 1 }' || status=1

here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 "$here/../tests/data/make_form_fixtures.py" "$work/forms" >/dev/null
"$build/samples/orvane" xfa "$work/forms/xfa_render.pdf" --packets |
  /usr/bin/python3 -c 'import json, sys; sys.stdout.buffer.write(b"".join(json.loads(l)["bytes"].encode("latin-1") for l in sys.stdin))' \
  >"$work/page.xml"
peer=$(for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  mutool draw -q -r 150 -o "$work/ref.ppm" "$work/forms/xfa_render.ref.pdf" 1 2>/dev/null
  echo "scale=3; ($(date +%s%N) - $start) / 1000000" | bc
done | sort -n | awk '{t[NR] = $1} END {printf "%.1f (%.1f-%.1f)\n%s\n", t[3], t[1], t[5], t[3]}')
ours=$(TQ_XFA_BENCH_PAGE="$work/page.xml" "$build/bench/xfa_bench" --benchmark_filter=RenderPage \
  --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 == "\"RenderPage\"" {print $3}' | sort -n |
  awk '{t[NR] = $1} END {printf "%.1f (%.1f-%.1f)\n%s\n", t[3], t[1], t[5], t[3]}')
# The whole command beside it, as mutool is timed: process start, file, render and a PPM written.
whole=$(for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$build/samples/orvane" render "$work/forms/xfa_render.pdf" --xfa -r 150 -o "$work/ours.ppm" >/dev/null
  echo "scale=3; ($(date +%s%N) - $start) / 1000000" | bc
done | sort -n | awk '{t[NR] = $1} END {printf "%.1f (%.1f-%.1f)\n", t[3], t[1], t[5]}')
echo "one XFA page at 150 dpi, median of 5 (spread); load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "mutool draw of the reference page: $(echo "$peer" | head -n 1) ms"
echo "ours:                              $(echo "$ours" | head -n 1) ms"
echo "orvane render --xfa (whole command): $whole ms"
awk -v o="$(echo "$ours" | tail -n 1)" -v p="$(echo "$peer" | tail -n 1)" \
  'BEGIN { r = o / p; printf "ratio: %.2f (target <= 1.0)\n", r; exit (r <= 1.0) ? 0 : 1 }' || status=1
exit $status
