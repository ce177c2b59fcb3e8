#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and test Quorvella.
# Only packages that are not installed yet are fetched; apt-get update runs
# only when something is missing. Must run as root.
set -euo pipefail

packages=(
    cmake
    ninja-build
    g++
    clang
    libclang-rt-14-dev
    # llvm-symbolizer: names in the sanitizers' reports, which the leak
    # suppressions match on.
    llvm
    lld
    pkg-config
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    qt6-base-dev
    qt6-websockets-dev
    qt6-translations-l10n
    libmpv-dev
    libpulse-dev
    libsndfile1-dev
    libmpg123-dev
    libavformat-dev
    libavcodec-dev
    libavutil-dev
    pulseaudio
    shared-mime-info
    libcdio-dev
    libcdio-paranoia-dev
    libfluidsynth-dev
    timgm6mb-soundfont
    libx11-dev
    libxcb1-dev
    # XVideo's adaptors, asked before libmpv is told to draw through it.
    libxv-dev
    xvfb
    xauth
    x11-utils
    xdotool
    dbus-daemon
    # As on desktops: libdbus may autolaunch a session bus for a display,
    # which the test services must keep clear of.
    dbus-x11
    trayer
    fonts-wqy-microhei
    ffmpeg
    sox
    chromium
    git
    ca-certificates
    openssl
)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "installed" ]]; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: all packages present"
    exit 0
fi

if ((EUID != 0)); then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run this script as root to install them" >&2
    exit 1
fi

echo "install-deps: installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
