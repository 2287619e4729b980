#!/usr/bin/env bash
# The shared library exports its API alone: every symbol it defines for
# programs is of the namespace yomido, each name it is made of is declared
# in a public header, and the calls a program starts with are there.
#   exported_symbols.sh LIBRARY PUBLIC_HEADER...
set -euo pipefail
library=$1
shift
headers=$(cat "$@")
symbols=$(nm -D --defined-only --format=posix "$library" | cut -d' ' -f1 | c++filt)
status=0
while IFS= read -r symbol; do
  name=$symbol
  for prefix in "typeinfo name for " "typeinfo for " "vtable for "; do name=${name#"$prefix"}; done
  name=${name%%(*}
  name=${name//\[abi:cxx11\]/}
  case $name in
    yomido::*) ;;
    *) echo "not the library's: $symbol"; status=1; continue ;;
  esac
  IFS=' ' read -ra parts <<<"${name//::/ }"
  for part in "${parts[@]}"; do
    part=${part#\~}
    case $part in operator*) continue ;; esac
    if ! grep -qw -- "$part" <<<"$headers"; then
      echo "not declared in a public header: $symbol"
      status=1
      break
    fi
  done
done <<<"$symbols"
for wanted in "yomido::Disc::open(" "yomido::Book::search(" "yomido::version()" "typeinfo for yomido::Error"; do
  grep -qF -- "$wanted" <<<"$symbols" || { echo "not exported: $wanted"; status=1; }
done
exit $status
