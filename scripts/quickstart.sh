#!/usr/bin/env bash
# Installs what is missing, builds the engine and the sample host (Release) and runs the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target orvane
./build/samples/orvane --version
