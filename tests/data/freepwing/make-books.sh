#!/bin/sh
# Regenerates the freepwing test books in disc/ from the sources in src/
# with Debian's freepwing (apt-get install freepwing), an independent writer
# of JIS X 4081 (EPWING-compatible) books. The tests use the committed books
# and do not need the tool.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources are kept in UTF-8; freepwing reads EUC-JP.
cp -r "$here/src/." "$work/"
find "$work" -type f \( -name '*.txt' -o -name '*.pl' \) | while read -r file; do
  iconv -f UTF-8 -t EUC-JP "$file" > "$file.euc"
  mv "$file.euc" "$file"
done

disc="$here/disc"
rm -rf "$disc"
mkdir -p "$disc"
for book in kokugo eiwa; do
  (cd "$work/$book" && fpwmake > "$work/$book.log" 2>&1) || { cat "$work/$book.log" >&2; exit 1; }
  mkdir -p "$disc/$book/data"
  cp "$work/$book/honmon" "$disc/$book/data/honmon"
  for font in gai16f gai16h; do
    if [ -f "$work/$book/$font" ]; then
      mkdir -p "$disc/$book/gaiji"
      cp "$work/$book/$font" "$disc/$book/gaiji/$font"
    fi
  done
done

printf 'include fpwutils.mk\n' > "$work/Makefile"
(cd "$work" && fpwmake catalogs > "$work/catalogs.log" 2>&1) || { cat "$work/catalogs.log" >&2; exit 1; }
cp "$work/catalogs" "$disc/catalogs"
