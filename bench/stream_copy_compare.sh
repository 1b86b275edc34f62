#!/usr/bin/env bash
# Copying 300 MB of random bytes on tmpfs side by side with cp, in one hyperfine run (median of 5):
# `orvane stream-copy IN OUT` (target: at most 1.2x cp) and `orvane stream-copy IN OUT --chunked`
# (at most 1.5x). The bytes are generated for the run and removed afterwards. A missing peer fails.
# Usage: bench/stream_copy_compare.sh [build dir, default build-rel] [size in MB, default 300]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
size=${2:-300}
for tool in hyperfine python3 cmp; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target orvane >/dev/null
orvane="$PWD/$build/samples/orvane"
work=$(mktemp -d /dev/shm/tq-stream-copy.XXXXXX)
trap 'rm -rf "$work"' EXIT
head -c "$((size * 1024 * 1024))" /dev/urandom > "$work/in.bin"
# The copies are right before they are timed.
"$orvane" stream-copy "$work/in.bin" "$work/direct.bin" >/dev/null
"$orvane" stream-copy "$work/in.bin" "$work/chunked.bin" --chunked >/dev/null
cmp "$work/in.bin" "$work/direct.bin"
cmp "$work/in.bin" "$work/chunked.bin"
hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n cp "cp $work/in.bin $work/cp.bin" \
  -n stream-copy "$orvane stream-copy $work/in.bin $work/direct.bin" \
  -n stream-copy-chunked "$orvane stream-copy $work/in.bin $work/chunked.bin --chunked"
python3 - "$work/times.json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
cp = runs["cp"]
ok = True
for name, limit in (("stream-copy", 1.2), ("stream-copy-chunked", 1.5)):
    ratio = runs[name] / cp
    verdict = "ok" if ratio <= limit else "SLOWER THAN TARGET"
    ok &= ratio <= limit
    print(f"{name}: {runs[name] * 1000:.1f} ms median, {ratio:.2f}x cp ({cp * 1000:.1f} ms); target {limit}x: {verdict}")
sys.exit(0 if ok else 1)
PY
