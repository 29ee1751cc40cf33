#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need,
# only those that are missing. Runs apt-get as root, or through sudo.
set -euo pipefail
pkgs=(cmake ninja-build g++ make pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
      libpulse-dev  # the sidetone's stream on the desktop's sound server
      libsqlite3-dev libgl-dev libtelnet-dev
      qt6-qpa-plugins fonts-dejavu-core
      qt6-wayland  # the window in a Wayland session without XWayland
      qt6-translations-l10n  # Qt's own texts (dialogs, context menus) in Ukrainian
      dbus-daemon  # the keyer tests run a private message bus
      pulseaudio pulseaudio-utils # a private sound server with a null sink for the sidetone test
      libxcb1-dev  # a window's frame read from the X server itself
      # The window-place tests under real window managers:
      xvfb  # an X server of their own for each run
      x11-utils  # xprop: the harness waits until the window manager is up
      openbox icewm fluxbox  # the window managers they run under
      libxcb-xtest0-dev)  # the operator's mouse, moved through the X server
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
