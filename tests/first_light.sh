#!/usr/bin/env bash
# First light on a machine without GoogleTest, from a fresh clone of the
# checkout's committed state: a configure that fails is run again by the next
# make; `make demo` then builds vortsim alone and rehearses the demo story
# (without --real-time, so it takes a moment); `make test` says in one line
# which package it needs. GoogleTest is hidden from CMake
# (CMAKE_DISABLE_FIND_PACKAGE_GTest), so this runs on a machine that has it.
# CI runs it; it builds the library once more, so make test does not.
#   first_light.sh [CHECKOUT]   (default: the checkout this script is in)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
fail() { echo "FAIL: $*"; echo "$passed passed, 1 failed"; exit 1; }

clone=$scratch/clone
git clone -q "$src" "$clone"
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

# A configure that fails (here: no such compiler) leaves no half-made build
# folder behind, so the next make configures again and goes on.
if make -C "$clone" demo CMAKE_ARGS="-DCMAKE_CXX_COMPILER=/nonexistent/c++ $no_gtest" >"$scratch/failed.log" 2>&1; then
  fail "a configure with a compiler that is not there succeeded"
fi
[ ! -e "$clone/build/.configured" ] || fail "a failed configure counts as configured"
passed=$((passed + 1))

start=$(date +%s%N)
make -C "$clone" demo CMAKE_ARGS="$no_gtest" DEMO_ARGS= >"$scratch/demo.log" 2>&1 \
  || { tail -40 "$scratch/demo.log"; fail "make demo"; }
ms=$((($(date +%s%N) - start) / 1000000))
grep -q "GoogleTest not found: make test needs the Debian package libgtest-dev" "$scratch/demo.log" \
  || fail "the configure does not say that GoogleTest is missing"
grep -q "^Exit code 0: " "$scratch/demo.log" || { tail -20 "$scratch/demo.log"; fail "the demo story did not end with code 0"; }
grep -q "level: 10 -> 20" "$scratch/demo.log" || fail "the demo story did not raise the level"
# Only what the demo runs was built.
[ -x "$clone/build/vortsim" ] || fail "no vortsim"
for other in vortane vortcfg doc/vortane.8.gz; do
  [ ! -e "$clone/build/$other" ] || fail "make demo built $other too"
done
for tests in "$clone"/build/vortane_*_tests; do
  [ ! -e "$tests" ] || fail "make demo built $(basename "$tests") too"
done
passed=$((passed + 1))

if make -C "$clone" --no-print-directory test >"$scratch/test.out" 2>"$scratch/test.err"; then
  fail "make test succeeded without GoogleTest"
fi
# One line from make test itself, then make's own note that the target failed.
first=$(head -1 "$scratch/test.err")
[ "$first" = "make test needs GoogleTest: install the Debian package libgtest-dev (bash .ci/install-deps does)" ] \
  || { cat "$scratch/test.err"; fail "make test without GoogleTest"; }
[ "$(grep -vc '^make: \*\*\*' "$scratch/test.err")" = 1 ] || { cat "$scratch/test.err"; fail "more than one line"; }
passed=$((passed + 1))

echo "make demo from a fresh clone: ${ms} ms to the end of the story"
echo "$passed passed, 0 failed"
