#!/usr/bin/env bash
# Signing and verifying an XPS package against the peers' work on the same parts, on tmpfs, the
# median of 5 runs each (hyperfine):
#   orvane  `orvane xps sign` of a generated 200-page package (ten lines of embedded-font Glyphs a
#           page, each page naming the font as a required resource) followed by `orvane xps sigs`
#           of the signed package, which verifies every reference and the signature value
#   peers   `openssl dgst -sha256` over every part of the package (unpacked beforehand, not timed)
#           plus `xmllint --c14n` of the signature part that orvane wrote
# target at most 1.0 x the peers. All programs run on one thread. Timings on a shared machine are
# noisy.
# usage: xps_sign_compare.sh ORVANE
set -euo pipefail
orvane="$(realpath "${1:?usage: xps_sign_compare.sh ORVANE}")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d -p /dev/shm xps-sign.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$here" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import xps_bench_package as b
b.write_package(os.path.join(sys.argv[2], "plain.xps"), 200, b.text_runs(10), font_as_resource=True)
PY

cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj "/CN=Bench" 2>/dev/null
plain="$work/plain.xps"
signed="$work/signed.xps"
# Both sides must do their work, or the timing compares failures.
"$orvane" xps sign "$plain" "$signed" --cert cert.pem --key key.pem >/dev/null
"$orvane" xps sigs "$signed" | grep -q '"status": 3'
mkdir parts && (cd parts && unzip -q "$signed")
signature="$(cd parts && find package -name '*.psdsxs')"
find parts -type f ! -name '*.psdsxs' ! -name '*.cer' ! -name '[[]Content_Types[]].xml' | sort >parts.txt
hyperfine --runs 5 --warmup 1 --export-json "$work/sign.json" \
  -n orvane "taskset -c 0 sh -c \"'$orvane' xps sign '$plain' '$work/again.xps' --cert cert.pem --key key.pem >/dev/null && '$orvane' xps sigs '$work/again.xps' >/dev/null\"" \
  -n peers "taskset -c 0 sh -c \"xargs openssl dgst -sha256 <parts.txt >/dev/null && xmllint --c14n 'parts/$signature' >/dev/null\"" \
  >/dev/null
python3 - "$work/sign.json" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)" "$(wc -l <parts.txt)" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print("sign and verify, 200 pages (%s parts): orvane %.3f s, openssl dgst + xmllint --c14n %.3f s: %.2f x (target 1.0)"
      % (sys.argv[4], r["orvane"], r["peers"], r["orvane"] / r["peers"]))
print("load average %s on %s processors" % (sys.argv[3], sys.argv[2]))
PY
