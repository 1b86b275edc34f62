#!/usr/bin/env bash
# Rendering speed against `mutool draw` and `pdftoppm`, side by side in one hyperfine run per
# set and resolution: every page to PNM on tmpfs (RGB from all three: `mutool draw` writes gray
# PNM unless asked for RGB), one thread each, the median of 5 runs, and the
# peak resident memory of one run of each (GNU time). The figures are reported, never judged.
#   render_bench.sh ORVANE [FIXTURE_DIR]
# RENDER_BENCH_SETS="text vector" measures only the sets named; RENDER_BENCH_CORE=N runs every
# renderer pinned to core N, so that the sides of a comparison share one core.
# Sets: "mixed" (the rendering test files of FIXTURE_DIR, hostile ones aside, when given), and
# five made here: "text" (pages of more than 3,000 glyphs), "truetype" (the same pages in a TrueType
# font embedding nothing), "vector" (pages of more than 10^5
# path operators), "masks" (soft masks, group opacity and blend modes on every page) and "heavy"
# (large images and masks, bench/make_heavy_images.py). "fm2" times orvane in font mode 2 (text
# through installed faces and the faces of embedded programs) against font mode 0 (outlines).
set -euo pipefail
orvane="$(realpath "${1:?usage: render_bench.sh ORVANE [FIXTURE_DIR]}")"
fixtures="${2:-}"
for tool in hyperfine mutool pdftoppm; do
  command -v "$tool" >/dev/null || { echo "render_bench: $tool is missing" >&2; exit 1; }
done
tmp="$(mktemp -d -p /dev/shm render-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
sets="$tmp/sets"
mkdir -p "$sets"

python3 - "$sets" <<'PY'
import os, random, sys, zlib
out_dir = sys.argv[1]
rnd = random.Random(18)

def write(name, pages, resources=b"", extra=()):
    """pages: content bytes per page; extra: (number, body) objects from 3 + 2 * len(pages) on."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    def obj(num, body):
        offsets[num] = len(out)
        out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")
    kids = []
    for i, content in enumerate(pages):
        page, stream = 3 + 2 * i, 4 + 2 * i
        data = zlib.compress(content)
        obj(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> /Contents %d 0 R >>"
            % (resources, stream))
        obj(stream, b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream")
        kids.append(b"%d 0 R" % page)
    for num, body in extra:
        obj(num, body)
    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    obj(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), len(kids)))
    at = len(out)
    size = max(offsets) + 1
    out += b"xref\n0 %d\n" % size
    for n in range(size):
        out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)
    os.makedirs(os.path.join(out_dir, name), exist_ok=True)
    with open(os.path.join(out_dir, name, name + ".pdf"), "wb") as f:
        f.write(out)

words = [b"rendering", b"glyphs", b"of", b"text", b"heavy", b"pages", b"measure", b"the", b"cache"]
text_pages = []
for p in range(8):
    lines = []
    for row in range(70):
        line = b" ".join(rnd.choice(words) for _ in range(12))
        lines.append(b"(%s) Tj 0 -10.5 Td" % line)
    text_pages.append(b"BT /F1 8.5 Tf 36 760 Td " + b" ".join(lines) + b" ET")
write("text", text_pages, b"/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >>")
# The same pages in TrueType fonts that font mode 2 draws through faces: Arial embedding nothing.
write("truetype", text_pages, b"/Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /Arial "
      b"/Encoding /WinAnsiEncoding >> >>")

vector_pages = []
for p in range(3):
    ops = []
    for i in range(26000):
        x, y = rnd.uniform(0, 600), rnd.uniform(0, 780)
        ops.append(b"%.1f %.1f m %.1f %.1f l %.1f %.1f %.1f %.1f %.1f %.1f c S" % (
            x, y, x + rnd.uniform(-20, 20), y + rnd.uniform(-20, 20), x + 5, y + 9, x - 4, y + 3, x + 2, y - 6))
    vector_pages.append(b"0.3 w " + b"\n".join(ops))
write("vector", vector_pages)

masks_pages = []
modes = [b"Multiply", b"Screen", b"Overlay", b"Darken", b"Difference", b"Luminosity"]
for p in range(6):
    ops = [b"/M gs"]
    for i in range(60):
        ops.append(b"/B%d gs %.2f %.2f %.2f rg %d %d 120 90 re f" % (
            i % len(modes), rnd.random(), rnd.random(), rnd.random(), rnd.randrange(480), rnd.randrange(690)))
    masks_pages.append(b"\n".join(ops))
states = b" ".join(b"/B%d << /BM /%s /ca 0.8 >>" % (i, m) for i, m in enumerate(modes))
n = 3 + 2 * len(masks_pages)
mask_form = b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> " \
            b"/Resources << /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] " \
            b"/Function << /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [1] /N 1 >> >> >> >> /Length 6 >>\nstream\n/S sh \nendstream"
write("masks", masks_pages, b"/ExtGState << %s /M << /SMask << /S /Luminosity /G %d 0 R >> >> >>" % (states, n),
      [(n, mask_form)])

PY

# "heavy": large images drawn small or at page size (bench/make_heavy_images.py).
python3 "$(dirname "$0")/make_heavy_images.py" "$sets/heavy"

if [ -n "$fixtures" ] && [ -f "$fixtures/manifest.txt" ]; then
  mkdir -p "$sets/mixed"
  while read -r name kind _; do
    [ "$kind" = hostile ] || cp "$fixtures/$name" "$sets/mixed/"
  done <"$fixtures/manifest.txt"
fi

# One command line per renderer over every file of a set, all pages to PNM on tmpfs.
commands() {
  local set="$1" dpi="$2" ours="" mutool="" poppler="" faces=""
  for pdf in "$sets/$set"/*.pdf; do
    local base
    base="$(basename "$pdf" .pdf)"
    ours+="$orvane render '$pdf' -r $dpi -o '$tmp/out/o-$base-%d.pnm' >/dev/null; "
    faces+="$orvane render '$pdf' -r $dpi --font-mode 2 -o '$tmp/out/f-$base-%d.pnm' >/dev/null; "
    mutool+="mutool draw -q -T 0 -c rgb -r $dpi -o '$tmp/out/m-$base-%d.pnm' '$pdf' 2>/dev/null; "
    poppler+="pdftoppm -r $dpi '$pdf' '$tmp/out/p-$base'; "
  done
  printf '%s\n%s\n%s\n%s\n' "$ours" "$mutool" "$poppler" "$faces"
}

peak_kb() { /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -1; }

printf '%-8s %4s %12s %12s %12s %9s %9s %10s %10s %10s %9s %9s\n' set dpi orvane_ms mutool_ms pdftoppm_ms vs_mutool \
  vs_poppler orvane_kb mutool_kb poppler_kb fm2_vs_0 fm2_vs_mu
for set in ${RENDER_BENCH_SETS:-mixed text truetype vector masks heavy}; do
  [ -d "$sets/$set" ] || continue
  for dpi in 150 72; do
    mkdir -p "$tmp/out"
    mapfile -t cmd < <(commands "$set" "$dpi")
    ${RENDER_BENCH_CORE:+taskset -c "$RENDER_BENCH_CORE"} hyperfine --runs 5 --warmup 1 --style none --export-json "$tmp/h.json" \
      -n orvane "${cmd[0]}" -n mutool "${cmd[1]}" -n pdftoppm "${cmd[2]}" -n fm2 "${cmd[3]}" >/dev/null 2>&1 || {
      echo "$set $dpi: a renderer failed" >&2
      continue
    }
    read -r ours mu pop fm2 < <(python3 -c '
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print("%.1f %.1f %.1f %.1f" % (r["orvane"], r["mutool"], r["pdftoppm"], r["fm2"]))' "$tmp/h.json")
    kb_ours="$(peak_kb "${cmd[0]}")"
    kb_mu="$(peak_kb "${cmd[1]}")"
    kb_pop="$(peak_kb "${cmd[2]}")"
    python3 -c '
import sys
s, d, o, m, p, ko, km, kp, f = sys.argv[1:]
print("%-8s %4s %12s %12s %12s %8.2fx %8.2fx %10s %10s %10s %8.2fx %8.2fx" % (s, d, o, m, p, float(o) / float(m),
      float(o) / float(p), ko, km, kp, float(f) / float(o), float(f) / float(m)))' \
      "$set" "$dpi" "$ours" "$mu" "$pop" "$kb_ours" "$kb_mu" "$kb_pop" "$fm2"
    rm -rf "$tmp/out"
  done
done
echo "targets: mixed <= 1.0x mutool, 0.5x pdftoppm; text 1.3x / 0.6x; vector 1.0x / 0.5x; masks 1.5x / 0.8x;"
echo "         heavy <= 1.0x mutool (bench/render_files_compare.sh: each file within 2x);"
echo "         font mode 2 on text and truetype at 150 dpi <= 1.0x font mode 0 and <= 1.3x mutool;"
echo "         peak memory <= 2x mutool's"
