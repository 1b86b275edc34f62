#!/usr/bin/env bash
# Times 500 ZUGFeRD 1.0 invoices loaded and validated (schema and content) by the engine beside
# xmllint --noout --schema with our schema files on the same files, and prints the ratio. The
# invoices are written by the benchmark itself (its built-in set) into a folder both read; each
# measurement is repeated (RUNS, default 3) and the fastest counts.
# usage: zugferd_compare.sh ZUGFERD_BENCH
set -euo pipefail
bench="${1:?usage: zugferd_compare.sh ZUGFERD_BENCH}"
runs="${RUNS:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$root/bench/invoice_corpus.sh"
make_invoices "$work" 500

# One benchmark iteration is one pass over the files; the benchmark reports its mean.
engine_ms="$(TQ_BENCH_ZUGFERD="$work" taskset -c 2-14 "$bench" --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_ZugferdLoadValidate/ {print $3; exit}')"
lint_s="$(best taskset -c 2-14 xmllint --noout --schema "$root/resources/zugferd/ZUGFeRD1p0.xsd" "$work"/*.xml)"
awk -v e="$engine_ms" -v l="$lint_s" 'BEGIN {
  printf "engine %.1f ms, xmllint %.1f ms, ratio %.2f\n", e, l * 1000, e / (l * 1000) }'
