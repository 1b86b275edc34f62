#!/usr/bin/env bash
# Times reading one ~20 MB package entry (decrypted and inflated): the engine (storage opened,
# entry opened and read whole, in storage_read_bench) against
# qpdf --show-object=N --filtered-stream-data on the same file. Median of RUNS runs each.
# usage: storage_read_compare.sh STORAGE_READ_BENCH [RUNS]
set -euo pipefail
bench="${1:?usage: storage_read_compare.sh STORAGE_READ_BENCH [RUNS]}"
runs="${2:-9}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The benchmark's own throwaway password (storage_read_bench.cpp).
password='{3F2504E0-4F89-11D3-9A0C-0305E82C3301}'

package="$work/big.pds"
number="$("$bench" --write-package "$package")"
size="$(qpdf --password="$password" --show-object="$number" --filtered-stream-data "$package" | wc -c)"
echo "package $(stat -c %s "$package") bytes, entry object $number, $size bytes inflated"

"$bench" "$package" --benchmark_repetitions="$runs" --benchmark_format=json >"$work/engine.json" 2>/dev/null
qpdf_kb="$( { /usr/bin/time -f "%M" qpdf --password="$password" --show-object="$number" \
  --filtered-stream-data "$package" >/dev/null; } 2>&1 )"
python3 - "$work/engine.json" "$runs" "$password" "$number" "$package" "$qpdf_kb" <<'PY'
import json, statistics, subprocess, sys, time
engine_file, runs, password, number, package, qpdf_kb = sys.argv[1:]
runs = int(runs)
results = json.load(open(engine_file))["benchmarks"]
engine = statistics.median(b["real_time"] for b in results if b.get("run_type") == "iteration")
command = ["qpdf", "--password=" + password, "--show-object=" + number, "--filtered-stream-data", package]
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
peer = statistics.median(times)
print(f"engine (open + inflate, in process): {engine:8.1f} ms")
print(f"qpdf --filtered-stream-data:         {peer:8.1f} ms  ({qpdf_kb} KB peak)")
print(f"engine / qpdf:                        {engine / peer:8.2f}  (target: at most 1.2)")
PY
