#!/usr/bin/env bash
# The library built alone (the web reader, the exporter and the tests left
# out: none of their libraries is looked for), installed into a staging
# tree, and programs built against that copy as a user builds them: with
# pkg-config, and with CMake's find_package (the shared and the static
# library). The staged tree is not at its prefix: both must find it from
# where they are.
#   installed_library.sh SOURCE_DIR C++_COMPILER
set -euo pipefail
src=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$src" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DYOMIDO_WEB=OFF -DYOMIDO_EXPORT=OFF -DYOMIDO_TESTS=OFF >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
if grep -E '^(nlohmann_json_DIR|PNG_LIBRARY|PNG_PNG_INCLUDE_DIR|HTTPLIB_FOUND|LIBZIP_FOUND)' "$work/build/CMakeCache.txt"; then
  echo "the library's build looked for the web reader's or the exporter's libraries" >&2
  exit 1
fi
cmake --build "$work/build" -j 2 --target yomido_static yomido_shared >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
DESTDIR="$work/stage" cmake --install "$work/build" --prefix /opt/yomido --component library >/dev/null
prefix=$work/stage/opt/yomido

disc=$src/tests/data/freepwing/disc
expected=$'たいさく【大作】\nたいさく【対策】\n\nたいさく【大作】\n大掛かりな作品。\n大作を仕上げる。'  # $(...) drops the line ends
check_lookup() {  # PROGRAM WHAT
  local out
  out=$("$1" "$disc" たい) || { echo "$2: exit status $?" >&2; exit 1; }
  if [ "$out" != "$expected" ]; then
    printf '%s: wrote\n%s\n' "$2" "$out" >&2
    exit 1
  fi
}

# pkg-config: the example, with the run path to the staged library.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
flags=$(pkg-config --cflags --libs yomido)
case $flags in *-std=*) echo "yomido.pc names a standard: $flags" >&2; exit 1;; esac
[ "$(pkg-config --modversion yomido)" = "$(sed -n 's/^#define YOMIDO_VERSION_STRING "\(.*\)"/\1/p' "$prefix/include/yomido/version.h")" ]
"$cxx" -std=c++20 "$src/examples/lookup.cpp" $flags -Wl,-rpath,"$prefix/lib" -o "$work/lookup-pc"
check_lookup "$work/lookup-pc" "pkg-config"

# CMake: a project that asks for no standard; the targets carry C++20.
mkdir "$work/app"
cp "$src/examples/lookup.cpp" "$work/app/"
cat >"$work/app/version.cpp" <<'CPP'
#include <cstdio>
#include <cstring>
#include <yomido/yomido.h>
static_assert(__cplusplus >= 202002L, "the library's targets compile as C++20");
int main() {
  std::printf("%s\n", yomido::version());
  return std::strcmp(yomido::version(), YOMIDO_VERSION_STRING) != 0;
}
CPP
cat >"$work/app/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(app CXX)
find_package(yomido REQUIRED)
add_executable(lookup-shared lookup.cpp)
target_link_libraries(lookup-shared PRIVATE yomido::yomido_shared)
add_executable(lookup-static lookup.cpp)
target_link_libraries(lookup-static PRIVATE yomido::yomido)
add_executable(version version.cpp)
target_link_libraries(version PRIVATE yomido::yomido_shared)
CMAKE
cmake -S "$work/app" -B "$work/app/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
cmake --build "$work/app/build" -j 2 >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
check_lookup "$work/app/build/lookup-shared" "CMake, shared"
check_lookup "$work/app/build/lookup-static" "CMake, static"
if ldd "$work/app/build/lookup-static" | grep -q libyomido; then
  echo "the static target links the shared library" >&2
  exit 1
fi
"$work/app/build/version" >/dev/null
echo "ok"
