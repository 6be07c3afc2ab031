#!/bin/sh
# The whole test suite: installs what is missing, builds, runs the unit tests, then the
# end-to-end suite on a real X server with a mocked UPower.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ -x tests/e2e/run ]; then
  tests/e2e/run build
fi
