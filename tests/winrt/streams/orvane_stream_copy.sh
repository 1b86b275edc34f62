#!/usr/bin/env bash
# `orvane stream-copy` against cmp: 12 MB of random bytes copied directly and through the
# chunked path arrive byte for byte, a target's mode survives the replacement, and a missing
# input or an unwritable target fails with exit 1 and leaves the target as it was.
set -euo pipefail
orvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 12582917 /dev/urandom > "$work/in.bin"
printf 'old content' > "$work/target.bin"
chmod 640 "$work/target.bin"
[ "$("$orvane" stream-copy "$work/in.bin" "$work/target.bin")" = '{"bytes": 12582917}' ]
cmp "$work/in.bin" "$work/target.bin"
[ "$(stat -c %a "$work/target.bin")" = 640 ]
[ "$("$orvane" stream-copy "$work/in.bin" "$work/chunked.bin" --chunked)" = '{"bytes": 12582917}' ]
cmp "$work/in.bin" "$work/chunked.bin"
: > "$work/empty.bin"
[ "$("$orvane" stream-copy "$work/empty.bin" "$work/target.bin")" = '{"bytes": 0}' ]
[ ! -s "$work/target.bin" ]
printf 'kept' > "$work/kept.bin"
set +e
"$orvane" stream-copy "$work/missing.bin" "$work/kept.bin" 2>/dev/null; missing=$?
mkdir "$work/dir"
"$orvane" stream-copy "$work/in.bin" "$work/dir" 2>/dev/null; into_dir=$?
"$orvane" stream-copy "$work/in.bin" 2>/dev/null; usage=$?
set -e
[ "$missing" = 1 ] && [ "$into_dir" = 1 ] && [ "$usage" = 2 ]
[ "$(cat "$work/kept.bin")" = kept ]
[ "$(ls "$work" | wc -l)" = 6 ]  # no temporary file is left behind
echo "stream-copy agrees with cmp"
