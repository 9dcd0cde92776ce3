#!/usr/bin/env bash
# Installs dependencies, builds the application, tests and benchmarks, and runs every test.
# GUI tests open real windows under Xvfb (ctest starts them through xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
