#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the project needs that is not installed yet.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev
    libcairo2-dev libpango1.0-dev libglib2.0-dev libqpdf-dev poppler-utils qpdf ghostscript
    fonts-liberation
    xvfb xauth x11-utils imagemagick
    dbus-daemon at-spi2-core python3-gi python3-pyatspi
    shared-mime-info desktop-file-utils libglib2.0-bin xdg-utils libfile-mimeinfo-perl
    bubblewrap lintian fakeroot dpkg-dev
    g++-mingw-w64-x86-64 wine64
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt's own output is kept in a log and shown only when a step fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quiet() {
    "$@" >"$log" 2>&1 && return 0
    cat "$log" >&2
    return 1
}
quiet $SUDO apt-get update -qq
# Packages that a mirror cannot serve are left out one by one rather than failing the whole set:
# only the Windows cross-check depends on the optional ones, and it skips when they are absent.
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    for p in "${missing[@]}"; do
        quiet $SUDO apt-get install -y -qq --no-install-recommends "$p" ||
            echo "warning: could not install $p" >&2
    done
fi
