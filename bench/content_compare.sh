#!/usr/bin/env bash
# Parse, write and deflate of every page's content against `mutool clean -s` on the same files,
# side by side in one run, with the arena memory of the page contents:
#   engine_ms   BM_PageRoundTrip of content_read_bench: open the file from memory, then per page
#               parse its content, write it and deflate what was written
#   mutool_ms   mean wall time of `mutool clean -s IN OUT` (open, rewrite every page's content,
#               write the whole file), over enough runs to fill half a second
# usage: content_compare.sh CONTENT_READ_BENCH [FILE...]; without files it takes the 25 largest
# distinct PDF files on the machine (one per file name: build trees hold many copies of the same
# test files) that both programs read and whose pages hold at least 4 KB of content, and makes up
# the rest when there are fewer.
set -euo pipefail
bench="${1:?usage: content_compare.sh CONTENT_READ_BENCH [FILE...]}"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wanted=25

usable() {
  mutool clean -s "$1" "$work/check.pdf" >/dev/null 2>&1 || return 1
  TQ_BENCH_CONTENT="$1" "$bench" --benchmark_filter=BM_PageRoundTrip --benchmark_min_time=0 \
    --benchmark_format=json >"$work/check.json" 2>/dev/null || return 1
  python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; sys.exit(0 if b.get("content_bytes",0)>=4096 and "error_message" not in b else 1)' "$work/check.json"
}

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  declare -A seen=()
  while read -r size path; do
    [ ${#files[@]} -ge $wanted ] && break
    # Files of other programs' scratch folders may be gone by now.
    sum="$(md5sum <"$path" 2>/dev/null | cut -d' ' -f1)" || continue
    base="$(basename "$path")"
    [ -n "${seen[$sum]:-}${seen[$base]:-}" ] && continue
    seen[$sum]=1
    seen[$base]=1
    usable "$path" && files+=("$path")
  done < <(find / -path /proc -prune -o -name '*.pdf' -size +100k -type f -printf '%s %p\n' 2>/dev/null |
             sort -rn)
  made=0
  while [ ${#files[@]} -lt $wanted ]; do
    made=$((made + 1))
    python3 - "$work/made$made.pdf" "$made" <<'PY'
import random, sys, zlib
# Pages of text, paths, colours and marked content the way producers write them, deflated.
path, seed = sys.argv[1], int(sys.argv[2])
rnd = random.Random(seed)
pages = 20 + 10 * seed
out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
def obj(num, body):
    offsets[num] = len(out)
    out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")
kids = []
font = 3 + 2 * pages
for i in range(pages):
    parts = []
    for block in range(300):
        parts.append("q 1 0 0 1 %d.%d %d cm BT /F1 9.96 Tf 0 0 0 rg %d %d Td [(Content)-333(streams)-250(hold)-333.3(text)] TJ 0 -11.95 Td (and paths) Tj ET\n"
                     % (rnd.randrange(600), rnd.randrange(100), rnd.randrange(800), rnd.randrange(500), rnd.randrange(700)))
        parts.append("/Span <</MCID %d>> BDC 0.5 w %d 20 m 30.25 40.5 l 50 60 70 80 90.125 100 c h S EMC\n" % (block, rnd.randrange(100)))
        parts.append("0.2 0.4 0.6 RG 10 20 %d 40 re f* Q\n" % rnd.randrange(300))
    data = zlib.compress("".join(parts).encode())
    num = 3 + 2 * i
    obj(num, b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    obj(num + 1, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /Font << /F1 %d 0 R >> >> >>" % (num, font))
    kids.append(num + 1)
obj(font, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
obj(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
size = font + 1
at = len(out)
out += b"xref\n0 %d\n0000000000 65535 f\r\n" % size
for n in range(1, size):
    out += b"%010d 00000 n\r\n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
open(path, "wb").write(out)
PY
    files+=("$work/made$made.pdf")
  done
fi

# Mean milliseconds of one `mutool clean -s` of a file.
mutool_ms() {
  python3 - "$1" "$work/out.pdf" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(["mutool", "clean", "-s", sys.argv[1], sys.argv[2]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 0.5 and runs >= 3:
        break
print("%.3f" % (elapsed * 1000 / runs))
PY
}

printf "%-60s %12s %10s %10s %7s %12s %7s\n" file content_kb engine_ms mutool_ms ratio arena_kb arena×
total_engine=0
total_mutool=0
total_content=0
total_arena=0
for f in "${files[@]}"; do
  TQ_BENCH_CONTENT="$f" "$bench" --benchmark_filter=BM_PageRoundTrip --benchmark_min_time=0.5 \
    --benchmark_format=json >"$work/run.json" 2>/dev/null
  read -r engine content arena < <(python3 -c '
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
print("%.3f %d %d" % (b["real_time"], b["content_bytes"], b["arena_bytes"]))' "$work/run.json")
  mutool="$(mutool_ms "$f")"
  name="$f"
  [ ${#name} -gt 60 ] && name="...${name: -57}"
  python3 -c 'import sys
e, m, c, a = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print("%-60s %12.1f %10.3f %10.3f %7.2f %12.1f %7.2f" % (sys.argv[1], c / 1024, e, m, e / m, a / 1024, a / c))' \
    "$name" "$engine" "$mutool" "$content" "$arena"
  total_engine="$(python3 -c "print($total_engine + $engine)")"
  total_mutool="$(python3 -c "print($total_mutool + $mutool)")"
  total_content=$((total_content + content))
  total_arena=$((total_arena + arena))
done
python3 -c 'import sys
e, m, c, a = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print("%-60s %12.1f %10.3f %10.3f %7.2f %12.1f %7.2f" % ("all %d files" % int(sys.argv[5]), c / 1024, e, m, e / m, a / 1024, a / c))' \
  "$total_engine" "$total_mutool" "$total_content" "$total_arena" "${#files[@]}"
