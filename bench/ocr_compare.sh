#!/usr/bin/env bash
# The recognised-text layer of a scanned document against the OCR engine's own PDF output, in
# one run: a document of PAGES (10) pages set by gs at 300 dpi and wrapped by img2pdf, recognised
# with English and Greek by BM_OcrDocument (engine made, pages recognised, document saved) and by
# `tesseract LIST out -l eng+ell pdf` over the same page images. One round each; the ratio is
# engine / peer. Both run the recogniser on one thread (OMP_THREAD_LIMIT, 1 unless set): its
# worker threads wait busily for each other and, on a shared machine, turn seconds into minutes.
# usage: ocr_compare.sh OCR_BENCH [PAGES]
set -euo pipefail
export OMP_THREAD_LIMIT="${OMP_THREAD_LIMIT:-1}"
bench="${1:?usage: ocr_compare.sh OCR_BENCH [PAGES]}"
pages="${2:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for i in $(seq 1 "$pages"); do
  {
    echo '%!PS'
    echo '<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 11 scalefont setfont'
    for line in $(seq 0 40); do
      printf '72 %d moveto (Page %d line %d: scanned pages become searchable once their text is recognised.) show\n' \
        $((740 - line * 16)) "$i" "$line"
    done
    echo 'showpage'
  } > "$work/page$i.ps"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r300 -sOutputFile="$work/page$i.png" "$work/page$i.ps"
  echo "$work/page$i.png" >> "$work/list.txt"
done
img2pdf --output "$work/scan.pdf" $(cat "$work/list.txt")

engine_ms="$(TQ_BENCH_OCR="$work/scan.pdf" "$bench" --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; print("%.1f" % json.load(sys.stdin)["benchmarks"][0]["real_time"])')"
peer_ms="$(python3 - "$work" <<'PY'
import subprocess, sys, time
work = sys.argv[1]
start = time.perf_counter()
subprocess.run(["tesseract", work + "/list.txt", work + "/peer", "-l", "eng+ell", "pdf"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.1f" % ((time.perf_counter() - start) * 1000))
PY
)"
printf "%-12s %12s %12s %7s\n" pages engine_ms tesseract_ms ratio
python3 -c 'import sys; p, e, t = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]); print("%-12s %12.1f %12.1f %7.2f" % (p, e, t, e / t))' \
  "$pages" "$engine_ms" "$peer_ms"
