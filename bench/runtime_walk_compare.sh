#!/usr/bin/env bash
# The public form, outline and structure classes side by side with the engine and the peers, in
# one run (hyperfine, median of 20 after 3 warm-ups), on the files of make_runtime_walk_files.py:
# - every field of a 2,000-field form with its name, value, kind and widgets through
#   Document.FormFields, the same walk on PDF::CFormFields, and qpdf --json of the file
#   (targets: public at most 1.2x the engine and at most 1.0x qpdf --json);
# - the whole outline and structure tree of a 1,000-page tagged file through the public classes,
#   the same on the engine, mutool show FILE outline and qpdf --json of the file (target: public
#   at most 1.0x the two peers' medians added).
# Both routes of each walk must report the same counts, and the form walk the counts of qpdf's
# form JSON (fields, widgets, checked widgets) and the tree walk mutool's outline items; then the
# instruction counts of both routes under callgrind (when valgrind is there) and
# runtime_walk_bench's in-process figures. A missing peer fails.
# Usage: bench/runtime_walk_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in hyperfine qpdf mutool python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target runtime_walk_bench >/dev/null
work="$(pwd)/$build/runtime-walk-files"
python3 bench/make_runtime_walk_files.py "$work"
form="$work/form-2000.pdf"
tree="$work/tagged-outline-1000.pdf"
bench="$build/bench/runtime_walk_bench"

for walk in form tree; do
  file=$form
  [ "$walk" = tree ] && file=$tree
  pub=$("$bench" --print "$walk-public" "$file")
  eng=$("$bench" --print "$walk-engine" "$file")
  echo "$walk walk: $pub"
  [ "$pub" = "$eng" ] || { echo "the engine walk read otherwise: $eng" >&2; exit 1; }
done
# The form walk's fields, widgets and checked widgets as qpdf counts them.
peer=$(qpdf --json=2 --json-key=acroform "$form" | python3 -c '
import json, sys
fields = json.load(sys.stdin)["acroform"]["fields"]
checked = sum(1 for f in fields if f["fieldtype"] == "/Btn" and f["annotation"]["appearancestate"] not in ("", "/Off"))
print("items %d parts %d checked %d" % (len({f["fullname"] for f in fields}), len(fields), checked))')
ours=$("$bench" --print form-public "$form" | cut -d" " -f1-6)
[ "$ours" = "$peer" ] || { echo "qpdf counts the form otherwise: $peer" >&2; exit 1; }
# The outline items as mutool lists them, one a line.
peer=$(mutool show "$tree" outline | wc -l)
ours=$("$bench" --print tree-public "$tree" | sed 's/.* outline //')
[ "$ours" = "$peer" ] || { echo "mutool lists $peer outline items, the walk met $ours" >&2; exit 1; }

json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine -N --runs 20 --warmup 3 --export-json "$json" \
  -n form-public "$bench --once form-public $form" \
  -n form-engine "$bench --once form-engine $form" \
  -n "form qpdf --json" "qpdf --json $form" \
  -n tree-public "$bench --once tree-public $tree" \
  -n tree-engine "$bench --once tree-engine $tree" \
  -n "tree mutool outline" "mutool show $tree outline" \
  -n "tree qpdf --json" "qpdf --json $tree" >/dev/null
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1e3 for x in json.load(open(sys.argv[1]))["results"]}
pub, eng, qpdf = r["form-public"], r["form-engine"], r["form qpdf --json"]
print("form, median ms: public %.1f  engine %.1f  qpdf --json %.1f" % (pub, eng, qpdf))
print("  public/engine %.3f (target <= 1.2)  public/qpdf %.3f (target <= 1.0)" % (pub / eng, pub / qpdf))
pub, eng, mutool, qpdf = r["tree-public"], r["tree-engine"], r["tree mutool outline"], r["tree qpdf --json"]
print("outline and structure, median ms: public %.1f  engine %.1f  mutool show outline %.1f  qpdf --json %.1f"
      % (pub, eng, mutool, qpdf))
print("  public/(mutool + qpdf) %.3f (target <= 1.0)  public/engine %.3f" % (pub / (mutool + qpdf), pub / eng))
PY
# Instructions of each route under callgrind, a ratio that a busy machine does not move.
if command -v valgrind >/dev/null; then
  for walk in form tree; do
    file=$form
    [ "$walk" = tree ] && file=$tree
    for route in public engine; do
      valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" --once "$walk-$route" "$file" 2>&1 |
        sed -n "s/.*Collected : \([0-9]*\).*/\1/p" >"$json.$route"
    done
    python3 -c "import sys; p, e = (int(open(f).read()) for f in sys.argv[1:]); print('$walk, instructions: public/engine %.3f' % (p / e))" \
      "$json.public" "$json.engine"
  done
  rm -f "$json.public" "$json.engine"
fi
TQ_RUNTIME_WALK_FILES="$work" "$bench"
