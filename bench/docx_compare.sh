#!/usr/bin/env bash
# DOCX layout side by side with LibreOffice on a generated document of about 100 pages (text,
# lists, tables): `orvane docx F -o F.pdf` and `orvane docx F --dump` (layout only) against
# `soffice --headless --convert-to pdf` with a warm private profile, median of 5 runs each in one
# hyperfine run (targets 0.5 and 0.25 of soffice), then the peak resident size of each (/usr/bin/time -v;
# target: no more than soffice's). Use a Release build.
# usage: docx_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="$(realpath "${1:?usage: docx_compare.sh ORVANE [WORKDIR]}")"
work="${2:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work" && mkdir -p "$work/lo"
doc="$work/bench100.docx"
/usr/bin/python3 "$here/docx_generate.py" "$doc"
export HOME="$work"
lo=(soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work/lo" "$doc")
# The first start makes the profile; the runs below find it warm.
"${lo[@]}" >/dev/null 2>&1
"$orvane" docx "$doc" -o "$work/ours.pdf" >/dev/null
printf 'pages: ours %s, LibreOffice %s\n' "$(pdfinfo "$work/ours.pdf" | awk '/^Pages/ {print $2}')" \
  "$(pdfinfo "$work/lo/bench100.pdf" | awk '/^Pages/ {print $2}')"

hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n "orvane docx -o" "$orvane docx $doc -o $work/ours.pdf > /dev/null" \
  -n "orvane docx --dump" "$orvane docx $doc --dump > /dev/null" \
  -n "soffice --convert-to pdf" "${lo[*]} > /dev/null 2>&1"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}'; }
rss_ours=$(peak "$orvane" docx "$doc" -o "$work/ours.pdf")
rss_dump=$(peak "$orvane" docx "$doc" --dump)
# soffice runs as a shell script around soffice.bin; time follows the largest of the processes.
rss_lo=$(peak "${lo[@]}")

/usr/bin/python3 - "$work/times.json" "$rss_ours" "$rss_dump" "$rss_lo" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
lo = results["soffice --convert-to pdf"]
ours, dump = results["orvane docx -o"], results["orvane docx --dump"]
rss_ours, rss_dump, rss_lo = (int(v) for v in sys.argv[2:5])
print("to PDF      %7.3f s  soffice %7.3f s  ratio %.2f (target 0.50)" % (ours, lo, ours / lo))
print("layout only %7.3f s  soffice %7.3f s  ratio %.2f (target 0.25)" % (dump, lo, dump / lo))
print("peak RSS    to PDF %d MB, layout only %d MB, soffice %d MB (target: not above soffice)"
      % (rss_ours // 1024, rss_dump // 1024, rss_lo // 1024))
PY
