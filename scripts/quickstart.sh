#!/usr/bin/env bash
# Installs what is missing, builds the engine and the sample host (Release) and runs the host
# on the sample PDF: its summary, a walk that resolves every object and decodes every stream,
# page 1 rendered to a PNG, and the text of the pages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target orvane
./build/samples/orvane --version
./build/samples/orvane info samples/data/sample.pdf
./build/samples/orvane walk samples/data/sample.pdf
./build/samples/orvane render samples/data/sample.pdf --pages 1 -r 72 -o build/sample-page-%d.png
./build/samples/orvane text samples/data/sample.pdf
