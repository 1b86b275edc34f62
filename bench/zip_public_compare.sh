#!/usr/bin/env bash
# Listing and reading every entry of a 500-entry archive (made by zip, twenty folders, deflated)
# through the public ZIP classes (zip_public_read) against `unzip -p` of the same archive, side
# by side with hyperfine. The ratio public classes / unzip is printed.
# usage: zip_public_compare.sh ZIP_PUBLIC_READ [WORKDIR]
set -euo pipefail
reader="${1:?usage: zip_public_compare.sh ZIP_PUBLIC_READ [WORKDIR]}"
work="${2:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
/usr/bin/python3 "$here/../tests/winrt/zip/make_public_zip_fixtures.py" "$work/archives" --bench > /dev/null
archive="$work/archives/many.zip"
test "$(unzip -Z1 "$archive" | grep -vc '/$')" -eq 500

hyperfine --warmup 2 --runs 20 --export-json "$work/read.json" \
  "$reader $archive > /dev/null" "unzip -p $archive > /dev/null"
/usr/bin/python3 - "$work/read.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print("listing and reading 500 entries: public classes / unzip -p = %.2f" % (results[0]["mean"] / results[1]["mean"]))
PY
