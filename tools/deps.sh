#!/bin/sh
# Installs what building, packaging and running Tovarin needs on Debian 12. What the test
# suite adds (X server, desktop, buses, UPower mock, fuzzing, benchmarks) is in
# tools/test-deps.sh.
set -e
. "$(dirname "$0")/install-missing.sh"
install_missing cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-res0-dev libxcb-randr0-dev \
  fonts-ipafont-gothic \
  dpkg-dev file
