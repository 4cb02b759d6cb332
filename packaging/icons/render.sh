#!/usr/bin/env bash
# Draws the PNG icons from gravity.svg, at the sizes installed under
# share/icons/hicolor. The PNGs are kept in the repository, so building and
# packaging need no SVG renderer; run this after changing the drawing.
#   packaging/icons/render.sh      (needs rsvg-convert: Debian's librsvg2-bin)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" gravity.svg --output "gravity-$size.png"
done
