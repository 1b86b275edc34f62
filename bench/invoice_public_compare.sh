#!/usr/bin/env bash
# Times validating 100 ZUGFeRD 1.0 invoices through the public classes (the schema check, as
# xmllint makes it, and schema with content checks) beside xmllint --noout --schema with our
# schema files on the same files, and prints the ratios. Each measurement is repeated (RUNS,
# default 3) and the fastest counts.
# usage: invoice_public_compare.sh INVOICE_PUBLIC_BENCH
set -euo pipefail
bench="${1:?usage: invoice_public_compare.sh INVOICE_PUBLIC_BENCH}"
runs="${RUNS:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$root/bench/invoice_corpus.sh"
make_invoices "$work" 100

# One benchmark iteration is one pass over the files; the benchmark reports its mean.
csv="$(TQ_BENCH_INVOICES="$work" taskset -c 2-14 "$bench" --benchmark_format=csv 2>/dev/null)"
schema_ms="$(echo "$csv" | awk -F, '/BM_InvoicePublicValidate\/1/ {print $3; exit}')"
full_ms="$(echo "$csv" | awk -F, '/BM_InvoicePublicValidate\/3/ {print $3; exit}')"
engine_ms="$(echo "$csv" | awk -F, '/BM_InvoiceEngineValidate\/1/ {print $3; exit}')"
lint_s="$(best taskset -c 2-14 xmllint --noout --schema "$root/resources/zugferd/ZUGFeRD1p0.xsd" "$work"/*.xml)"
awk -v s="$schema_ms" -v f="$full_ms" -v e="$engine_ms" -v l="$lint_s" 'BEGIN {
  printf "public schema %.1f ms, public schema+content %.1f ms, engine schema %.1f ms, xmllint %.1f ms\n", s, f, e, l * 1000
  printf "ratio public/xmllint %.2f (schema), %.2f (schema+content); public/engine %.2f\n", s / (l * 1000), f / (l * 1000), s / e }'
