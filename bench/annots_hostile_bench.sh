#!/usr/bin/env bash
# `orvane annots` listing, and rebuilding, the hostile annotation dictionaries of
# tests/pdf/annotations/orvane_annots_vs_peers.py (reply and parent cycles, a 100 MB Flate bomb
# as rich text, a stroke of a million points, appearances that are images or numbers), timed with
# hyperfine. The test checks that they end and their memory; this measures how long they take.
# usage: annots_hostile_bench.sh ORVANE [WORKDIR]
set -euo pipefail
orvane="${1:?usage: annots_hostile_bench.sh ORVANE [WORKDIR]}"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
here="$(cd "$(dirname "$0")" && pwd)"

python3 - "$here/../tests/pdf/annotations" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import orvane_annots_vs_peers as peers
for name, make in (("hostile.pdf", peers.hostile_files), ("hostile-geometry.pdf", peers.hostile_geometry)):
    data, _ = make()
    with open(os.path.join(sys.argv[2], name), "wb") as f:
        f.write(data)
PY

hyperfine --warmup 1 --runs 5 \
  "$orvane annots $work/hostile.pdf" \
  "$orvane annots $work/hostile.pdf --rebuild all -o $work/h.pdf" \
  "$orvane annots $work/hostile-geometry.pdf --rebuild all -o $work/g.pdf"
