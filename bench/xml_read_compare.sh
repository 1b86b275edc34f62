#!/usr/bin/env bash
# Times the engine's XML load against xmllint --stream --noout on the same 50 MB file, with the
# peak memory of both.
# usage: xml_read_compare.sh XML_READ_BENCH [FILE]
set -euo pipefail
bench="${1:?usage: xml_read_compare.sh XML_READ_BENCH [FILE]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="${2:-$work/doc.xml}"
if [ -z "${2:-}" ]; then
  python3 - "$file" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog xmlns:x="urn:x">\n')
    i, size = 0, 0
    while size < 50 << 20:
        line = (f'  <item id="{i}" x:kind="book &amp; more"><title>Title number {i}</title>'
                f'<!-- note --><price>12.50</price></item>\n')
        f.write(line)
        size += len(line)
        i += 1
    f.write("</catalog>\n")
PY
fi
echo "xmllint --stream --noout:"
/usr/bin/time -f "  %e s, %M KB peak" xmllint --stream --noout "$file"
echo "engine load:"
TQ_BENCH_XML="$file" /usr/bin/time -f "  %e s total for 3 loads, %M KB peak" "$bench" --benchmark_format=console
