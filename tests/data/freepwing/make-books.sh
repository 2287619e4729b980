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

# The source of the book "many": 120 entries, かあ..., one a line of text.
kana="あ い う え お か き く け こ さ し す せ そ た ち つ て と な に ぬ ね"
n=0
for first in あ い う え お; do
  for second in $kana; do
    n=$((n + 1))
    printf '@entry e%d\nhead: か%s%s\nwords: か%s%s\n--\n%d番目の項目。\n\n' \
      "$n" "$first" "$second" "$first" "$second" "$n"
  done
done | iconv -f UTF-8 -t EUC-JP > "$work/many/many.txt"

# make_book BOOK DISC: the book's text and gaiji into DISC/BOOK.
make_book() {
  book=$1
  disc=$2
  (cd "$work/$book" && fpwmake > "$work/$book.log" 2>&1) || { cat "$work/$book.log" >&2; exit 1; }
  mkdir -p "$disc/$book/data"
  cp "$work/$book/honmon" "$disc/$book/data/honmon"
  for font in gai16f gai16h; do
    if [ -f "$work/$book/$font" ]; then
      mkdir -p "$disc/$book/gaiji"
      cp "$work/$book/$font" "$disc/$book/gaiji/$font"
    fi
  done
}

# make_catalogs DIR DISC: the catalog of DIR/catalogs.txt into DISC.
make_catalogs() {
  printf 'include fpwutils.mk\n' > "$1/Makefile"
  (cd "$1" && fpwmake catalogs > "$1/catalogs.log" 2>&1) || { cat "$1/catalogs.log" >&2; exit 1; }
  cp "$1/catalogs" "$2/catalogs"
}

# The disc of the two dictionaries.
disc="$here/disc"
rm -rf "$disc"
mkdir -p "$disc"
for book in kokugo eiwa; do
  make_book "$book" "$disc"
done
make_catalogs "$work" "$disc"

# The disc of the picture book, with its colour graphics and sound (the
# media files come from src/picture/media/make-media.sh).
picture_disc="$here/picture-disc"
rm -rf "$picture_disc"
mkdir -p "$picture_disc" "$work/picture-catalog"
make_book picture "$picture_disc"
cp "$work/picture/catalogs.txt" "$work/picture-catalog/catalogs.txt"
make_catalogs "$work/picture-catalog" "$picture_disc"

# The disc of the links book: references and keywords that begin with
# narrow text, emphasis, a font, no-wrap, sub- and superscripts or a gaiji.
links_disc="$here/links-disc"
rm -rf "$links_disc"
mkdir -p "$links_disc" "$work/links-catalog"
make_book links "$links_disc"
cp "$work/links/catalogs.txt" "$work/links-catalog/catalogs.txt"
make_catalogs "$work/links-catalog" "$links_disc"

# The disc of the book of many entries: more hits of か than the page asks
# for at once.
many_disc="$here/many-disc"
rm -rf "$many_disc"
mkdir -p "$many_disc" "$work/many-catalog"
make_book many "$many_disc"
cp "$work/many/catalogs.txt" "$work/many-catalog/catalogs.txt"
make_catalogs "$work/many-catalog" "$many_disc"
