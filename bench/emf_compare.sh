#!/usr/bin/env bash
# Metafile import side by side with the peers, over every fixture of the fixture program in one
# run each: `orvane import` (import and full save) against `emf2svg-conv`, and `orvane import`
# plus `pdftoppm -r 96` against one `soffice --convert-to pdf` batch. Prints each total and the
# ratio engine / peer (targets: 0.5 and 0.5).
# With EMF_IMPORT_BENCH set to the benchmark program, the import and save of all fixtures in one
# process (what the engine costs without a process start per file) is compared as well.
# usage: emf_compare.sh ORVANE MAKE_EMF_FIXTURES [WORKDIR]
set -euo pipefail
orvane="${1:?usage: emf_compare.sh ORVANE MAKE_EMF_FIXTURES [WORKDIR]}"
maker="${2:?usage: emf_compare.sh ORVANE MAKE_EMF_FIXTURES [WORKDIR]}"
work="${3:-$(mktemp -d)}"
rm -rf "$work" && mkdir -p "$work/fx" "$work/ours" "$work/svg" "$work/lo"
"$maker" "$work/fx"
files=()
for f in "$work"/fx/*.emf; do
  case "$(basename "$f")" in hostile_*) ;; *) files+=("$f") ;; esac
done
now() { date +%s.%N; }

start=$(now)
for f in "${files[@]}"; do "$orvane" import "$f" -o "$work/ours/$(basename "$f" .emf).pdf" >/dev/null; done
ours_save=$(echo "$(now) - $start" | bc)

start=$(now)
for f in "${files[@]}"; do emf2svg-conv -i "$f" -o "$work/svg/$(basename "$f" .emf).svg" >/dev/null 2>&1 || true; done
peer_svg=$(echo "$(now) - $start" | bc)

start=$(now)
for f in "${files[@]}"; do
  n=$(basename "$f" .emf)
  "$orvane" import "$f" -o "$work/ours/$n.pdf" >/dev/null
  pdftoppm -r 96 -png "$work/ours/$n.pdf" "$work/ours/$n" >/dev/null
done
ours_render=$(echo "$(now) - $start" | bc)

start=$(now)
HOME="$work" soffice --headless -env:UserInstallation="file://$work/profile" --convert-to pdf --outdir "$work/lo" \
  "${files[@]}" >/dev/null 2>&1
peer_lo=$(echo "$(now) - $start" | bc)

printf 'import + save      %6.3f s   emf2svg-conv   %6.3f s   ratio %.2f (target 0.5)\n' \
  "$ours_save" "$peer_svg" "$(echo "$ours_save / $peer_svg" | bc -l)"
printf 'import + pdftoppm  %6.3f s   soffice batch  %6.3f s   ratio %.2f (target 0.5)\n' \
  "$ours_render" "$peer_lo" "$(echo "$ours_render / $peer_lo" | bc -l)"
if [ -n "${EMF_IMPORT_BENCH:-}" ]; then
  in_process=$("$EMF_IMPORT_BENCH" "$work/fx" --benchmark_filter=BM_ImportAndSaveAllFixtures \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ImportAndSaveAllFixtures/ {print $3 / 1000}')
  printf 'in one process     %6.3f s   emf2svg-conv   %6.3f s   ratio %.2f (target 0.5)\n' \
    "$in_process" "$peer_svg" "$(echo "$in_process / $peer_svg" | bc -l)"
fi
