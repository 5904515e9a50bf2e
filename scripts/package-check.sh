#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt-get as a user would and
# checks what the desktop sees: the document type (also of a renamed file), the default application,
# qorlith2pdf on the PATH, the installed thumbnailer, the desktop entries, Preview of the installed
# designer run by an ordinary user; then removes the package and checks that none of its files is
# left. Run as root (or through sudo) on a Debian 12 machine: it installs and removes packages.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
SUDO=""
as_user() { runuser -u "$@"; }
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
    as_user() { sudo -u "$@"; }
fi
export DEBIAN_FRONTEND=noninteractive
failures=0
check() { # check DESCRIPTION COMMAND...: runs the command, reports the outcome
    local what=$1
    shift
    if "$@"; then
        echo "ok:   $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

./scripts/install-deps.sh
# What this script itself uses beyond the build: an X server and a key sender for Preview.
$SUDO apt-get install -y -qq --no-install-recommends xvfb xauth xdotool procps >/dev/null

echo "== building the package"
# The release configuration, without the benchmarks, in a folder of its own.
cmake --preset release -B build/package -DQORLITH_BENCH=OFF >/dev/null
cmake --build build/package --target package -j "$(nproc)" >/dev/null
deb=$(ls build/package/qorlith_*_*.deb)
echo "$deb"
dpkg-deb --field "$deb"

echo "== lintian"
lintian_out=$(lintian --info "$deb" 2>&1 || true)
echo "${lintian_out:-(nothing reported)}"
check "lintian reports no errors" bash -c "! grep -q '^E:' <<<\"\$1\"" _ "$lintian_out"

echo "== installing"
$SUDO apt-get install -y -qq "./$deb" >/dev/null
files=$(dpkg -L qorlith)
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

echo "== checks"
cp examples/sample.qorlix "$work/sample.qorlix"
cp examples/sample.qorlix "$work/renamed"
type_of() { XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"; }
check "xdg-mime knows a .qorlix file" test "$(type_of "$work/sample.qorlix")" = application/x-qorlith
check "xdg-mime knows a renamed document by its signature" \
    test "$(type_of "$work/renamed")" = application/x-qorlith
check "xdg-mime names the viewer the default" \
    test "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default application/x-qorlith)" = qorlithShow.desktop
check "qorlith2pdf is on the PATH" test "$(command -v qorlith2pdf)" = /usr/bin/qorlith2pdf
# Through its link in /usr/bin: the sample's pictures need the Data folder beside the program.
check "qorlith2pdf converts the sample" qorlith2pdf "$work/sample.qorlix" "$work/sample.pdf"
check "the PDF is a PDF" bash -c 'head -c 5 "$1" | grep -q "^%PDF-"' _ "$work/sample.pdf"
for entry in qorlithShow qorlithStudio; do
    check "desktop-file-validate $entry.desktop" \
        desktop-file-validate "/usr/share/applications/$entry.desktop"
done

# The thumbnailer entry's Exec line with its fields filled in, as a file manager fills them in.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/qorlix.thumbnailer)
command=${exec_line//%s/128}
command=${command//%i/"'$work/renamed'"}
command=${command//%o/"'$work/thumb.png'"}
check "the thumbnailer entry's Exec line makes a thumbnail" sh -c "$command"
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "none")' "$1"; }
echo "      thumbnail: $(png_size "$work/thumb.png" 2>/dev/null || echo none)"
check "the thumbnail's longer side is 128" bash -c '[[ $1 == 128x* || $1 == *x128 ]]' _ \
    "$(png_size "$work/thumb.png" 2>/dev/null || echo none)"

# Preview of the installed designer, run by an ordinary user who cannot write /usr/lib/qorlith/Data.
id qorlithcheck >/dev/null 2>&1 || $SUDO useradd -m qorlithcheck
runtime=$work/runtime
mkdir -p "$runtime" && chown qorlithcheck "$runtime" && chmod 700 "$runtime"
cp tests/e2e/with-xvfb.sh "$work/"
# A system made in a private temporary folder (a chroot) may keep that folder's mode on its root,
# closed to other users; opened for this check as every system has it, and closed again after.
root_mode=$(stat -c %a /)
if [ $((8#$root_mode & 1)) -eq 0 ]; then
    echo "      / is closed to other users here (mode $root_mode): opened for the Preview check"
    $SUDO chmod o+x /
fi
(cd "$work" && as_user qorlithcheck -- env HOME=/home/qorlithcheck XDG_RUNTIME_DIR="$runtime" QORLITH_NO_RECENT=1 \
    "$work/with-xvfb.sh" bash -c '
        qorlithStudio "$1" >/dev/null 2>&1 &
        designer=$!
        for _ in $(seq 100); do
            window=$(xdotool search --name "Qorlith Studio" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
            sleep 0.2
        done
        sleep 1
        xdotool windowfocus --sync "$window" key F5
        for _ in $(seq 100); do
            pgrep -u qorlithcheck -x qorlithShow >/dev/null && break
            sleep 0.2
        done
        sleep 1
        pgrep -a -u qorlithcheck -x qorlithShow || true
        pkill -u qorlithcheck -x qorlithShow || true
        kill "$designer"
        wait "$designer" 2>/dev/null || true' _ "$work/sample.qorlix") || true
$SUDO chmod "$root_mode" /
check "Preview wrote its copy into \$XDG_RUNTIME_DIR/qorlith" test -s "$runtime/qorlith/tmp"
check "Preview wrote nothing into the installed Data folder" test ! -e /usr/lib/qorlith/Data/tmp

echo "== removing"
$SUDO apt-get remove -y -qq qorlith >/dev/null
left=""
while IFS= read -r path; do
    [ -z "$path" ] || [ "$path" = /. ] && continue
    # Folders the system shares with other packages stay.
    if [ -e "$path" ] || [ -L "$path" ]; then
        [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
        left+="$path"$'\n'
    fi
done <<<"$files"
echo -n "${left:+left behind:
$left}"
check "none of the package's files is left after apt-get remove" test -z "$left"

echo "== $failures failed"
[ "$failures" -eq 0 ]
