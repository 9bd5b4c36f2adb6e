#!/usr/bin/env bash
# Installs every Debian package that building and testing Vellora needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git dpkg-dev ccache clang-format
  clang libclang-rt-14-dev
  nlohmann-json3-dev libssl-dev libstb-dev zlib1g-dev
  unicode-data python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcups2-dev libbluetooth-dev libsqlite3-dev tcl
  cups cups-client cups-daemon socat mkcert wrk curl
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-noto-color-emoji ninja-build dpkg-dev
  chromium firefox-esr nodejs
  lintian acl adduser systemd openssl ca-certificates
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine
  python3 xvfb imagemagick
  libqrcodegencpp-dev zbar-tools
  golang-go golang-golang-x-net-dev golang-sslmate-src-go-pkcs12-dev
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm comes with some nodejs builds and is a separate Debian package otherwise.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -q --no-install-recommends npm
fi
