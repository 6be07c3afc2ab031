#!/bin/sh
# What the desktop command (tools/desktop-test.sh) adds to tools/test-deps.sh: whole GNOME
# Shell and KDE Plasma sessions, about 1.5 GB installed.
set -e
. "$(dirname "$0")/install-missing.sh"
install_missing \
  gnome-shell mutter xwayland gnome-settings-daemon gnome-shell-extension-appindicator gjs \
  dconf-cli dconf-service x11-xserver-utils \
  plasma-desktop plasma-workspace plasma-workspace-wayland kwin-x11 kwin-wayland kscreen \
  qdbus-qt5 breeze plasma-integration kwayland-integration qtwayland5 kde-cli-tools
