#!/usr/bin/env bash
# Opening a 200-page AES-256 public-key file and decoding every stream: public_key_open_bench
# beside the same file under revision 6 password security (target: at most 1.05 of its time),
# then the host (`orvane walk --pfx`) beside PDFBox's Decrypt of the same file with the same
# PKCS#12 file (target: at most 0.5 of its time), both timed as whole programs.
# Needs ghostscript, default-jre-headless, libpdfbox2-java, libbcprov-java, libbcpkix-java.
# Usage: bench/public_key_compare.sh [build dir, default build-bench] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
reps=${2:-5}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target orvane public_key_open_bench >/dev/null
work="$build/public-key-bench"
mkdir -p "$work"
cat >"$work/pages.ps" <<'PS'
%!PS
/NimbusSans-Regular findfont 18 scalefont setfont
1 1 200 { /n exch def
  72 700 moveto (Page ) show n 5 string cvs show
  680 -14 134 { 72 exch moveto (The quick brown fox jumps over the lazy dog 0123456789) show } for
  newpath 100 100 moveto 300 300 lineto n 10 mod 50 mul 120 lineto stroke
  showpage } for
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o "$work/pages.pdf" "$work/pages.ps"

TQ_PKI_BENCH_OUT="$work" "$build/bench/public_key_open_bench" "$work/pages.pdf" \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true | tee "$work/bench.txt"
python3 - "$work/bench.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def median(name):
    return float(re.search(r"OpenAndWalk/%s_median\s+([\d.]+) ms" % name, text).group(1))
ratio = median("PublicKeyAes256") / median("PasswordR6")
print("public key / password R6: %.3f (target <= 1.05)" % ratio)
PY

cp="/usr/share/java/pdfbox2.jar:/usr/share/java/pdfbox2-tools.jar:/usr/share/java/fontbox2.jar"
cp="$cp:/usr/share/java/commons-logging.jar:/usr/share/java/bcprov.jar:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar"
alias=$(keytool -list -keystore "$work/bench_recipient.p12" -storetype PKCS12 -storepass bench 2>/dev/null |
  awk -F, '/PrivateKeyEntry/ {print $1; exit}')
ours() { "$build/samples/orvane" walk "$work/bench_public_key.pdf" --pfx "$work/bench_recipient.p12" --pfx-password bench >/dev/null; }
peer() { java -cp "$cp" org.apache.pdfbox.tools.Decrypt -keyStore "$work/bench_recipient.p12" -password bench \
  ${alias:+-alias "$alias"} "$work/bench_public_key.pdf" "$work/decrypted.pdf"; }
best() {  # the fastest of $reps runs, in seconds
  local fastest=""
  for _ in $(seq "$reps"); do
    local start end
    start=$(date +%s.%N); "$@"; end=$(date +%s.%N)
    fastest=$(python3 -c "a='$fastest'; t=$end-$start; print(t if not a or t < float(a) else a)")
  done
  echo "$fastest"
}
o=$(best ours)
p=$(best peer)
python3 -c "print('orvane walk %.3f s, PDFBox Decrypt %.3f s: %.3f (target <= 0.5)' % ($o, $p, $o / $p))"
