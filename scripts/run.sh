#!/usr/bin/env bash
# Installs dependencies, builds, and starts the application from its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target hairApp rundata
cd build/run
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: starting the application under Xvfb; its window is not visible."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ./hairApp
fi
exec ./hairApp
