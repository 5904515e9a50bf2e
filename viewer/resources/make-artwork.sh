#!/bin/sh
# Draws the viewer's pictures and icons with ImageMagick. Run from anywhere; writes beside itself.
set -eu
cd "$(dirname "$0")"

# The hidden picture of the main window: a bear, 381 x 409.
convert -size 381x409 xc:'#fdf6e3' \
    -fill '#8b5a2b' -stroke '#3b2412' -strokewidth 4 \
    -draw 'ellipse 190 300 120 100 0 360' \
    -draw 'circle 105 80 105 30' -draw 'circle 275 80 275 30' \
    -draw 'circle 190 160 190 60' \
    -fill '#d2a679' -draw 'circle 105 80 105 55' -draw 'circle 275 80 275 55' \
    -draw 'ellipse 190 200 45 35 0 360' -draw 'ellipse 190 310 70 65 0 360' \
    -fill '#1a1a1a' -stroke none \
    -draw 'circle 155 140 155 128' -draw 'circle 225 140 225 128' \
    -draw 'ellipse 190 185 16 11 0 360' \
    -fill none -stroke '#1a1a1a' -strokewidth 4 -draw 'arc 170 195 210 225 20 160' \
    -fill '#8b5a2b' -stroke '#3b2412' \
    -draw 'ellipse 110 385 45 22 0 360' -draw 'ellipse 270 385 45 22 0 360' \
    -quality 90 preved.jpg

# The row picture of the contents page: a pale blue horizontal gradient bar, 481 x 24.
convert -size 24x481 gradient:'#e8f2ff'-'#a9cbf5' -rotate -90 -quality 92 row.jpg

# The background of the contents page, photograph-like: sky, sun, hills and a meadow, 640 x 480.
convert -size 640x480 gradient:'#5d9be6'-'#d9ecff' \
    -fill '#fff3b0' -draw 'circle 520 90 520 40' \
    -fill '#6f9a4f' -draw 'ellipse 140 420 320 150 180 360' \
    -fill '#5b8a3c' -draw 'ellipse 520 440 300 170 180 360' \
    -fill '#7fb05a' -draw 'rectangle 0 400 640 480' \
    -blur 0x1.5 -attenuate 0.4 +noise Gaussian -quality 85 back.jpg

# The application icon: four overlapping coloured panels, 32 x 32, 24-bit colour.
convert -size 32x32 xc:white \
    -stroke '#202020' -strokewidth 1 \
    -fill '#e04040' -draw 'rectangle 2 2 17 17' \
    -fill '#40a040' -draw 'rectangle 14 4 29 19' \
    -fill '#4060e0' -draw 'rectangle 4 14 19 29' \
    -fill '#e0c020' -draw 'rectangle 16 16 30 30' \
    PNG24:qorlithShow.png
# The same icon for the Windows executable's resources.
convert qorlithShow.png qorlithShow.ico

# The picture window's icon: a pale blue sheet with a folded corner, 32 x 32, 24-bit colour.
convert -size 32x32 xc:white \
    -stroke '#4a78b0' -strokewidth 1 -fill '#cfe3fb' \
    -draw 'polygon 6 2 21 2 27 8 27 30 6 30' \
    -fill '#a9cbf5' -draw 'polygon 21 2 21 8 27 8' \
    -stroke '#7fa6d6' -draw 'line 10 13 23 13' -draw 'line 10 18 23 18' -draw 'line 10 23 20 23' \
    PNG24:pictureview.png
