#!/usr/bin/env bash
# Draws the sample's four pictures with ImageMagick and writes examples/sample.qorlix with the
# qorlith_make_sample tool (built by the release preset): make_sample.sh [TOOL]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$(realpath "${1:-$here/../build/release/bin/qorlith_make_sample}")"
pics="$(mktemp -d)"
trap 'rm -rf "$pics"' EXIT
cd "$pics"
convert -size 800x600 gradient:'#ffb347-#6a3d9a' \
    \( -size 800x600 -seed 7 plasma:'#ff8c00-#40204f' -blur 0x12 \) \
    -compose blend -define compose:args=25 -composite \
    -fill '#ffe27a' -draw 'circle 400,390 400,335' \
    -fill '#1d1a2e' -draw 'polygon 0,430 180,400 360,440 560,405 800,435 800,600 0,600' \
    -fill '#2e4a6b' -draw 'rectangle 0,470 800,600' -blur 0x1 -quality 85 sunset.jpg
convert -size 800x600 gradient:'#8ec5ff-#e8f4ff' \
    -fill '#5b6470' -draw 'polygon 0,600 0,380 140,220 260,330 400,150 540,310 650,240 800,360 800,600' \
    -fill '#f4f7fb' -draw 'polygon 400,150 360,200 385,195 400,215 420,190 445,200' \
    -fill '#f4f7fb' -draw 'polygon 140,220 115,255 135,250 150,262 165,248' \
    -fill '#3f6b3a' -draw 'polygon 0,600 0,470 200,430 420,480 620,440 800,470 800,600' \
    \( -size 800x600 -seed 11 plasma:grey45-grey55 -blur 0x3 \) -compose overlay -composite \
    -quality 85 mountains.jpg
convert -size 800x600 gradient:'#bfe3ff-#1e6fa8' \
    \( -size 800x330 -seed 3 plasma:'#2a7fb8-#0d3d66' -blur 0x4 \) -geometry +0+270 -composite \
    -fill '#e9d8a6' -draw 'polygon 0,600 0,500 300,560 800,520 800,600' -quality 85 sea.jpg
convert -size 800x600 -seed 5 plasma:'#2f6b2a-#0f2e12' -blur 0x6 \
    \( -size 800x600 gradient:'#d8f0c0-#00000000' \) -compose screen -composite \
    -fill '#3b2a1a' -draw 'rectangle 140,260 160,600' -draw 'rectangle 470,220 495,600' \
    -draw 'rectangle 690,280 705,600' -quality 85 forest.jpg
"$tool" "$here/sample.qorlix" sunset.jpg mountains.jpg sea.jpg forest.jpg
