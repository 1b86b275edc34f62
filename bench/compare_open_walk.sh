#!/usr/bin/env bash
# Opening and walking PDF files (every object resolved, every stream decoded): the engine's
# host (`orvane walk`) side by side with `qpdf --check` on the same files, with the time ratio
# (target: at most 0.8 of qpdf's time) and the peak memory of both (GNU time). Then the
# in-process numbers of open_walk_bench.
# Needs ghostscript, qpdf, poppler-utils, python3 and time (scripts/install-deps.sh).
# Usage: bench/compare_open_walk.sh [build dir, default build-bench] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
reps=${2:-5}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane open_walk_bench >/dev/null
host="$build/samples/orvane"

files="$build/pdf-fixtures"
bash tests/data/make_fixtures.sh "$files" >/dev/null
# Larger files than the test set: 2000 pages of text, line art and an image each, as a classic
# file and with object streams.
cat >"$files/large.ps" <<'PS'
%!PS
/NimbusSans-Regular findfont 18 scalefont setfont
1 1 2000 { /n exch def
  72 700 moveto (Page ) show n 5 string cvs show
  680 -14 134 { 72 exch moveto (The quick brown fox jumps over the lazy dog 0123456789) show } for
  newpath 100 100 moveto 300 300 lineto n 10 mod 50 mul 120 lineto stroke
  gsave 100 400 translate 64 64 scale
  8 8 8 [8 0 0 8 0 0] {<00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff>} false 3 colorimage
  grestore showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode \
  -sOutputFile="$files/large_classic.pdf" "$files/large.ps"
qpdf --object-streams=generate "$files/large_classic.pdf" "$files/large_objstm.pdf"
list=(gs_classic.pdf cairo.pdf qpdf_objstm.pdf qpdf_linearized_objstm.pdf hybrid_free_listed.pdf
      gs_200_pages.pdf tree_1000_pages.pdf large_classic.pdf large_objstm.pdf)

# Wall time of `reps` runs in milliseconds.
run_ms() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf "%-28s %10s %10s %7s %12s %12s\n" file "orvane ms" "qpdf ms" ratio "orvane KB" "qpdf KB"
total_host=0
total_qpdf=0
for name in "${list[@]}"; do
  f="$files/$name"
  h=$(run_ms "$host" walk "$f")
  q=$(run_ms qpdf --check "$f")
  total_host=$((total_host + h))
  total_qpdf=$((total_qpdf + q))
  printf "%-28s %10d %10d %7s %12s %12s\n" "$name" "$h" "$q" \
    "$(python3 -c "print(f'{$h / max($q, 1):.2f}')")" "$(peak_kb "$host" walk "$f")" "$(peak_kb qpdf --check "$f")"
done
ratio=$(python3 -c "print(f'{$total_host / max($total_qpdf, 1):.2f}')")
echo "all files: orvane ${total_host} ms, qpdf ${total_qpdf} ms, ratio ${ratio} (target <= 0.80)"

echo
TQ_PDF_FIXTURES="$files" "$build/bench/open_walk_bench" "$files/large_classic.pdf" "$files/large_objstm.pdf" \
  --benchmark_filter='large|gs_200|tree_1000'
