#!/usr/bin/env bash
# Starts both programs on the sample document under a virtual X server (Xvfb) and saves PNG
# pictures of their main screens: the designer with a picture item selected, its text, picture
# and file dialogs, the viewer's contents, a section page and a picture window.
#
#   scripts/screenshots.sh [FOLDER]   # the pictures go to FOLDER (default build/screenshots)
#   scripts/screenshots.sh --docs     # also refreshes docs/designer.png and docs/viewer.png
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
docs=0
out="$here/build/screenshots"
for arg in "$@"; do
    case "$arg" in
    --docs) docs=1 ;;
    *) out="$(realpath -m "$arg")" ;;
    esac
done
./scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" --target qorlith_screenshots
# The file dialogs open on the Documents or Pictures folder, else the home folder: a home of its
# own, holding the sample and a picture, where nothing is remembered.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/sample.qorlix "$work/"
cp data/template.jpg "$work/Шаблон.jpg"
mkdir -p "$out"
(cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/.config" QORLITH_NO_RECENT=1 \
    xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$here/build/debug/bin/qorlith_screenshots" sample.qorlix "$out")
if [ "$docs" -eq 1 ]; then
    # Small pictures for the README: fewer colours, the viewer's scaled down.
    convert "$out/designer.png" +dither -colors 48 "PNG8:docs/designer.png"
    convert "$out/viewer.png" -resize 75% +dither -colors 48 "PNG8:docs/viewer.png"
fi
