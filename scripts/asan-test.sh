#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer (leak detection included) and
# UndefinedBehaviorSanitizer in build-asan/ and runs every test there; any leak, memory error or
# undefined behaviour in the project's code fails its test (undefined behaviour ends the
# program at its first report). Not run by CI: it takes a long while (see the README).
#
# Leaks are suppressed only inside the system's desktop libraries (scripts/lsan.supp says
# which and why): GTK's start-up keeps caches in fontconfig, GLib and D-Bus for the life of the
# process, which LeakSanitizer reports at exit although no project code holds them.
#
# Two tests cannot run under the sanitizer and are left out: they cap the address space so
# that an allocation throws std::bad_alloc, and the sanitizer's allocator reports out of
# memory and ends the program instead.
#
# Exit status: 0 when every test passed under the sanitizers, non-zero otherwise.
# Usage: bash scripts/asan-test.sh [ctest arguments, e.g. -R runtime_]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${ASAN_JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
link="-fsanitize=address,undefined"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
generator=()
if [ ! -f build-asan/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
  -DCMAKE_MODULE_LINKER_FLAGS="$link"
cmake --build build-asan --parallel "$jobs"
cd build-asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export GTEST_FILTER="-WorkerFailure.AnOrientationJobThatThrowsReportsOneLineAndPublishesNothing:WorkerFailure.AFaceVideoJobThatThrowsReportsOneLineAndWritesNothing"
ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
