#!/usr/bin/env bash
# Protected Office files side by side in one run, interpreter and process start included on both
# sides: `orvane office decrypt` against `msoffcrypto-tool -p PW` on the agile AES-256/SHA-512
# file (100,000 spins) and on a 20 MB standard file (target: ours at most 0.5x), and every stream
# of the 7 MB DIFAT file read by olefile against office_decrypt_bench (target: at most 1.0x).
# The files come from tests/ooxml/make_office_fixtures.py --bench. A missing peer fails.
# Usage: bench/office_compare.sh [build dir, default build-rel] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
reps=${2:-5}
/usr/bin/python3 -c "import msoffcrypto, olefile" || { echo "missing peer: msoffcrypto-tool or olefile" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target office_decrypt_bench orvane >/dev/null
work="$(pwd)/$build/office-files"
[ -f "$work/standard-20mb.docx" ] || /usr/bin/python3 tests/ooxml/make_office_fixtures.py "$work" --bench >/dev/null
out="$work/out-$$.zip"
trap 'rm -f "$out"' EXIT

# Mean milliseconds of a command over the repetitions.
timed() {
  local total=0 start end
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    total=$(( total + end - start ))
  done
  echo $(( total / 1000000 / reps ))
}

for pair in "agile-aes256-sha512.docx:Secret-512" "standard-20mb.docx:Secret-std"; do
  file=${pair%%:*}
  password=${pair#*:}
  ours=$(timed "$build/samples/orvane" office decrypt "$work/$file" --password "$password" -o "$out")
  peer=$(timed /usr/bin/python3 -m msoffcrypto -p "$password" "$work/$file" "$out")
  echo "$file: orvane office decrypt $ours ms, msoffcrypto-tool $peer ms, ratio $(awk "BEGIN{printf \"%.2f\", $ours/$peer}")"
done
peer=$(timed /usr/bin/python3 -c '
import sys, olefile
with olefile.OleFileIO(sys.argv[1]) as ole:
    for s in ole.listdir():
        ole.openstream(s).read()
' "$work/agile-difat.docx")
echo "agile-difat.docx every stream: olefile $peer ms (process included); ours in-process below"
TQ_OFFICE_BENCH_DIR="$work" "$build/bench/office_decrypt_bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true
