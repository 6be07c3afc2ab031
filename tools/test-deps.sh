#!/bin/sh
# What the test suite and the benchmarks add to tools/deps.sh on Debian 12.
set -e
. "$(dirname "$0")/install-missing.sh"
install_missing \
  clang-format \
  xvfb openbox trayer dunst lxqt-panel lxqt-notificationd xfce4-panel xfconf xfwm4 xfce4-notifyd \
  xdotool x11-utils xclip imagemagick \
  dbus dbus-x11 python3-dbusmock python3-dbus python3-gi libglib2.0-bin util-linux iproute2 \
  upower umockdev gir1.2-umockdev-1.0 \
  clang-14 libclang-rt-14-dev \
  cbatticon valgrind \
  lintian man-db desktop-file-utils appstream \
  sway xwayland weston wtype grim waybar mako-notifier libwayland-dev libwayland-bin \
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
