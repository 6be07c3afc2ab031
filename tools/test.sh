#!/bin/sh
# The whole test suite: installs what is missing, checks the formatting, builds, runs the
# unit tests, then the end-to-end suite on a real X server with a mocked UPower, then the
# sanitizer build and the fuzzers.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
sh tools/test-deps.sh

# Every C and C++ file as .clang-format has it.
find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
tests/e2e/run build

# ---- Hardening: sanitizer build, fuzzing (tests/hardening, fuzz/) ----
# The whole unit-test suite again under ASan, UBSan and LeakSanitizer. The hardening tests
# run shorter loops here (the full loops ran in the plain build above).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVARIN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
LSAN_OPTIONS="suppressions=$(pwd)/tests/hardening/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
TOVARIN_KILL_LOOPS=200 TOVARIN_SIGTERM_RUNS=12 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
# Each fuzz target for 20 s on its seed corpus, side by side (fuzz/run --long for the
# local form of at least 10 million executions each).
sh fuzz/run 20
# The fuzzers' build searches no current folder for libraries either (ctest checks the other
# two builds).
cmake -DFOLDER=build-fuzz -DREADELF=readelf -P tests/tools/ElfSearchPaths.cmake
