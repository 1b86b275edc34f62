#!/usr/bin/env bash
# Runs the MATH table benchmark once and prints each engine run beside HarfBuzz's: the queries
# (all constants and the three per-glyph queries of every glyph) must take at most 1.0 times
# HarfBuzz's matching calls, the constructions at most 1.5 times hb_ot_math_get_glyph_variants
# plus hb_ot_math_get_glyph_assembly, and no engine call may allocate. Exits 1 when one does not.
# usage: math_table_compare.sh MATH_TABLE_BENCH   (a release build's bench/math_table_bench)
set -euo pipefail
bench="${1:?usage: math_table_compare.sh MATH_TABLE_BENCH}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_format=json --benchmark_min_time="${MIN_TIME:-0.5}" --benchmark_repetitions="${RUNS:-3}" \
  --benchmark_report_aggregates_only=true >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    runs[b["run_name"]] = b
failed = False
for ours, peer, limit in (("EngineQueries", "HarfBuzzQueries", 1.0),
                          ("EngineConstructions", "HarfBuzzConstructions", 1.5)):
    for font in (0, 1):
        a, b = runs[f"{ours}/{font}"], runs[f"{peer}/{font}"]
        ratio = a["cpu_time"] / b["cpu_time"]
        allocs = a.get("allocs/call", 0)
        ok = ratio <= limit and allocs == 0
        failed |= not ok
        print(f"{ours}/{font} {a['cpu_time']:.1f} us vs {b['cpu_time']:.1f} us: {ratio:.2f}x (limit {limit}x), "
              f"{allocs:g} allocations a call, {a.get('label', '')}: {'ok' if ok else 'TOO SLOW'}")
sys.exit(1 if failed else 0)
PY
