#!/usr/bin/env bash
# Writes the resource packages again.
#   bash resources/build-packages.sh [BUILD]
#       configures BUILD (default: build) if it has no cache yet and builds the target
#       tq_resources: the packages land in the build's resource folder (TQ_RESOURCE_FOLDER,
#       default BUILD/resources)
#   bash resources/build-packages.sh --into FOLDER [BUILD]
#       builds only the package tool in BUILD and writes the packages into FOLDER, encrypted with
#       the storage password of BUILD's cache (or of $TQ_STORAGE_PASSWORD when set)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

into=""
if [ "${1:-}" = "--into" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--into FOLDER] [BUILD]" >&2; exit 2; }
  into="$2"
  shift 2
fi
build="${1:-build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi

if [ -z "$into" ]; then
  cmake --build "$build" --target tq_resources
  exit 0
fi

cmake --build "$build" --target tq_package_tool tq_stock_tool
tool="$(find "$build" -name tq_package_tool -type f -perm -u+x | head -n 1)"
[ -n "$tool" ] || { echo "$0: no tq_package_tool in $build" >&2; exit 1; }
stock_tool="$(find "$build" -name tq_stock_tool -type f -perm -u+x | head -n 1)"
[ -n "$stock_tool" ] || { echo "$0: no tq_stock_tool in $build" >&2; exit 1; }
password="${TQ_STORAGE_PASSWORD:-}"
if [ -z "$password" ]; then
  password="$(sed -n 's/^TQ_STORAGE_PASSWORD:[A-Z]*=//p' "$build/CMakeCache.txt")"
fi
[ -n "$password" ] || { echo "$0: no storage password in $build/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$into"
cmake -DTOOL="$tool" -DSTOCK_TOOL="$stock_tool" -DFOLDER="$(cd "$into" && pwd)" -DPASSWORD="$password" \
  -P "$source_dir/resources/write_packages.cmake"
