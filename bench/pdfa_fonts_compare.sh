#!/usr/bin/env bash
# `orvane pdfa-fonts --level 2b` of a 200-page file with 10 simple and 4 composite fonts
# (bench/make_pdfa_fonts_file.py) beside ghostscript's PDF/A-2 output and `orvane embed` of the
# same file: mean wall time over enough runs to fill a second each, and the ratios. The targets:
# at most 1.0 against ghostscript, at most 1.2 against the embedding alone.
# usage: pdfa_fonts_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: pdfa_fonts_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
here="$(cd "$(dirname "$0")" && pwd)"
/usr/bin/python3 "$here/make_pdfa_fonts_file.py" "$work/pages200.pdf"

mean_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
runs, start = 0, time.perf_counter()
while True:
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 1.0 and runs >= 3:
        break
print("%.1f" % (elapsed * 1000 / runs))
PY
}

repair="$(mean_ms "$orvane" pdfa-fonts "$work/pages200.pdf" "$work/pdfa.pdf" --level 2b)"
gs="$(mean_ms gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFA=2 -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB \
  -sDEVICE=pdfwrite -o "$work/gs.pdf" "$work/pages200.pdf")"
embed="$(mean_ms "$orvane" embed "$work/pages200.pdf" "$work/embed.pdf")"
printf "%-14s %12s %8s %10s %14s %10s\n" file "pdfa-fonts ms" "gs ms" "ratio gs" "embed ms" "ratio embed"
printf "%-14s %12s %8s %10.2f %14s %10.2f\n" pages200.pdf "$repair" "$gs" "$(python3 -c "print($repair / $gs)")" \
  "$embed" "$(python3 -c "print($repair / $embed)")"
