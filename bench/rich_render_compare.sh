#!/usr/bin/env bash
# Pages drawn from their rich content (`orvane render --rich -r 150`) against `mutool draw -r 150`,
# per file and for the whole set: the mean wall time over enough runs to fill half a second each,
# and the peak resident memory of one run of each (GNU time). Without files, the 25 largest PDF
# documents under /usr/share/doc are taken (compressed ones unpacked into a temporary folder). The
# ratios are engine / peer (targets: time 1.0 or below, memory 2.0 or below). Pages go to PNM on
# tmpfs from both; timings on a shared machine are noisy.
# usage: rich_render_compare.sh ORVANE [FILE...]
set -euo pipefail
orvane="$(realpath "${1:?usage: rich_render_compare.sh ORVANE [FILE...]}")"
shift
work="$(mktemp -d -p /dev/shm rich-render.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/largest_doc_pdfs.sh"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then largest_doc_pdfs "$work" 25; fi

# Mean milliseconds of a command over half a second of runs, then its peak RSS in KB.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 0.5 and runs >= 1:
        break
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.3f %d" % (elapsed * 1000 / runs, peak))
PY
}

total_e=0
total_p=0
worst_memory=0
printf "%-40s %10s %10s %6s %9s %9s %6s\n" file rich-ms mutool-ms ratio rich-KB mutool-KB ratio
for f in "${files[@]}"; do
  read -r e em < <(measure "$orvane" render "$f" -r 150 --rich -o "$work/page-%d.ppm")
  read -r p pm < <(measure mutool draw -q -r 150 -o "$work/mu-%d.ppm" "$f")
  total_e="$(python3 -c "print($total_e + $e)")"
  total_p="$(python3 -c "print($total_p + $p)")"
  worst_memory="$(python3 -c "print(max($worst_memory, $em / max($pm, 1)))")"
  python3 -c 'import sys
n, e, p, em, pm = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
n = n if len(n) <= 40 else "..." + n[-37:]
print("%-40s %10.1f %10.1f %6.2f %9d %9d %6.2f" % (n, e, p, e / p, em, pm, em / max(pm, 1)))' "$f" "$e" "$p" "$em" "$pm"
  rm -f "$work"/*.ppm
done
python3 -c 'import sys
e, p, m = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print("%-40s %10.1f %10.1f %6.2f %26s %6.2f" % ("all (memory: the largest ratio)", e, p, e / p, "", m))' \
  "$total_e" "$total_p" "$worst_memory"
