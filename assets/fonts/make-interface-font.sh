#!/usr/bin/env bash
# Regenerates dejavu-sans-interface.ttf, the editor's interface font: DejaVu Sans of
# Debian's fonts-dejavu-core cut down with pyftsubset (python3-fonttools) to the
# characters the editor can show, with its kerning and without hinting, which the
# rasteriser does not use. The licence is LICENCE-dejavu.txt beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
# Printable ASCII and Latin-1, dashes, quotes, bullet, ellipsis, per mille, guillemets,
# trade mark, arrows, minus, infinity and the replacement character.
unicodes="U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+2122,U+2190-2195,U+2212,U+221E,U+FFFD"
# Debian's own python3, where python3-fonttools installs pyftsubset as a module.
/usr/bin/python3 -m fontTools.subset "$source" --unicodes="$unicodes" --layout-features=kern \
  --legacy-kern --no-hinting --name-IDs='*' --notdef-outline --output-file="$here/dejavu-sans-interface.ttf"
