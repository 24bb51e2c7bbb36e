#!/usr/bin/env bash
# Renders the artwork sources in this folder into the committed images under resources/.
# Run by hand after editing a source; the build only embeds the rendered files.
# Needs librsvg2-bin (rsvg-convert) and imagemagick (convert).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../resources"

for icon in noise_logo eq_logo comp_logo level_logo logo; do
    rsvg-convert "$here/$icon.svg" -o "$out/$icon.png"
done

# A little grain keeps the long, dark gradients from banding once compressed.
tmp="$(mktemp --suffix=.png)"
trap 'rm -f "$tmp"' EXIT
rsvg-convert "$here/background.svg" -o "$tmp"
convert "$tmp" -seed 7 -attenuate 0.25 +noise Gaussian -strip -quality 92 -sampling-factor 4:4:4 "$out/background.jpg"
