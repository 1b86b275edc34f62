#!/usr/bin/env bash
# The committed save of text_editor_bench beside qpdf rewriting the same document.
# usage: text_editor_compare.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: text_editor_compare.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/text_editor_bench" --write-fixture "$work/typed.pdf"
"$build/bench/text_editor_bench" --benchmark_filter=BM_CommitAndSave --benchmark_min_time=0.5
start=$(date +%s%N)
for _ in 1 2 3 4 5 6 7 8 9 10; do qpdf "$work/typed.pdf" "$work/out.pdf"; done
end=$(date +%s%N)
echo "qpdf rewrite: $(( (end - start) / 10000000 )) ms per file (mean of 10)"
