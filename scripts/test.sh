#!/usr/bin/env bash
# Installs what is missing, builds the engine, its tests and its fuzzers once with clang (line
# tables only, which keep sanitizer reports readable and the build and its links lighter),
# AddressSanitizer and UndefinedBehaviorSanitizer, runs a bounded round of every fuzzer and then
# every test through CTest (whose summary closes the output). On a machine of at least 8 cores the
# tests then run again in a Release build with the system compiler, as the README's quick start
# builds it: a test that passes only under the sanitizers hides a fault.
#   TQ_FUZZ_SECONDS   seconds for each fuzzer (default 12; 0 skips the fuzzing round)
#   TQ_RELEASE_TESTS  1 runs the Release pass whatever the cores, 0 skips it
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-test
jobs=$(nproc)
# Cache hits across checkouts: paths below the checkout are hashed relative to it, and the
# working directory is not hashed.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Precompiled headers, lld, one CTest entry per test suite and unoptimised test sources (the engine
# keeps -O1) keep a cold run on two cores short; the engine linked once, as one shared library
# that every test and fuzzer loads, keeps the build's programs to a fifth of the disk space
# (cmake/engine_shared.cmake).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DTQ_SANITIZE=ON -DTQ_BUILD_FUZZERS=ON -DTQ_BUILD_TESTS=ON \
  -DTQ_PRECOMPILED_HEADERS=ON -DTQ_LLD=ON -DTQ_CTEST_PER_SUITE=ON -DTQ_TESTS_UNOPTIMIZED=ON -DTQ_ENGINE_SHARED=ON >/dev/null
cmake --build "$build" -j "$jobs"
bash scripts/fuzz-smoke.sh "$build" "${TQ_FUZZ_SECONDS:-12}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

release=${TQ_RELEASE_TESTS:-}
if [ "$release" = 1 ] || { [ -z "$release" ] && [ "$jobs" -ge 8 ]; }; then
  # The engine optimised as users build it; the tests only, without fuzzers or benchmarks.
  cmake -S . -B build-test-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=ON \
    -DTQ_BUILD_FUZZERS=OFF -DTQ_BUILD_BENCH=OFF -DTQ_SANITIZE=OFF -DTQ_PRECOMPILED_HEADERS=ON \
    -DTQ_CTEST_PER_SUITE=ON -DTQ_TESTS_UNOPTIMIZED=ON >/dev/null
  cmake --build build-test-release -j "$jobs"
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
  ctest --test-dir build-test-release --output-on-failure -j "$jobs"
fi
