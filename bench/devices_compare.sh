#!/usr/bin/env bash
# Devices side by side in one hyperfine run per comparison (the median of 5 runs): a 10-page
# feeder scan at 150 dpi in colour through the acquisition document (`orvane scan --feeder`)
# beside `scanimage --batch` of the same pages on SANE's test backend, both writing PNG files
# (target at most 1.1); and
# every file of the "mixed" set (the rendering test files of FIXTURE_DIR, hostile ones aside)
# printed in mode 1 through the public provider and the print system's task (`orvane print
# --public`) beside the engine provider driven directly (target at most 1.05) and
# `pdftocairo -pdf` (target at most 1.0). The ratios are printed; the script does not judge them.
#   devices_compare.sh ORVANE FIXTURE_DIR
set -euo pipefail
orvane="$(realpath "${1:?usage: devices_compare.sh ORVANE FIXTURE_DIR}")"
fixtures="${2:?usage: devices_compare.sh ORVANE FIXTURE_DIR}"
for tool in hyperfine scanimage pdftocairo; do
  command -v "$tool" >/dev/null || { echo "devices_compare: $tool is missing" >&2; exit 1; }
done
[ -f "$fixtures/manifest.txt" ] || { echo "devices_compare: no manifest in $fixtures" >&2; exit 1; }
tmp="$(mktemp -d -p /dev/shm devices-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/sane" "$tmp/temp" "$tmp/scan" "$tmp/peer" "$tmp/mixed" "$tmp/out"
echo test >"$tmp/sane/dll.conf"
sed 's/^test-picture.*/test-picture "Color pattern"/' /etc/sane.d/test.conf >"$tmp/sane/test.conf"
export SANE_CONFIG_DIR="$tmp/sane" TQ_TEMP_FOLDER="$tmp/temp"

# The median of a hyperfine JSON's commands, in command order.
medians() { python3 -c 'import json,sys; print(" ".join("%.4f" % r["median"] for r in json.load(open(sys.argv[1]))["results"]))' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

hyperfine --warmup 1 --runs 5 --export-json "$tmp/scan.json" \
  -n ours "$orvane scan --device test:0 --feeder --mode color --dpi 150 -o '$tmp/scan/p%d.png' >/dev/null" \
  -n scanimage "scanimage -d test:0 --source 'Automatic Document Feeder' --mode Color --resolution 150 --format=png --batch='$tmp/peer/p%d.png' 2>/dev/null"
read -r scan_ours scan_peer < <(medians "$tmp/scan.json")

while read -r name kind _; do
  [ "$kind" = hostile ] || cp "$fixtures/$name" "$tmp/mixed/"
done <"$fixtures/manifest.txt"
public="" direct="" cairo=""
for pdf in "$tmp/mixed"/*.pdf; do
  base="$(basename "$pdf" .pdf)"
  public+="$orvane print '$pdf' --public --per-page-paper --mode 1 -o '$tmp/out/t-$base.pdf' >/dev/null; "
  direct+="$orvane print '$pdf' --per-page-paper --mode 1 -o '$tmp/out/o-$base.pdf' >/dev/null; "
  cairo+="pdftocairo -pdf '$pdf' '$tmp/out/c-$base.pdf'; "
done
hyperfine --warmup 1 --runs 5 --export-json "$tmp/print.json" \
  -n "print task" "$public" -n "engine provider" "$direct" -n "pdftocairo -pdf" "$cairo"
read -r print_task print_direct print_cairo < <(medians "$tmp/print.json")

echo "feeder scan, 10 pages at 150 dpi: ours ${scan_ours} s, scanimage --batch ${scan_peer} s," \
  "ratio $(ratio "$scan_ours" "$scan_peer") (target <= 1.1)"
echo "mixed set in mode 1 ($(ls "$tmp/mixed" | wc -l) files): print task ${print_task} s, engine provider" \
  "${print_direct} s, pdftocairo ${print_cairo} s; task/engine $(ratio "$print_task" "$print_direct")" \
  "(target <= 1.05), task/pdftocairo $(ratio "$print_task" "$print_cairo") (target <= 1.0)"
