#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer (leak detection included) in build-asan/ and
# runs every test there; any leak or memory error fails its test. Not run by CI: it takes a
# long while (about 20 minutes to build and 10 to run on 8 cores). No leak is suppressed.
#
# Two tests cannot run under the sanitizer and are left out: they cap the address space so
# that an allocation throws std::bad_alloc, and the sanitizer's allocator reports out of
# memory and ends the program instead.
#
# Usage: bash scripts/asan-test.sh [ctest arguments, e.g. -R runtime_]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${ASAN_JOBS:-3}"
flags="-fsanitize=address -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address
cmake --build build-asan --parallel "$jobs"
cd build-asan
export ASAN_OPTIONS="detect_leaks=1"
export GTEST_FILTER="-WorkerFailure.AnOrientationJobThatThrowsReportsOneLineAndPublishesNothing:WorkerFailure.AFaceVideoJobThatThrowsReportsOneLineAndWritesNothing"
ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
