#!/usr/bin/env bash
# `orvane fields` on the 5,000-field form of tests/data/make_form_fixtures.py against
# `qpdf --json=2 --json-key=acroform` on the same file, side by side with hyperfine; the ratio
# engine / peer is printed (the target is at most 0.5).
# usage: form_compare.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: form_compare.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
[ -f "$work/forms/many_5000.pdf" ] || python3 "$here/../tests/data/make_form_fixtures.py" "$work/forms" >/dev/null
file="$work/forms/many_5000.pdf"
hyperfine -N --warmup 2 --runs 10 --export-json "$work/form.json" \
  "$orvane fields $file" "qpdf --json=2 --json-key=acroform $file" >/dev/null
python3 - "$work/form.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, peer = r[0]["mean"], r[1]["mean"]
print("orvane fields %.1f ms, qpdf acroform JSON %.1f ms, ratio %.2f" % (ours * 1e3, peer * 1e3, ours / peer))
PY
