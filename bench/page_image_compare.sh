#!/usr/bin/env bash
# Page images against the peers, side by side in one hyperfine run per resolution (median of 5):
# `orvane page-image` of every page of the "mixed" set of render_bench.sh (the rendering test files
# of FIXTURE_DIR, hostile ones aside) at 96 and 150 dpi, one process a page as an application asks
# for one page image at a time, against `mutool draw -r D` and `pdftoppm -r D` of the same files,
# PNG from all three, written on tmpfs. Targets: ours at most 1.0x mutool and 0.5x pdftoppm; the
# figures are printed with their targets and a missed target ends with status 1.
#   page_image_compare.sh ORVANE [FIXTURE_DIR, default build-rel/tests/data/render]
set -euo pipefail
orvane="$(realpath "${1:?usage: page_image_compare.sh ORVANE [FIXTURE_DIR]}")"
fixtures="${2:-$(dirname "$0")/../build-rel/tests/data/render}"
for tool in hyperfine mutool pdftoppm qpdf python3; do
  command -v "$tool" >/dev/null || { echo "page_image_compare: $tool is missing" >&2; exit 1; }
done
[ -f "$fixtures/manifest.txt" ] || { echo "page_image_compare: no $fixtures/manifest.txt" >&2; exit 1; }
tmp="$(mktemp -d -p /dev/shm page-image-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The mixed set, each file with its page count (files qpdf cannot count stay out, as the peers
# would refuse them too).
list="$tmp/files"
: >"$list"
while read -r name kind _; do
  [ "$kind" = hostile ] && continue
  pages="$(qpdf --show-npages "$fixtures/$name" 2>/dev/null)" || continue
  printf '%s %s\n' "$fixtures/$name" "$pages" >>"$list"
done <"$fixtures/manifest.txt"
echo "mixed: $(wc -l <"$list") files, $(awk '{n += $2} END {print n}' "$list") pages"

status=0
for dpi in 96 150; do
  ours="" mutool="" poppler=""
  i=0
  while read -r pdf pages; do
    i=$((i + 1))
    for ((p = 1; p <= pages; p++)); do
      ours+="$orvane page-image '$pdf' $p -r $dpi -o '$tmp/o-$i-$p.png' >/dev/null; "
    done
    mutool+="mutool draw -q -c rgb -r $dpi -o '$tmp/m-$i-%d.png' '$pdf' 2>/dev/null; "
    poppler+="pdftoppm -r $dpi -png '$pdf' '$tmp/p-$i' 2>/dev/null; "
  done <"$list"
  hyperfine --runs 5 --warmup 1 --style none --export-json "$tmp/h.json" \
    -n orvane "$ours" -n mutool "$mutool" -n pdftoppm "$poppler" >/dev/null
  python3 - "$tmp/h.json" "$dpi" <<'PY' || status=1
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours, ok = runs["orvane"], True
for peer, limit in (("mutool", 1.0), ("pdftoppm", 0.5)):
    ratio = ours / runs[peer]
    ok &= ratio <= limit
    print("%s dpi: orvane page-image %.0f ms, %s %.0f ms: %.2fx (target <= %.1fx)"
          % (sys.argv[2], ours * 1e3, peer, runs[peer] * 1e3, ratio, limit))
sys.exit(0 if ok else 1)
PY
done
exit $status
