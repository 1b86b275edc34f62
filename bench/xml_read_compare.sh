#!/usr/bin/env bash
# Times one reading of the same 50 MB file by xmllint --stream --noout and by the engine (the
# load into the tree, and the streaming reader alone), each in a process of its own, and prints
# the ratio to xmllint with the peak memory of every run. The streaming reader also reads a 5 MB
# file: its peak memory must not depend on the size. Each measurement is repeated (RUNS, default
# 3) and the fastest run counts, since other work on the machine only ever adds time.
# usage: xml_read_compare.sh XML_READ_BENCH [FILE]
set -euo pipefail
bench="${1:?usage: xml_read_compare.sh XML_READ_BENCH [FILE]}"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_document() {  # path size
  python3 - "$1" "$2" <<'PY'
import sys
path, limit = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog xmlns:x="urn:x">\n')
    i, size = 0, 0
    while size < limit:
        line = (f'  <item id="{i}" x:kind="book &amp; more"><title>Title number {i}</title>'
                f'<!-- note --><price>12.50</price></item>\n')
        f.write(line)
        size += len(line)
        i += 1
    f.write("</catalog>\n")
PY
}

file="${2:-$work/doc.xml}"
[ -n "${2:-}" ] || make_document "$file" $((50 << 20))
small="$work/small.xml"
make_document "$small" $((5 << 20))

# Prints "<seconds> <peak KB>" of the fastest of $runs runs of the command.
fastest() {
  local best="" line
  for _ in $(seq "$runs"); do
    line="$("$@")"
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best="$line"
    fi
  done
  echo "$best"
}

lint_run() {  # file
  /usr/bin/time -f "%e %M" xmllint --stream --noout "$1" 2>&1 >/dev/null | tail -1
}

# One benchmark in a process of its own: its time from the benchmark's JSON, its peak memory
# from time(1).
bench_run() {  # filter file
  local json="$work/run.json" peak
  peak="$(TQ_BENCH_XML="$2" /usr/bin/time -f "%M" "$bench" --benchmark_filter="$1" \
    --benchmark_out="$json" --benchmark_out_format=json 2>&1 >/dev/null | tail -1)"
  python3 - "$json" "$peak" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit("benchmark failed: " + run.get("error_message", ""))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
print(f'{run["real_time"] * scale:.3f} {sys.argv[2]}')
PY
}

report() {  # label "seconds KB" [reference seconds]
  local seconds="${2%% *}" kb="${2##* }"
  if [ -n "${3:-}" ]; then
    printf '%-34s %7.3f s  %8d KB peak  %5.2fx xmllint\n' "$1" "$seconds" "$kb" \
      "$(awk -v a="$seconds" -v b="$3" 'BEGIN { print a / b }')"
  else
    printf '%-34s %7.3f s  %8d KB peak\n' "$1" "$seconds" "$kb"
  fi
}

echo "file: $(stat -c %s "$file") bytes; fastest of $runs runs each"
lint="$(fastest lint_run "$file")"
report "xmllint --stream --noout" "$lint"
reference="${lint%% *}"
report "engine load into the tree" "$(fastest bench_run BM_XmlLoad "$file")" "$reference"
report "engine streaming reader" "$(fastest bench_run BM_XmlStreamRead "$file")" "$reference"
report "engine streaming reader, 5 MB" "$(fastest bench_run BM_XmlStreamRead "$small")"
echo "target: the load at most 1.20x xmllint; the streaming reader's peak the same for both sizes"
