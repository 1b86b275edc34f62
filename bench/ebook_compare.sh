#!/usr/bin/env bash
# Opening an EPUB of 200 chapters (made by pandoc from generated Markdown) and finding a phrase of
# its last chapter: ours (ebook_bench, BM_EpubOpenFind) beside `pandoc -t plain BOOK | grep -c`,
# best of three runs each; the target is at most 1.0 of pandoc's time.
#   ebook_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?usage: ebook_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
phrase="amber lighthouse keeper"
/usr/bin/python3 - "$work/book.md" "$phrase" <<'PY'
import random, sys
random.seed(7)
words = "river stone quiet harbour lantern morning window garden letter winter journey".split()
out = ["---\ntitle: Two Hundred Chapters\nauthor: A. Writer\n---\n"]
for chapter in range(1, 201):
    out.append("# Chapter %d\n" % chapter)
    for section in range(3):
        out.append("## Part %d.%d\n" % (chapter, section))
        for paragraph in range(4):
            out.append(" ".join(random.choice(words) for _ in range(90)) + "\n")
out.append("The last words hold the %s.\n" % sys.argv[2])
open(sys.argv[1], "w").write("\n".join(out))
PY
pandoc "$work/book.md" -t epub3 -o "$work/book.epub"
peer=$(/usr/bin/python3 - "$work/book.epub" "$phrase" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    start = time.perf_counter()
    plain = subprocess.run(["pandoc", sys.argv[1], "-t", "plain", "--wrap=none"], check=True, capture_output=True).stdout
    found = subprocess.run(["grep", "-c", sys.argv[2]], input=plain, capture_output=True).stdout
    t = time.perf_counter() - start
    assert int(found or b"0") > 0
    best = t if best is None else min(best, t)
print(f"{best * 1000:.1f}")
PY
)
ours=$(TQ_BENCH_EPUB="$work/book.epub" TQ_BENCH_PHRASE="$phrase" "$build/bench/ebook_bench" \
  --benchmark_filter=BM_EpubOpenFind --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '/_min|_mean/ && !m {m=$3} END {print m}')
echo "book: $(stat -c %s "$work/book.epub") bytes, 200 chapters"
echo "pandoc -t plain | grep: ${peer} ms"
echo "ours:                   ${ours} ms"
/usr/bin/python3 -c "print(f'ratio: {float(\"$ours\") / float(\"$peer\"):.4f} (target at most 1.0)')"
