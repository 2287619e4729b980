#!/usr/bin/env bash
# `make deb`'s package, made from the test's build: its name, its contents
# (the programs, their compressed manual pages, the library, its headers,
# CMake package and yomido.pc, the copyright), the dependencies that the
# programs need, no error from lintian, and its programs, unpacked with
# dpkg-deb -x, run from there.
#   debian_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^#define YOMIDO_VERSION_STRING "\(.*\)"/\1/p' "$build/include/yomido/version.h")
arch=$(dpkg --print-architecture)
# CPack's staging and output go to a folder of the test's own.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
deb=$work/out/yomido_${version}_${arch}.deb
[ -f "$deb" ] || { echo "no $deb:"; ls "$work/out"; exit 1; }

status=0
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
wanted=(/usr/bin/yomido /usr/bin/yomido-lite /usr/bin/dmpmake /usr/bin/tblmake
        /usr/share/man/man1/yomido.1.gz /usr/share/man/man1/yomido-lite.1.gz
        /usr/share/man/man1/dmpmake.1.gz /usr/share/man/man1/tblmake.1.gz
        /usr/lib/libyomido.so /usr/lib/libyomido.a /usr/include/yomido/yomido.h
        /usr/include/yomido/api.h /usr/include/yomido/version.h /usr/lib/pkgconfig/yomido.pc
        /usr/lib/cmake/yomido/yomidoConfig.cmake /usr/share/doc/yomido/copyright
        /usr/share/doc/yomido/changelog.gz)
for program in yomido-web yomido-export; do
  if [ -x "$build/bin/$program" ]; then wanted+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz"); fi
done
for path in "${wanted[@]}"; do
  grep -qx -- "$path" <<<"$contents" || { echo "not in the package: $path"; status=1; }
done
if grep -v '^/usr/' <<<"$contents" | grep -v '^/$'; then echo "outside /usr (above)"; status=1; fi

# The dependencies: the C and C++ libraries at least, and each program's
# libraries as dpkg-shlibdeps finds them.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 libstdc++6; do
  grep -q "\b$package\b" <<<"$depends" || { echo "Depends lacks $package: $depends"; status=1; }
done
if [ -x "$build/bin/yomido-export" ]; then
  grep -q "\blibzip" <<<"$depends" || { echo "Depends lacks libzip: $depends"; status=1; }
fi

# lintian: no error (warnings are told, not failures).
lintian_out=$(lintian --allow-root "$deb" 2>&1 || true)
if grep '^E:' <<<"$lintian_out"; then echo "lintian errors (above)"; status=1; fi

# The programs, unpacked, run.
dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/yomido" -D"$src/tests/data/freepwing/disc" -C 2>&1 </dev/null) ||
  { echo "yomido from the package: $out"; status=1; }
for program in yomido-web yomido-export; do
  if [ -x "$work/root/usr/bin/$program" ]; then
    [ "$("$work/root/usr/bin/$program" --version)" = "$program $version" ] ||
      { echo "$program from the package does not run"; status=1; }
  fi
done
"$work/root/usr/bin/tblmake" --help >/dev/null || { echo "tblmake from the package does not run"; status=1; }
[ $status -eq 0 ] && echo ok
exit $status
