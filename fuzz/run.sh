#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, one after another, each for a set
# time, and reports per target the executions and what it found.
#
#   fuzz/run.sh <build dir> [target...]
#
# Environment: FUZZ_TIME (seconds per target, default 60), FUZZ_TIMEOUT
# (seconds one input may take before it counts as a hang, default 10).
# Each target's corpus grows in <build>/corpus/<target>, from the generated
# seeds (<build>/seeds/<target>) and the committed ones (fuzz/corpus/<target>);
# crashing, hanging and leaking inputs go to <build>/findings/<target>/.
# The exit status is 1 when any target found something.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh <build dir> [target...]}" && pwd)"
shift
time="${FUZZ_TIME:-60}"
timeout="${FUZZ_TIMEOUT:-10}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds" "$here/../tests/data" || exit 1
# Images of the freepwing disc made by the image tools (Rock Ridge and
# Joliet from xorriso, plain ISO 9660 from genisoimage), from sector 16 on:
# the volume descriptors and the directories come first.
disc="$here/../tests/data/freepwing/disc"
image="$build/seeds/image.iso"
# The image target takes a path and a line feed before the image.
mkdir -p "$build/seeds/iso_image"
image_seeds() {
  dd if="$image" of="$build/seeds/iso_walk/$1" bs=2048 skip=16 count=32 status=none
  for path in kokugo/data/honmon CATALOGS eiwa/data/; do
    { echo "$path"; tail -c +32769 "$image" | head -c 120000; } >"$build/seeds/iso_image/$1-${path//\//_}"
  done
}
if command -v xorriso >/dev/null && xorriso -as mkisofs -R -J -o "$image" "$disc" >/dev/null 2>&1; then
  image_seeds xorriso
fi
if command -v genisoimage >/dev/null && genisoimage -quiet -o "$image" "$disc" 2>/dev/null; then
  image_seeds genisoimage
fi
rm -f "$image"

found=0
for t in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$t"
  if [ ! -x "$program" ]; then
    echo "fuzz_$t: not built" >&2
    found=1
    continue
  fi
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  dirs=("$corpus")
  for d in "$build/seeds/$t" "$here/corpus/$t"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  # The books of the book and library targets stay as small as their
  # largest seed (the freepwing picture book, 16 KB): a longer input is
  # mostly more of the same text to read, at every command.
  lengths=()
  case "$t" in
    book | book_lite | library) lengths=(-max_len=16400) ;;
  esac
  log="$build/findings/$t.log"
  : >"$log"  # its time stamp tells this run's findings from older ones
  # Standard output and error of the target are closed: the reader writes
  # its messages there. The sanitizers' reports still reach the log.
  "$program" -max_total_time="$time" -timeout="$timeout" -close_fd_mask=3 "${lengths[@]}" \
    -artifact_prefix="$findings/" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1
  status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  artifacts="$(find "$findings" -maxdepth 1 -type f -newer "$log" | wc -l)"
  if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    found=1
    echo "fuzz_$t: ${runs:-?} executions, FINDINGS in $findings (log: $log)"
    grep -m 3 -E "^(SUMMARY|==[0-9]+==ERROR)" "$log" | sed 's/^/  /'
  else
    echo "fuzz_$t: ${runs:-?} executions, no findings"
  fi
done
exit $found
