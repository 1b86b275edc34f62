#!/usr/bin/env bash
# The CAdES signing rate of bench/crypto_bench beside `openssl speed -seconds 3 rsa2048` (sign/s),
# and its verification rate beside CMS_verify of the same signature in the same run; prints both
# ratios (the targets: 0.9 or more).
# usage: crypto_compare.sh CRYPTO_BENCH
set -euo pipefail
bench="${1:?usage: crypto_compare.sh CRYPTO_BENCH}"
speed=$(openssl speed -seconds 3 rsa2048 2>/dev/null | awk '/^rsa 2048 bits/ {print $6}')
report=$("$bench" --benchmark_format=json)
python3 - "$speed" "$report" <<'PY'
import json, sys
speed = float(sys.argv[1])
runs = {b["name"]: b for b in json.loads(sys.argv[2])["benchmarks"]}
sign = runs["BM_CadesSignDigest/min_time:3.000"]["sign/s"]
ours = runs["BM_VerifyCades/min_time:3.000"]["verify/s"]
theirs = runs["BM_VerifyCadesWithCmsVerify/min_time:3.000"]["verify/s"]
print("CAdES signing %.0f/s, openssl speed rsa2048 %.0f sign/s: ratio %.2f" % (sign, speed, sign / speed))
print("verifying %.0f/s, CMS_verify %.0f/s: ratio %.2f" % (ours, theirs, ours / theirs))
PY
