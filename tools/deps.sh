#!/bin/sh
# Installs what building, running and testing Tovarin needs on Debian 12.
set -e
packages="cmake ninja-build g++ clang-14 libclang-rt-14-dev qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev pkg-config
  fonts-ipafont-gothic xvfb openbox trayer xdotool x11-utils xclip imagemagick dbus dbus-x11 python3-dbusmock libglib2.0-bin
  cbatticon valgrind util-linux"
# Only the end-to-end scenarios on Wayland compositors (sway, weston, with Xwayland) need these.
wayland_test_packages="sway xwayland weston wtype grim libwayland-dev libwayland-bin"
missing=""
for p in $packages $wayland_test_packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
