#!/usr/bin/env bash
# Regenerates photo.png, the photograph of the resizer tests and benchmarks: testorig.ppm of Debian's
# libjpeg-turbo source package (testimages/), written losslessly as PNG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source --download-only libjpeg-turbo >/dev/null)
tar -xzf "$work"/libjpeg-turbo_*.orig.tar.gz -C "$work" --wildcards '*/testimages/testorig.ppm'
python3 "$here/ppm_to_png.py" "$work"/libjpeg-turbo-*/testimages/testorig.ppm "$here/photo.png"
