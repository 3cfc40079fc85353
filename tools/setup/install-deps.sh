#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need on Debian 12 (run as root).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git patch
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libgl-dev libcurl4-openssl-dev
    libwebkit2gtk-4.0-dev libgtk-3-dev
    zlib1g-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsleef-dev
    clang libclang-rt-14-dev
    fonts-league-spartan
    sox libsox-fmt-mp3 lame
    qemu-user
    xvfb openbox imagemagick xdotool x11-utils
    valgrind python3
    locales
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The parameter-text tests run under a comma-decimal locale, as a host may set one globally.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
