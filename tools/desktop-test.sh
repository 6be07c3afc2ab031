#!/bin/sh
# The desktops too large for the test suite: GNOME Shell (X11, with and without its
# AppIndicator extension, and at scale 2) and KDE Plasma sessions, each with the program's
# desktop rows. Installs what it needs (tools/deps.sh, tools/test-deps.sh,
# tools/desktop-deps.sh), builds, and runs tests/e2e/desktop_*.py.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
sh tools/test-deps.sh
sh tools/desktop-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec tests/e2e/run build --desktops "$@"
