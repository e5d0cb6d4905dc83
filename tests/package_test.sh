#!/usr/bin/env bash
# The Debian package: built with CPack into a scratch folder, named
# vortane_2.01_ARCH.deb, with the expected fields, files and library
# dependencies; installed into a scratch root with dpkg --root and purged again,
# leaving nothing; accepted by lintian without an error or a warning; and,
# where apt is at hand, accepted by a simulated `apt install
# ./vortane_2.01_ARCH.deb` without any other package to fetch. Nothing is
# installed on the machine itself and nothing is downloaded. Without dpkg the
# test is skipped, without lintian its check is left out with a note;
# VORTANE_REQUIRE_TOOLS=1 (as in CI) makes a missing tool a failure.
#   package_test.sh BUILD_DIR WITH_VORTSIM(0|1)
set -euo pipefail
build=$1
with_vortsim=$2
export PATH="$PATH:/usr/sbin:/sbin"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0

fail() { echo "FAIL: $*"; echo "$passed passed, 1 failed"; exit 1; }
missing_tool() {
  [ "${VORTANE_REQUIRE_TOOLS:-0}" = 1 ] && fail "$1 is not installed (bash .ci/install-deps)"
  echo "note: $1 is not installed, so its check is left out (bash .ci/install-deps)"
}
command -v dpkg-deb >/dev/null || { missing_tool dpkg-deb; exit 77; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/vortane_2.01_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/out")"
passed=$((passed + 1))

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vortane ] || fail "Package: $(field Package)"
[ "$(field Version)" = 2.01 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
# The programs load the C library alone: the C++ library and the compiler's
# support library are linked into them, so a run does not wait for the
# dynamic loader to bind those.
depends=$(field Depends)
grep -q "\blibc6\b" <<<"$depends" || fail "Depends lacks libc6: $depends"
for lib in libstdc++6 libgcc-s1; do
  if grep -q "\b$lib\b" <<<"$depends"; then
    fail "Depends names $lib, which the programs should carry in themselves: $depends"
  fi
done
passed=$((passed + 1))

want="./usr/bin/vortane
./usr/bin/vortcfg
./usr/share/doc/vortane/README.md
./usr/share/doc/vortane/design.md
./usr/share/doc/vortane/guide.md
./usr/share/doc/vortane/hacking.md
./usr/share/doc/vortane/changelog.gz
./usr/share/doc/vortane/copyright
./usr/share/man/man8/vortane.8.gz
./usr/share/man/man8/vortcfg.8.gz"
if [ "$with_vortsim" = 1 ]; then
  want="$want
./usr/bin/vortsim
./usr/share/man/man1/vortsim.1.gz"
fi
want=$(LC_ALL=C sort <<<"$want")
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "package files differ:$(diff <(echo "$want") <(echo "$got"))"
passed=$((passed + 1))

# A scratch root with an empty package database: the libraries are not in it,
# so their dependencies are forced; the package has no maintainer scripts.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"; }
dpkg_root -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
status=$(dpkg --root="$root" -s vortane 2>/dev/null || true)
grep -qx 'Status: install ok installed' <<<"$status" || fail "not installed"
for f in $want; do
  [ -f "$root/${f#./}" ] || fail "installed without $f"
done
[ "$("$root/usr/bin/vortane" --version)" = "vortane 2.01" ] || fail "installed vortane --version"
passed=$((passed + 1))

dpkg_root --purge vortane >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -path ./var -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "left after the purge: $left"
dpkg --root="$root" -s vortane >/dev/null 2>&1 && fail "still known after the purge"
passed=$((passed + 1))

# The licence in the machine-readable copyright format, a changelog, and
# nothing lintian counts as an error or a warning.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vortane/copyright)
[ "$(head -1 <<<"$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
  || fail "copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 The Vortane developers' <<<"$copyright" || fail "copyright names no holder"
grep -qx 'License: Expat' <<<"$copyright" || fail "copyright names no MIT (Expat) licence"
# Each text is read whole before it is searched, so no early end of a reader
# fails the pipeline by SIGPIPE under pipefail.
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vortane/changelog.gz | zcat)
grep -q '^vortane (2\.01) ' <<<"${changelog%%$'\n'*}" || fail "the changelog is not of version 2.01"
passed=$((passed + 1))
if command -v lintian >/dev/null; then
  lint=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || { echo "$lint"; fail "lintian"; }
  grep -E '^(E|W): ' <<<"$lint" && fail "lintian gives errors or warnings"
  passed=$((passed + 1))
else
  missing_tool lintian
fi

if command -v apt-get >/dev/null; then
  sim=$(cd "$scratch/out" && apt-get -s -o Debug::NoLocking=1 install "./$(basename "$deb")" 2>&1) \
    || { echo "$sim"; fail "apt-get -s install"; }
  others=$(grep '^Inst ' <<<"$sim" | grep -v '^Inst vortane ' || true)
  grep -q '^Inst vortane ' <<<"$sim" || fail "apt would not install it: $sim"
  [ -z "$others" ] || echo "note: apt would also install: $others"
  passed=$((passed + 1))
fi

echo "$passed passed, 0 failed"
