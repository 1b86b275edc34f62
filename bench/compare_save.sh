#!/usr/bin/env bash
# Times the engine's saves against qpdf writing the same files, with peak memory of both:
#   full save           orvane save IN OUT          vs  qpdf --object-streams=generate|disable
#   linearized save     orvane save --linearize     vs  qpdf --linearize (same object-stream mode)
#   incremental save    orvane set-info --incremental of a copy of the largest file (the change
#                       is appended; compare with the time of copying the change alone)
# usage: compare_save.sh ORVANE [FILE...]; without files it makes a 100 MB test file and uses
# the files of the saving tests in TQ_SAVE_FIXTURES when set.
set -euo pipefail
orvane="${1:?usage: compare_save.sh ORVANE [FILE...]}"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  python3 - "$work/big100.pdf" <<'PY'
import os, sys, zlib
# 100 pages, each with a 1 MB stream of random data and a small content stream.
out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
def obj(num, body):
    offsets[num] = len(out)
    out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")
pages = 100
kids = []
num = 3
for i in range(pages):
    data = os.urandom(1 << 20)
    obj(num, b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    content = zlib.compress(b"BT /F1 24 Tf 72 700 Td (Page %d) Tj ET" % i)
    obj(num + 1, b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    obj(num + 2, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /Font << /F1 %d 0 R >> >> /PieceInfo << /Blob %d 0 R >> >>" % (num + 1, 3 * pages + 3, num))
    kids.append(num + 2)
    num += 3
obj(num, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
obj(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
size = num + 1
at = len(out)
out += b"xref\n0 %d\n0000000000 65535 f\r\n" % size
for n in range(1, size):
    out += b"%010d 00000 n\r\n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
open(sys.argv[1], "wb").write(out)
PY
  files=("$work/big100.pdf")
  if [ -n "${TQ_SAVE_FIXTURES:-}" ]; then
    files+=("$TQ_SAVE_FIXTURES/objects600.pdf" "$TQ_SAVE_FIXTURES/pages20.pdf")
  fi
fi

# Seconds and peak resident memory (KB) of a command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  cat "$work/time.txt"
}

printf "%-28s %-16s %10s %10s %12s %12s\n" file operation orvane_s qpdf_s orvane_kb qpdf_kb
for f in "${files[@]}"; do
  name="$(basename "$f")"
  version="$(head -c 8 "$f" | cut -c6-8)"
  mode=generate
  if [ "$(printf '%s\n1.5\n' "$version" | sort | head -1)" != "1.5" ]; then mode=disable; fi
  read -r ot om < <(measure "$orvane" save "$f" "$work/o.pdf")
  read -r qt qm < <(measure qpdf --object-streams=$mode "$f" "$work/q.pdf")
  printf "%-28s %-16s %10s %10s %12s %12s\n" "$name" full "$ot" "$qt" "$om" "$qm"
  read -r ot om < <(measure "$orvane" save "$f" "$work/o.pdf" --linearize)
  read -r qt qm < <(measure qpdf --linearize --object-streams=$mode "$f" "$work/q.pdf")
  printf "%-28s %-16s %10s %10s %12s %12s\n" "$name" linearized "$ot" "$qt" "$om" "$qm"
  cp "$f" "$work/inc.pdf"
  read -r ot om < <(measure "$orvane" set-info "$work/inc.pdf" "$work/inc.pdf" --title Changed --incremental)
  printf "%-28s %-16s %10s %10s %12s %12s\n" "$name" incremental "$ot" "-" "$om" "-"
done
