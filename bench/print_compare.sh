#!/usr/bin/env bash
# Printing speed and size against poppler, side by side in one hyperfine run per comparison (the
# median of 5 runs, one thread each): every file of the "mixed" set (the rendering test files of
# FIXTURE_DIR, hostile ones aside) printed in mode 1 (vectors, text as outlines) against
# `pdftocairo -pdf`, which writes through the same PDF surface, with the sizes of the files
# written; and in mode 2 (each sheet a bitmap) at 300 dpi against `pdftoppm -r 300 -png`. The
# paper of every sheet is the page's own standard size. Mode 1 runs at 300 dpi, with its sizes at
# 96 and 150 dpi beside. The figures are reported, never judged.
#   print_compare.sh ORVANE FIXTURE_DIR
set -euo pipefail
orvane="$(realpath "${1:?usage: print_compare.sh ORVANE FIXTURE_DIR}")"
fixtures="${2:?usage: print_compare.sh ORVANE FIXTURE_DIR}"
for tool in hyperfine pdftocairo pdftoppm; do
  command -v "$tool" >/dev/null || { echo "print_compare: $tool is missing" >&2; exit 1; }
done
[ -f "$fixtures/manifest.txt" ] || { echo "print_compare: no manifest in $fixtures" >&2; exit 1; }
tmp="$(mktemp -d -p /dev/shm print-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/mixed" "$tmp/out"
while read -r name kind _; do
  [ "$kind" = hostile ] || cp "$fixtures/$name" "$tmp/mixed/"
done <"$fixtures/manifest.txt"

vector="" cairo="" bitmap="" poppler=""
for pdf in "$tmp/mixed"/*.pdf; do
  base="$(basename "$pdf" .pdf)"
  vector+="$orvane print '$pdf' --per-page-paper --mode 1 -o '$tmp/out/o-$base.pdf' >/dev/null; "
  cairo+="pdftocairo -pdf '$pdf' '$tmp/out/c-$base.pdf'; "
  bitmap+="$orvane print '$pdf' --per-page-paper --mode 2 --dpi 300 -o '$tmp/out/b-$base.pdf' >/dev/null; "
  poppler+="pdftoppm -r 300 -png '$pdf' '$tmp/out/p-$base'; "
done

median() {
  python3 -c 'import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print(" ".join("%.1f" % r[n] for n in sys.argv[2:]))' "$@"
}

hyperfine --runs 5 --warmup 1 --style none --export-json "$tmp/v.json" -n orvane "$vector" -n pdftocairo "$cairo" \
  >/dev/null 2>&1 || { echo "print_compare: a mode 1 run failed" >&2; exit 1; }
read -r ours theirs < <(median "$tmp/v.json" orvane pdftocairo)
ours_bytes=$(cat "$tmp"/out/o-*.pdf | wc -c)
cairo_bytes=$(cat "$tmp"/out/c-*.pdf | wc -c)
# What mode 1 cannot keep as vectors (function-based shadings, knockout groups, the alpha of soft
# masks) is drawn at --dpi: the sizes at lower resolutions, once each.
for dpi in 96 150; do
  for pdf in "$tmp/mixed"/*.pdf; do
    "$orvane" print "$pdf" --per-page-paper --mode 1 --dpi "$dpi" -o "$tmp/out/d$dpi-$(basename "$pdf")" >/dev/null
  done
done
bytes_96=$(cat "$tmp"/out/d96-*.pdf | wc -c)
bytes_150=$(cat "$tmp"/out/d150-*.pdf | wc -c)
rm -f "$tmp"/out/*
hyperfine --runs 5 --warmup 1 --style none --export-json "$tmp/b.json" -n orvane "$bitmap" -n pdftoppm "$poppler" \
  >/dev/null 2>&1 || { echo "print_compare: a mode 2 run failed" >&2; exit 1; }
read -r ours2 theirs2 < <(median "$tmp/b.json" orvane pdftoppm)
python3 -c '
import sys
o, c, ob, cb, o2, p2, b96, b150 = map(float, sys.argv[1:])
print("%-22s %12s %12s %9s %12s %12s %9s" % ("comparison", "orvane_ms", "peer_ms", "ratio", "orvane_bytes",
      "peer_bytes", "ratio"))
print("%-22s %12.1f %12.1f %8.2fx %12d %12d %8.2fx" % ("mode 1 vs pdftocairo", o, c, o / c, ob, cb, ob / cb))
print("%-22s %12.1f %12.1f %8.2fx" % ("mode 2 vs pdftoppm 300", o2, p2, o2 / p2))
for dpi, b in (("96", b96), ("150", b150)):
    print("%-22s %12s %12s %9s %12d %12d %8.2fx" % ("mode 1 at " + dpi + " dpi", "", "", "", b, cb, b / cb))' \
  "$ours" "$theirs" "$ours_bytes" "$cairo_bytes" "$ours2" "$theirs2" "$bytes_96" "$bytes_150"
echo "targets: mode 1 <= 1.0x pdftocairo -pdf with output <= 1.5x its size; mode 2 at 300 dpi <= 1.2x pdftoppm -r 300 -png"
