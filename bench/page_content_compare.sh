#!/bin/sh
# The page-content benchmark in an optimised build: the drag frames against the 16 ms target and
# the save after the edit against qpdf rewriting the same file (target at most 1.0x).
#   page_content_compare.sh BUILD_DIR
set -e
build=${1:-build-release}
"$build/bench/page_content_bench" --benchmark_format=csv 2>/dev/null | awk -F, '
  /BM_DragFrame/ { print "drag frame median (ms): " $12 " (target < 16)" }
  /BM_PageLayerFrame/ { print "page layer frame (ms): " $3 }
  /BM_SaveAfterTheEdit/ { save = $3; print "save after the edit (ms): " save }
  /BM_QpdfRewritesTheFile/ { qpdf = $3; print "qpdf rewriting the file (ms): " qpdf }
  END { if (qpdf > 0) printf "save / qpdf: %.2fx (target <= 1.0x)\n", save / qpdf }'
