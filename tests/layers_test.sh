#!/usr/bin/env bash
# The layers as the build declares them: CMakeLists.txt lists each source
# folder with the folders below it that it stands on (BELOW). A product file of
# a folder (not a test, a fuzzing harness, a benchmark or test support) may
# include only its own folder's headers and those of the folders it stands on.
# The build already fails to link a call up the layers; this also catches an
# include of a header whose inline code needs no link.
#   layers_test.sh SOURCE_DIR
set -euo pipefail
src=$1
declare -A below
while read -r line; do
  args=${line#vortane_folder(}
  args=${args%)}
  read -r -a words <<<"$args"
  name=${words[0]}
  list=" $name "
  mode=""
  for w in "${words[@]:1}"; do
    case $w in
      BELOW) mode=below ;;
      SUPPORT) mode=support ;;
      *) [ "$mode" = below ] && list="$list$w " ;;
    esac
  done
  below[$name]=$list
done < <(grep '^vortane_folder(' "$src/CMakeLists.txt")
[ ${#below[@]} -gt 0 ] || { echo "FAIL: no vortane_folder lines in CMakeLists.txt"; exit 1; }

bad=0
for folder in "${!below[@]}"; do
  for f in "$src/src/$folder"/*.cc "$src/src/$folder"/*.h; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      *_test.cc | *_fuzz.cc | *_bench.cc | *_test_support.h | *_fuzz_support.h | *_bench_support.h | \
        *_test_preload.cc | fuzz_support.h | bench_support.h) continue ;;
    esac
    while IFS= read -r inc; do
      to=${inc#*\"}
      to=${to%%/*}
      [ -n "${below[$to]+x}" ] || continue
      if [[ ${below[$folder]} != *" $to "* ]]; then
        echo "FAIL: src/$folder/$(basename "$f") includes $to/, which $folder/ does not stand on"
        bad=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$f" || true)
  done
done
[ $bad = 0 ] || exit 1
echo "ok   every product include stands on the folders CMakeLists.txt declares below it"
