#!/usr/bin/env bash
# Installs dependencies, builds the application, tests and benchmarks, and runs every test.
# GUI tests open real windows under Xvfb (ctest starts them through xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once, as scripts/run.sh does (Ninja; a folder set up before keeps its generator);
# the build re-runs the configure step itself when a CMakeLists changes.
if [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; then
  generator=(-G Ninja)
  if [ -f build/CMakeCache.txt ]; then generator=(); fi
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "$(nproc)"
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
