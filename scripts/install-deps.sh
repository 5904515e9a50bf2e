#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the project needs that is not installed yet. While
# another package manager holds apt's locks it waits for them (up to QORLITH_APT_WAIT seconds,
# 600 by default). Exits 1, naming them, when required packages could not be installed; the
# packages only the Windows cross-check needs are optional: their failure is noted, not fatal.
# QORLITH_EXTRA_PACKAGES adds required packages (blank-separated), for trying the failure path.
set -euo pipefail
required=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-gtk-platformtheme
    libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libheif-dev qt6-image-formats-plugins
    libenchant-2-dev hunspell-ru hunspell-en-us
    libcairo2-dev libpango1.0-dev libglib2.0-dev libqpdf-dev poppler-utils qpdf ghostscript
    fonts-liberation
    xvfb xauth x11-utils imagemagick
    dbus-daemon at-spi2-core python3-gi python3-pyatspi
    shared-mime-info desktop-file-utils libglib2.0-bin xdg-utils libfile-mimeinfo-perl
    bubblewrap lintian fakeroot dpkg-dev
)
read -r -a extra <<<"${QORLITH_EXTRA_PACKAGES:-}"
required+=("${extra[@]}")
optional=(g++-mingw-w64-x86-64 wine64)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=()
for p in "${required[@]}" "${optional[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt's own output is kept in a log and shown only when a step fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Waits until no process holds apt's locks, dpkg's two and the package lists', whether taken as
# apt takes them (POSIX record locks) or with flock(1); lslocks lists both kinds.
wait_limit="${QORLITH_APT_WAIT:-600}"
deadline=$((SECONDS + wait_limit)) # one wait for the whole run, not one per apt-get
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)
said_waiting=0
said_timeout=0
apt_locked() {
    local held
    held=$($SUDO lslocks --noheadings --output PATH 2>/dev/null) || return 1
    for lock in "${locks[@]}"; do
        grep -qxF "$lock" <<<"$held" && return 0
    done
    return 1
}
wait_for_apt() {
    while apt_locked; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            [ "$said_timeout" -eq 0 ] &&
                echo "error: another package manager still holds apt's locks after ${wait_limit} s" >&2
            said_timeout=1
            return 1
        fi
        if [ "$said_waiting" -eq 0 ]; then
            echo "waiting for another package manager…"
            said_waiting=1
        fi
        sleep 1
    done
}
# apt-get, once the locks are free; should another take them meanwhile, apt-get waits for dpkg's
# for the rest of the time.
apt() {
    wait_for_apt || return 1
    $SUDO apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" \
        >"$log" 2>&1 && return 0
    cat "$log" >&2
    return 1
}

apt update -qq || echo "warning: the package lists could not be updated" >&2
# Packages that a mirror cannot serve are tried one by one rather than failing the whole set.
if ! apt install -y -qq --no-install-recommends "${missing[@]}"; then
    for p in "${missing[@]}"; do
        installed "$p" || apt install -y -qq --no-install-recommends "$p" || true
    done
fi
failed_required=()
for p in "${required[@]}"; do
    installed "$p" || failed_required+=("$p")
done
for p in "${optional[@]}"; do
    installed "$p" || echo "note: optional $p (Windows cross-check only) is not installed" >&2
done
if [ ${#failed_required[@]} -gt 0 ]; then
    echo "error: could not install the required packages: ${failed_required[*]}" >&2
    exit 1
fi
