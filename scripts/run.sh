#!/usr/bin/env bash
# Installs dependencies, builds what the application needs, and starts it from its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once (with Ninja); a later build re-runs the configure step itself when a
# CMakeLists changes. A build folder set up before, with another generator, keeps it.
# scripts/test.sh shares the folder and does the same.
if [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; then
  generator=(-G Ninja)
  if [ -f build/CMakeCache.txt ]; then generator=(); fi
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# The application with its runtime library, landmark detector and data; not the tests.
cmake --build build --parallel "$(nproc)" --target hairApp rundata
cd build/run
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: starting the application under Xvfb; its window is not visible."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ./hairApp
fi
exec ./hairApp
