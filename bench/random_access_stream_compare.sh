#!/usr/bin/env bash
# Reading a 300 MB file on tmpfs whole: an engine file stream read through the platform adapter
# (random_access_stream_bench, 1 MiB read operations one after another) against `cat FILE
# >/dev/null`. Median of RUNS runs each; target: the adapter at most 1.2x cat.
# usage: random_access_stream_compare.sh RANDOM_ACCESS_STREAM_BENCH [RUNS]
set -euo pipefail
bench="${1:?usage: random_access_stream_compare.sh RANDOM_ACCESS_STREAM_BENCH [RUNS]}"
runs="${2:-5}"
work="$(mktemp -d -p /dev/shm stream-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
file="$work/stream.bin"
head -c 300M /dev/urandom >"$file"
# The file is read once before either side is timed, so both find it in memory.
cat "$file" >/dev/null

"$bench" "$file" --benchmark_repetitions="$runs" --benchmark_format=json >"$work/engine.json" 2>/dev/null
python3 - "$work/engine.json" "$runs" "$file" <<'PY'
import json, statistics, subprocess, sys, time
engine_file, runs, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
results = json.load(open(engine_file))["benchmarks"]
engine = statistics.median(b["real_time"] for b in results if b.get("run_type") == "iteration")
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run("cat '%s' >/dev/null" % path, shell=True, check=True)
    times.append((time.perf_counter() - start) * 1000)
peer = statistics.median(times)
print(f"adapter over the engine file stream: {engine:8.1f} ms")
print(f"cat FILE >/dev/null:                 {peer:8.1f} ms")
ratio = engine / peer
print(f"adapter / cat:                       {ratio:8.2f}  (target: at most 1.2)")
sys.exit(0 if ratio <= 1.2 else 1)
PY
