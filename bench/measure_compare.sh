#!/usr/bin/env bash
# Measurement in bulk side by side with the peers, in one run: 100,000 geodesic distances against
# `GeodSolve -i` on the same pairs and 100,000 forward projections (UTM zone 18) against `cs2cs`
# on the same points (targets: at most 1.0x; the peers' times include reading and writing their
# text, ours is the computation in process); then the in-process numbers of measure_bench, with
# interpolating 100,000 points between 16 control points (target: under 50 ms) and
# FormatMeasurement (target: 1 us a value or less). A missing peer fails the run.
# Usage: bench/measure_compare.sh [build dir, default build-rel] [repetitions, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-3}

for tool in GeodSolve cs2cs python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target measure_bench >/dev/null
files="$build/measure-files"
mkdir -p "$files"
python3 - "$files" <<'PY'
import random, sys
random.seed(57)
with open(sys.argv[1] + "/pairs.txt", "w") as f:
    for _ in range(100000):
        f.write("%.9f %.9f %.9f %.9f\n" % (random.uniform(-60, 60), random.uniform(-60, 60),
                                           random.uniform(-60, 60), random.uniform(-60, 60)))
random.seed(58)
with open(sys.argv[1] + "/lonlat.txt", "w") as f:
    for _ in range(100000):
        f.write("%.9f %.9f\n" % (random.uniform(-78, -72), random.uniform(-60, 75)))
PY

# Wall time of `reps` runs in milliseconds, divided by the runs.
run_ms() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 / reps ))
}
# Milliseconds of one iteration of a benchmark of measure_bench.
bench_ms() {
  TQ_MEASURE_FILES="$files" "$build/bench/measure_bench" --benchmark_filter="^$1\$" \
      --benchmark_format=csv 2>/dev/null | awk -F, -v name="\"$1\"" '$1 == name { printf "%d", $4 + 0.5 }'
}

printf "%-40s %10s %10s %7s %7s\n" task "orvane ms" "peer ms" ratio target
compare() {
  local task=$1 ours=$2 peer=$3
  printf "%-40s %10d %10d %7s %7s\n" "$task" "$ours" "$peer" \
    "$(python3 -c "print(f'{$ours / max($peer, 1):.2f}')")" "<= 1.00"
}
compare "100,000 geodesic distances" "$(bench_ms GeodesicDistances)" \
  "$(run_ms GeodSolve -i -p 9 --input-file "$files/pairs.txt")"
compare "100,000 forward projections" "$(bench_ms ForwardProjections)" \
  "$(run_ms cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=18 +datum=WGS84 "$files/lonlat.txt")"

echo
TQ_MEASURE_FILES="$files" "$build/bench/measure_bench"
