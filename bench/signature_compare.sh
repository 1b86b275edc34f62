#!/usr/bin/env bash
# Signing and verifying a 1 GB file (eight pages of large image streams) side by side with pdfsig
# and openssl under hyperfine, in one run: `orvane sign` against `pdfsig -add-signature` (target:
# at most 1.0x) and against `cp` + `openssl dgst -sha256` of the copy (at most 1.3x); `orvane
# sigs` against `pdfsig -nocert` (at most 1.0x) and `openssl dgst -sha256` of the file (at most
# 1.1x); the peak RSS of both commands by /usr/bin/time -v (at most 64 MiB: the signed ranges go
# through a bounded buffer, never the whole file). The sample host is a GCC Release build in
# build-signature-bench/ of the checkout and the files are made in a temporary folder; both are
# deleted at the end. A missing peer fails.
# Usage: bench/signature_compare.sh [runs, default 3]   (JOBS: build jobs, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
for tool in gcc g++ cmake ninja hyperfine pdfsig certutil pk12util openssl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
build="$PWD/build-signature-bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-signature-bench.XXXXXX")
trap 'rm -rf "$work" "$build"' EXIT

CC=gcc CXX=g++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF \
  -DTQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target orvane -j "${JOBS:-3}" >/dev/null
orvane="$build/samples/orvane"

bash tests/data/make_pki.sh "$work/pki" >/dev/null
python3 - "$work/big.pdf" <<'PY'
import os, sys
# Eight pages, each drawing an uncompressed RGB image of about 128 MB: 1 GB in all.
side, pages = 6530, 8
image = side * side * 3
offsets = {}
with open(sys.argv[1], "wb") as out:
    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    def obj(number, body, length=0):
        offsets[number] = out.tell()
        out.write(b"%d 0 obj\n" % number + body)
        if length:
            out.write(b"\nstream\n")
            chunk = os.urandom(1 << 20)
            while length:
                n = min(length, len(chunk))
                out.write(chunk[:n])
                length -= n
            out.write(b"\nendstream")
        out.write(b"\nendobj\n")
    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    kids = b" ".join(b"%d 0 R" % (3 + 3 * i) for i in range(pages))
    obj(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages)
    content = b"q 600 0 0 600 0 0 cm /Im0 Do Q"
    for i in range(pages):
        page, contents, im = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
        obj(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents %d 0 R "
                  b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (contents, im))
        obj(contents, b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        obj(im, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                b"/BitsPerComponent 8 /Length %d >>" % (side, side, image), image)
    size = 3 + 3 * pages
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
    for n in range(1, size):
        out.write(b"%010d 00000 n \n" % offsets[n])
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
PY
pw="pässwörd"
db="$work/nssdb" && mkdir -p "$db"
certutil -N -d "sql:$db" --empty-password
certutil -A -d "sql:$db" -n root -t "CT,C,C" -i "$work/pki/root.pem"
pk12util -i "$work/pki/default.p12" -d "sql:$db" -W "$pw" >/dev/null
nick=$(certutil -L -d "sql:$db" | awk '/u,u,u$/ {sub(/[ \t]+u,u,u$/, ""); print}')

big="$work/big.pdf"
our_sign="$orvane sign $big $work/ours.pdf --pfx $work/pki/default.p12 --password '$pw'"
peer_sign="pdfsig -add-signature -nssdir sql:$db -nick '$nick' -digest SHA256 $big $work/peer.pdf"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/sign.json" \
  --prepare "rm -f $work/ours.pdf $work/peer.pdf $work/copy.pdf" \
  -n "orvane sign" "$our_sign" -n "pdfsig -add-signature" "$peer_sign" \
  -n "cp + openssl dgst -sha256" "cp $big $work/copy.pdf && openssl dgst -sha256 $work/copy.pdf"
rm -f "$work/peer.pdf" "$work/copy.pdf"
# The signed file is verified.
bash -c "$our_sign" >/dev/null
hyperfine --warmup 1 --runs "$runs" --export-json "$work/verify.json" \
  -n "orvane sigs" "$orvane sigs $work/ours.pdf" -n "pdfsig -nocert" "pdfsig -nocert $work/ours.pdf" \
  -n "openssl dgst -sha256" "openssl dgst -sha256 $work/ours.pdf"

# Peak resident memory (KiB) of one run.
peak() {
  /usr/bin/time -v bash -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
sign_rss=$(peak "$our_sign")
sigs_rss=$(peak "$orvane sigs $work/ours.pdf")
python3 - "$work/sign.json" "$work/verify.json" "$sign_rss" "$sigs_rss" <<'PY'
import json, sys
def means(path):
    return {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
sign, verify = means(sys.argv[1]), means(sys.argv[2])
def line(what, ours, peers, rss):
    parts = []
    for name, target in peers:
        parts.append("%.2fx %s (%.2f s, target <= %.1fx)" % (ours[1] / what[name], name, what[name], target))
    print("%s %.2f s: %s; peak RSS %.1f MiB (target <= 64)" % (ours[0], ours[1], "; ".join(parts),
                                                              int(rss) / 1024))
line(sign, ("orvane sign 1 GB", sign["orvane sign"]),
     (("pdfsig -add-signature", 1.0), ("cp + openssl dgst -sha256", 1.3)), sys.argv[3])
line(verify, ("orvane sigs 1 GB", verify["orvane sigs"]),
     (("pdfsig -nocert", 1.0), ("openssl dgst -sha256", 1.1)), sys.argv[4])
PY
