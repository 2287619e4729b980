#!/bin/sh
# Regenerates the picture book's media files (python3, and cjpeg from
# Debian's libjpeg-turbo-progs). The committed files are what the book holds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/make-media.py"
cjpeg -quality 75 -baseline "$here/sakura.ppm" > "$here/sakura.jpg"
rm "$here/sakura.ppm"
