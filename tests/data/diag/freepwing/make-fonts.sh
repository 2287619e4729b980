#!/usr/bin/env bash
# Rebuilds the gaiji fonts of this directory (gai16f, gai24f, gai16h) from
# glyphs.txt with freepwing's fpwfullchar and fpwhalfchar (Debian package
# freepwing). The fonts are committed, so the tests do not need freepwing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fpw=${FPWLIBEXECDIR:-/usr/share/freepwing}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# glyphs.txt to one XBM file per glyph and size, and the two definition
# files that list them (name, then the 16-dot file, then the 24-dot one).
python3 - "$here/glyphs.txt" "$work" <<'PY'
import sys
source, work = sys.argv[1], sys.argv[2]
glyphs, order = {}, {"full": [], "half": []}
current = None
for line in open(source, encoding="ascii"):
    line = line.rstrip("\n")
    if not line or line.startswith("#") and current is None:
        continue
    words = line.split()
    if words[0] in ("full", "half"):
        kind, name, size = words
        w, h = map(int, size.split("x"))
        current = (kind, name, w, h, [])
        glyphs.setdefault((kind, name), []).append(current)
        if name not in order[kind]:
            order[kind].append(name)
        continue
    current[4].append(line)
for kind in ("full", "half"):
    with open(f"{work}/{kind}.txt", "w") as listing:
        for name in order[kind]:
            files = []
            for _, _, w, h, rows in glyphs[(kind, name)]:
                assert len(rows) == h and all(len(r) == w for r in rows), (name, w, h)
                # XBM keeps the leftmost pixel in the least significant bit.
                data = []
                for r in rows:
                    for x in range(0, w, 8):
                        data.append(sum(1 << i for i, c in enumerate(r[x:x + 8]) if c == "#"))
                base = f"{name}{h}"
                with open(f"{work}/{base}.xbm", "w") as xbm:
                    xbm.write(f"#define {base}_width {w}\n#define {base}_height {h}\n")
                    xbm.write(f"static unsigned char {base}_bits[] = {{\n")
                    xbm.write(", ".join(f"0x{b:02x}" for b in data) + "};\n")
                files.append(f"{base}.xbm")
            listing.write(f"{name}\t" + "\t".join(files) + "\n")
PY

cd "$work"
"$fpw/perl.sh" "$fpw/fpwfullchar" full.txt
"$fpw/perl.sh" "$fpw/fpwhalfchar" half.txt
cp gai16f gai24f gai16h "$here/"
