#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# their own build folder and runs each for a share of a bounded time on seeds made from the PDF
# test files. A crash, leak, timeout or runaway allocation fails the script.
#   FUZZ_SECONDS  total fuzzing time (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
total=${FUZZ_SECONDS:-60}

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTQ_BUILD_FUZZERS=ON -DTQ_BUILD_TESTS=OFF >/dev/null
mapfile -t fuzzers < <(grep -oP '^tq_fuzzer\(\K\w+' fuzz/CMakeLists.txt)
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]}"

# Seeds: every generated file small enough to mutate quickly.
bash tests/data/make_fixtures.sh "$build/pdf-fixtures" >/dev/null
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
find "$build/pdf-fixtures" -maxdepth 1 -name '*.pdf' -size -256k -exec cp {} "$seeds" \;

each=$(( total / ${#fuzzers[@]} ))
[ "$each" -ge 5 ] || each=5
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for fuzzer in "${fuzzers[@]}"; do
  corpus="$build/corpus/$fuzzer"
  mkdir -p "$corpus"
  echo "fuzz-smoke: $fuzzer for ${each}s"
  "$build/fuzz/$fuzzer" "$corpus" "$seeds" -max_total_time="$each" -timeout=25 -rss_limit_mb=2048 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" 2>"$build/$fuzzer.log" || {
    tail -n 60 "$build/$fuzzer.log" >&2
    echo "fuzz-smoke: $fuzzer failed; the input is in $build/artifacts/" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$build/$fuzzer.log" || true
done
echo "fuzz-smoke: all ${#fuzzers[@]} fuzzers ran clean"
