#!/usr/bin/env bash
# Signing and verifying a 1 GB file (large image streams) side by side with pdfsig and openssl, in
# one run: `orvane sign` against `pdfsig -add-signature` (target: at most 1.0x) and against
# `cp` + `openssl dgst -sha256` of the file (at most 1.3x); `orvane sigs` against `pdfsig -nocert`
# (at most 1.0x) and `openssl dgst -sha256` (at most 1.1x); the peak RSS of both commands (at
# most 64 MiB: the ranges go through a bounded buffer). A missing peer fails.
# Usage: bench/signature_compare.sh [build dir, default build-rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
for tool in pdfsig certutil pk12util openssl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing peer: $tool" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane >/dev/null
work="$build/signature-files"
rm -rf "$work" && mkdir -p "$work"
bash tests/data/make_pki.sh "$work/pki" >/dev/null
python3 - "$work/big.pdf" <<'PY'
import os, sys
# Eight pages, each drawing an uncompressed 128 MB image: about 1 GB.
side = 6530
image = side * side * 3
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
kids = []
with open(sys.argv[1], "wb") as out:
    out.write(b"%PDF-1.7\n")
    offs = {}
    def obj(num, body, stream=None):
        offs[num] = out.tell()
        out.write(b"%d 0 obj\n" % num + body)
        if stream is not None:
            out.write(b"\nstream\n")
            chunk = os.urandom(1 << 20)
            left = stream
            while left:
                n = min(left, len(chunk)); out.write(chunk[:n]); left -= n
            out.write(b"\nendstream")
        out.write(b"\nendobj\n")
    obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pages = 8
    kids = b" ".join(b"%d 0 R" % (3 + 3 * i) for i in range(pages))
    obj(2, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages)
    for i in range(pages):
        p, c, im = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
        obj(p, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents %d 0 R "
               b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (c, im))
        content = b"q 600 0 0 600 0 0 cm /Im0 Do Q"
        obj(c, b"<< /Length %d >>" % len(content) + b"\nstream\n" + content + b"\nendstream")
        obj(im, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                b"/BitsPerComponent 8 /Length %d >>" % (side, side, image), image)
    size = 3 + 3 * pages
    x = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
    for n in range(1, size):
        out.write(b"%010d 00000 n \n" % offs[n])
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, x))
PY
pw="pässwörd"
db="$work/nssdb" && mkdir -p "$db"
certutil -N -d "sql:$db" --empty-password
certutil -A -d "sql:$db" -n root -t "CT,C,C" -i "$work/pki/root.pem"
pk12util -i "$work/pki/default.p12" -d "sql:$db" -W "$pw" >/dev/null
nick=$(certutil -L -d "sql:$db" | awk '/u,u,u$/ {sub(/[ \t]+u,u,u$/, ""); print}')

# Milliseconds and peak RSS (KiB) of a command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/rss")"
}
ratio() { python3 -c "print(f'{$1 / max($2, 1):.2f}')"; }
read -r peer_sign _ < <(measure pdfsig -add-signature -nssdir "sql:$db" -nick "$nick" -digest SHA256 \
  "$work/big.pdf" "$work/peer.pdf")
read -r copy_ms _ < <(measure cp "$work/big.pdf" "$work/copy.pdf")
read -r dgst_ms _ < <(measure openssl dgst -sha256 "$work/big.pdf")
read -r our_sign sign_rss < <(measure "$build/samples/orvane" sign "$work/big.pdf" "$work/ours.pdf" \
  --pfx "$work/pki/default.p12" --password "$pw")
read -r peer_list _ < <(measure pdfsig -nocert "$work/ours.pdf")
read -r our_list list_rss < <(measure "$build/samples/orvane" sigs "$work/ours.pdf")
echo "sign 1 GB: pdfsig ${peer_sign} ms, orvane ${our_sign} ms ($(ratio "$our_sign" "$peer_sign")x, target <= 1.0x);" \
     "cp + openssl dgst $((copy_ms + dgst_ms)) ms ($(ratio "$our_sign" $((copy_ms + dgst_ms)))x, target <= 1.3x);" \
     "peak RSS $((sign_rss / 1024)) MiB (target <= 64)"
echo "verify 1 GB: pdfsig -nocert ${peer_list} ms, orvane sigs ${our_list} ms ($(ratio "$our_list" "$peer_list")x," \
     "target <= 1.0x); openssl dgst ${dgst_ms} ms ($(ratio "$our_list" "$dgst_ms")x, target <= 1.1x);" \
     "peak RSS $((list_rss / 1024)) MiB (target <= 64)"
