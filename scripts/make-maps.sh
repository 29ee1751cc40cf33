#!/usr/bin/env bash
# Draws the map pictures that the worked-square windows lay over their grids,
# into data/Map/ of this repository:
#   <FIELD>.map  one Maidenhead field, 200 x 100 pixels (20 deg x 10 deg);
#   WWLEU.map    Europe, fields IM to LP: 20 W to 60 E, 30 N to 70 N, 800 x 400.
# Every picture is a 24-bit Windows bitmap in plate carree at 10 pixels per
# degree, row 0 at the northern edge and column 0 at the western edge, with no
# frame, margin or annotation, so that its cells meet the grid's cells.
#
# Usage: scripts/make-maps.sh [FIELD...]
#   Without arguments it draws the fields IM to LP (which include the six
#   fields with windows of their own: JN, JO, KN, KO, LN, LO) and WWLEU.map.
#   With arguments it draws only the named fields (two letters A to R).
#
# Needs Debian's GMT with the GSHHG shorelines and borders and Ghostscript:
#   apt-get install gmt gmt-gshhg-low ghostscript
# The build never runs this script; its output is committed.
#
# Steps for each picture:
#   1. gmt pscoast writes PostScript on a page exactly the size of the area
#      at 0.1 inch per degree (-Jx0.1i, page 2 x 1 inch for a field), the map
#      at the page's corner (-Xa0 -Ya0). The linear projection of longitude and
#      latitude is plate carree. Land is filled light, water (sea and lakes)
#      white, coastlines black and national borders dark red, one pixel wide.
#   2. gmt psconvert rasterises the page at 100 dpi straight into a 24-bit BMP
#      (-Tb), which makes 10 pixels per degree and the exact size, with
#      anti-aliasing off (-Qg1 -Qt1): the windows show the picture translucent,
#      so the lines keep their full dark colour and land and water stay two
#      plain colours.
#   3. The size read from the BMP header is checked, and the file is moved to
#      data/Map/ under its .map name.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$repo/data/Map"

# GSHHG intermediate resolution; islands and lakes under 300 km2 are left out,
# since at 10 pixels per degree (a pixel is about 11 x 7 km) they would only
# be specks.
readonly shore_res=i
readonly min_area=300
readonly land_fill=230/210/140
readonly water_fill=white
readonly coast_pen=0.72p,black
readonly border_pen=0.72p,139/0/0
readonly dpi=100

command -v gmt >/dev/null || {
    echo "make-maps.sh: gmt not found (apt-get install gmt gmt-gshhg-low)" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Keep GMT's history, defaults and temporary files out of the home folder
# and out of the repository.
export GMT_USERDIR="$work" GMT_TMPDIR="$work"

# le32 FILE OFFSET: the little-endian 32-bit integer at OFFSET.
le32() {
    od -An -t u4 --endian=little -j "$2" -N 4 "$1" | tr -d ' '
}

# render NAME WEST EAST SOUTH NORTH: draws the area into $out/NAME.map.
render() {
    local name=$1 west=$2 east=$3 south=$4 north=$5
    local width=$(((east - west) * 10)) height=$(((north - south) * 10))
    # The page in inches, 0.1 inch per degree; areas span whole tens of degrees.
    local media="$(((east - west) / 10))ix$(((north - south) / 10))i"
    (
        cd "$work"
        gmt pscoast -R"$west/$east/$south/$north" -Jx0.1i -D"$shore_res" -A"$min_area" \
            -G"$land_fill" -S"$water_fill" -W"$coast_pen" -N1/"$border_pen" \
            -P -Xa0 -Ya0 --PS_MEDIA="$media" --GMT_HISTORY=false >"$name.ps"
        gmt psconvert "$name.ps" -Tb -E"$dpi" -Qg1 -Qt1
    )
    local bmp="$work/$name.bmp"
    local w h bits
    w=$(le32 "$bmp" 18)
    h=$(le32 "$bmp" 22)
    bits=$(od -An -t u2 --endian=little -j 28 -N 2 "$bmp" | tr -d ' ')
    if [ "$w" != "$width" ] || [ "$h" != "$height" ] || [ "$bits" != 24 ]; then
        echo "make-maps.sh: $name came out ${w}x${h}x${bits}, not ${width}x${height}x24" >&2
        exit 1
    fi
    mv "$bmp" "$out/$name.map"
    echo "$out/$name.map"
}

# field FIELD: the Maidenhead field's picture. The first letter counts 20 deg
# of longitude east from 180 W, the second 10 deg of latitude north from 90 S.
field() {
    local f=$1
    if ! [[ $f =~ ^[A-R][A-R]$ ]]; then
        echo "make-maps.sh: '$f' is not a field (two letters A to R)" >&2
        exit 1
    fi
    local letters=ABCDEFGHIJKLMNOPQR
    local lon=${letters%%"${f:0:1}"*} lat=${letters%%"${f:1:1}"*}
    local west=$((-180 + 20 * ${#lon})) south=$((-90 + 10 * ${#lat}))
    render "$f" "$west" $((west + 20)) "$south" $((south + 10))
}

mkdir -p "$out"
if [ $# -gt 0 ]; then
    for f in "$@"; do field "${f^^}"; done
    exit 0
fi
for lon in I J K L; do
    for lat in M N O P; do field "$lon$lat"; done
done
render WWLEU -20 60 30 70
