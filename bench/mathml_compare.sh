#!/usr/bin/env bash
# MathML import side by side with LibreOffice Math, over the formula gallery in one run each:
# `orvane import` per file (import and full save, a process per file) and the benchmark program
# (the same work in one process) against one `soffice --convert-to pdf` batch of the same files.
# Prints each total and the ratio engine / peer (target: 1.0).
# usage: mathml_compare.sh ORVANE MATHML_IMPORT_BENCH [WORKDIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
orvane="${1:?usage: mathml_compare.sh ORVANE MATHML_IMPORT_BENCH [WORKDIR]}"
bench="${2:?usage: mathml_compare.sh ORVANE MATHML_IMPORT_BENCH [WORKDIR]}"
work="${3:-$(mktemp -d)}"
rm -rf "$work" && mkdir -p "$work/ours" "$work/lo"
/usr/bin/python3 "$here/../tests/data/make_mathml_fixtures.py" "$work/fx"
files=("$work"/fx/gallery/*.mml)
now() { date +%s.%N; }

start=$(now)
for f in "${files[@]}"; do "$orvane" import "$f" -o "$work/ours/$(basename "$f" .mml).pdf" >/dev/null; done
ours=$(echo "$(now) - $start" | bc)

in_process=$("$bench" "$work/fx/gallery" --benchmark_filter=BM_ImportAndSaveGallery \
  --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ImportAndSaveGallery/ {print $3 / 1000}')

# One warm-up batch, so that the profile is made before the timed one.
HOME="$work" soffice --headless -env:UserInstallation="file://$work/profile" --convert-to pdf \
  --outdir "$work/lo" "${files[0]}" >/dev/null 2>&1 || true
start=$(now)
HOME="$work" soffice --headless -env:UserInstallation="file://$work/profile" --convert-to pdf --outdir "$work/lo" \
  "${files[@]}" >/dev/null 2>&1
peer=$(echo "$(now) - $start" | bc)
made=$(find "$work/lo" -name '*.pdf' | wc -l)

printf '%d formulas; soffice made %d PDF files\n' "${#files[@]}" "$made"
printf 'orvane import      %6.3f s   soffice batch  %6.3f s   ratio %.2f (target 1.0)\n' \
  "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
printf 'in one process     %6.3f s   soffice batch  %6.3f s   ratio %.2f (target 1.0)\n' \
  "$in_process" "$peer" "$(echo "$in_process / $peer" | bc -l)"
