#!/usr/bin/env bash
# The public annotation classes side by side with the engine and qpdf, in one run: every common
# and markup property of the 20,000 annotations of a 500-page file read through Page.Annots and
# the annotation classes, the same reads on the engine annotations, and qpdf --json of the file
# (targets: public at most 1.2x the engine and at most 1.0x qpdf --json); then 10,000 highlights
# with quadrilaterals added through Annots.Add and saved, beside qpdf rewriting that saved file
# (target: at most 1.0x). hyperfine, median of 5 with the lowest and highest run and the load
# average beside it; a missing peer fails.
# Usage: bench/runtime_annots_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine qpdf; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runtime_annots_bench >/dev/null
bench="$build/bench/runtime_annots_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --make "$work/annots20000.pdf"
"$bench" --blank "$work/blank500.pdf"
"$bench" --highlights "$work/blank500.pdf" "$work/highlights.pdf"
qpdf --check "$work/highlights.pdf" >/dev/null
hyperfine --runs 5 --warmup 1 --export-json "$work/read.json" \
  -n public "$bench --read public $work/annots20000.pdf" \
  -n engine "$bench --read engine $work/annots20000.pdf" \
  -n "qpdf --json" "qpdf --json $work/annots20000.pdf" >/dev/null
hyperfine --runs 5 --warmup 1 --export-json "$work/write.json" \
  -n highlights "$bench --highlights $work/blank500.pdf $work/out.pdf" \
  -n "qpdf rewrite" "qpdf $work/highlights.pdf $work/rewritten.pdf" >/dev/null
python3 - "$work/read.json" "$work/write.json" <<'PY'
import json, os, sys
def runs(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}
def shown(r):
    return "%.1f (%.1f-%.1f)" % (r["median"] * 1e3, min(r["times"]) * 1e3, max(r["times"]) * 1e3)
read, write = runs(sys.argv[1]), runs(sys.argv[2])
print("load average %.1f %.1f %.1f; median ms (lowest-highest) of 5 runs" % os.getloadavg())
pub, eng, qpdf = read["public"], read["engine"], read["qpdf --json"]
print("read: public %s  engine %s  qpdf --json %s" % (shown(pub), shown(eng), shown(qpdf)))
print("public/engine %.3f (target <= 1.2)  public/qpdf %.3f (target <= 1.0)"
      % (pub["median"] / eng["median"], pub["median"] / qpdf["median"]))
add, rewrite = write["highlights"], write["qpdf rewrite"]
print("write: 10,000 highlights added and saved %s  qpdf rewrite %s" % (shown(add), shown(rewrite)))
print("highlights/qpdf %.3f (target <= 1.0)" % (add["median"] / rewrite["median"]))
PY
