#!/usr/bin/env bash
# PDF to XPS against the peers, on tmpfs, the median of 5 runs each (hyperfine): a 200-page text
# PDF (ps2pdf, 40 lines of Times a page) written as XPS by `orvane xps from-pdf`, by
# Ghostscript's XPS writer (`gs -q -sDEVICE=xpswrite`, which draws its text as paths) and read
# by `mutool draw -F stext`; target at most 1.0 x each. All run on one thread. Timings on a
# shared machine are noisy.
# usage: pdf_to_xps_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: pdf_to_xps_compare.sh ORVANE}")"
work="$(mktemp -d -p /dev/shm pdf-to-xps.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
for tool in ps2pdf gs mutool hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done

python3 - "$work/text.ps" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("%!PS\n/Times-Roman findfont 12 scalefont setfont\n")
    for p in range(200):
        for l in range(40):
            f.write("72 %d moveto (Page %d line %d: the quick brown fox jumps over the lazy dog.) show\n"
                    % (740 - 16 * l, p + 1, l + 1))
        f.write("showpage\n")
PY
ps2pdf -sPAPERSIZE=letter "$work/text.ps" "$work/text.pdf"
pdf="$work/text.pdf"
# Every program must do its work, or the timing compares failures.
"$orvane" xps from-pdf "$pdf" -o "$work/ours.xps" >/dev/null
gs -q -sDEVICE=xpswrite -o "$work/gs.xps" "$pdf"
mutool draw -q -F stext -o /dev/null "$pdf"
hyperfine --runs 5 --warmup 1 --export-json "$work/run.json" \
  -n orvane "taskset -c 0 '$orvane' xps from-pdf '$pdf' -o '$work/ours.xps' >/dev/null" \
  -n gs "taskset -c 0 gs -q -sDEVICE=xpswrite -o '$work/gs.xps' '$pdf'" \
  -n mutool "taskset -c 0 mutool draw -q -F stext -o /dev/null '$pdf' 2>/dev/null" >/dev/null
python3 - "$work/run.json" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours = results["orvane"]
print("load %s on %s cores" % (sys.argv[3], sys.argv[2]))
for peer in ("gs", "mutool"):
    ratio = ours / results[peer]
    print("%-7s orvane %.3f s, %s %.3f s: %.2f x (target at most 1.0 x) %s"
          % (peer, ours, peer, results[peer], ratio, "ok" if ratio <= 1.0 else "OVER"))
PY
