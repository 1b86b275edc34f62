#!/usr/bin/env bash
# Parsing 20 MB of real stylesheets (every .css file under /usr/share, concatenated and repeated)
# by our parser (css_parse_bench, BM_CssParse) and by tinycss2 (rules, then each rule's
# declarations, which is the work our parser does in one pass), side by side; the target is at
# most 0.2 of tinycss2's time.
#   css_parse_compare.sh BUILD_DIR   (a release build with TQ_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?usage: css_parse_compare.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/all.css" <<'PY'
import os, sys
files = sorted(os.path.join(d, f) for d, _, fs in os.walk("/usr/share") for f in fs if f.endswith(".css"))
data = b"".join(open(p, "rb").read() + b"\n" for p in files if os.path.isfile(p))
out = b""
while data and len(out) < 20 << 20:
    out += data
open(sys.argv[1], "wb").write(out)
PY
peer=$(/usr/bin/python3 - "$work/all.css" <<'PY'
import sys, time, tinycss2
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
best = None
for _ in range(3):
    start = time.perf_counter()
    rules = tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True)
    for r in rules:
        if r.type == "qualified-rule":
            tinycss2.parse_declaration_list(r.content, skip_comments=True, skip_whitespace=True)
    t = time.perf_counter() - start
    best = t if best is None else min(best, t)
print(f"{best * 1000:.1f}")
PY
)
ours=$(TQ_BENCH_CSS="$work/all.css" "$build/bench/css_parse_bench" --benchmark_filter=BM_CssParse \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_min|_mean/ && !m {m=$3} END {print m}')
size=$(stat -c %s "$work/all.css")
echo "stylesheets: $size bytes"
echo "tinycss2:  ${peer} ms"
echo "ours:      ${ours} ms"
/usr/bin/python3 -c "print(f'ratio: {float(\"$ours\") / float(\"$peer\"):.4f} (target at most 0.2)')"
