#!/usr/bin/env bash
# The public PDF document class side by side with the engine document and qpdf, in one run:
# open, a walk over every page's annotations and fonts, and a full save of a 200-page gs file
# with a note on every page through Document, the same on PDF::CDoc, and
# qpdf --json of the file (hyperfine, median of 5; targets: public at most 1.1x the engine and
# at most 1.0x qpdf --json), then runtime_document_bench for the in-process figures and the
# generated getter (at most 50 ns a call). A missing peer fails.
# Usage: bench/runtime_document_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine qpdf gs; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runtime_document_bench >/dev/null
work="$(pwd)/$build/runtime-files"
mkdir -p "$work"
file="$work/doc200-notes.pdf"
if [ ! -f "$file" ]; then
  ps="$work/doc200-notes.ps"
  {
    echo "%!PS"
    echo "/Helvetica findfont 11 scalefont setfont"
    for p in $(seq 200); do
      for l in $(seq 60); do echo "40 $((760 - l * 12)) moveto (Page $p line $l of the benchmark document) show"; done
      echo "[ /Rect [40 20 140 40] /Contents (Note on page $p) /Subtype /Text /ANN pdfmark"
      echo "showpage"
    done
  } >"$ps"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$file" "$ps"
  rm -f "$ps"
fi
bench="$build/bench/runtime_document_bench"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine --runs 5 --warmup 1 --export-json "$json" \
  -n public "$bench --once public $file" \
  -n engine "$bench --once engine $file" \
  -n "qpdf --json" "qpdf --json $file" >/dev/null
python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
pub, eng, qpdf = results["public"], results["engine"], results["qpdf --json"]
print("median ms: public %.1f  engine %.1f  qpdf --json %.1f" % (pub * 1e3, eng * 1e3, qpdf * 1e3))
print("public/engine %.3f (target <= 1.1)  public/qpdf %.3f (target <= 1.0)" % (pub / eng, pub / qpdf))
PY
TQ_DOCUMENT_FILE="$file" "$bench" --benchmark_filter=GeneratedGetter
