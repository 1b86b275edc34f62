#!/usr/bin/env bash
# Listing and reading every entry of a 500-entry archive (made by zip, twenty folders, deflated)
# through the public ZIP classes (zip_public_read) against `unzip -p` of the same archive, side
# by side with hyperfine. The ratio public classes / unzip is printed for the whole run, and for
# the work past the program's start (the library loaded and the application made), taken as the
# time of reading a one-entry archive.
# usage: zip_public_compare.sh ZIP_PUBLIC_READ [WORKDIR]
set -euo pipefail
reader="${1:?usage: zip_public_compare.sh ZIP_PUBLIC_READ [WORKDIR]}"
work="${2:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
/usr/bin/python3 "$here/../tests/winrt/zip/make_public_zip_fixtures.py" "$work/archives" --bench > /dev/null
archive="$work/archives/many.zip"
test "$(unzip -Z1 "$archive" | grep -vc '/$')" -eq 500

hyperfine -N --warmup 3 --runs 30 --export-json "$work/read.json" \
  "$reader $archive" "unzip -p $archive" "$reader $work/archives/dotdot.zip"
/usr/bin/python3 - "$work/read.json" <<'PY'
import json, sys
ours, unzip, start = (r["mean"] for r in json.load(open(sys.argv[1]))["results"])
print("listing and reading 500 entries: public classes / unzip -p = %.2f (whole run)" % (ours / unzip))
print("the same past the program's start (%.1f ms): %.2f" % (start * 1000, (ours - start) / unzip))
PY
