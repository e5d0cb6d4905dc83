#!/usr/bin/env bash
# The install into a scratch DESTDIR puts exactly the expected files in place,
# the installed programs run, and the uninstall of its manifest removes exactly
# them. It installs the one component of every rule, whose manifest is
# install_manifest_vortane.txt, so the manifest of a real `make install` is
# left alone.
#   install_test.sh BUILD_DIR SOURCE_DIR WITH_VORTSIM(0|1)
set -euo pipefail
build=$1
src=$2
with_vortsim=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
passed=0

fail() { echo "FAIL: $*"; echo "$passed passed, 1 failed"; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr/local --component vortane >"$scratch/install.log" \
  || { cat "$scratch/install.log"; fail "cmake --install"; }

want="usr/local/bin/vortane
usr/local/bin/vortcfg
usr/local/share/doc/vortane/README.md
usr/local/share/doc/vortane/design.md
usr/local/share/doc/vortane/guide.md
usr/local/share/doc/vortane/hacking.md
usr/local/share/doc/vortane/changelog.gz
usr/local/share/doc/vortane/copyright
usr/local/share/man/man8/vortane.8.gz
usr/local/share/man/man8/vortcfg.8.gz"
if [ "$with_vortsim" = 1 ]; then
  want="$want
usr/local/bin/vortsim
usr/local/share/man/man1/vortsim.1.gz"
fi
got=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
want=$(LC_ALL=C sort <<<"$want")
[ "$got" = "$want" ] || fail "installed files differ:$(diff <(echo "$want") <(echo "$got"))"
passed=$((passed + 1))

for p in vortane vortcfg; do
  [ -x "$root/usr/local/bin/$p" ] || fail "$p is not executable"
  [ "$("$root/usr/local/bin/$p" --version)" = "$p 2.01" ] || fail "$p --version"
done
# Read whole before it is searched: grep -q stops at the first match, and the
# SIGPIPE of a zcat still writing would fail the pipeline under pipefail.
page=$(zcat "$root/usr/local/share/man/man8/vortane.8.gz")
grep -q '^\.TH VORTANE 8 ' <<<"$page" || fail "vortane.8.gz is no man page"
cmp -s "$src/README.md" "$root/usr/local/share/doc/vortane/README.md" || fail "README differs"
for d in guide design hacking; do
  cmp -s "$src/doc/$d.md" "$root/usr/local/share/doc/vortane/$d.md" || fail "$d.md differs"
done
passed=$((passed + 1))

manifest=$build/install_manifest_vortane.txt
[ "$(LC_ALL=C sort "$manifest")" = "$(sed 's|^|/|' <<<"$want")" ] || fail "manifest differs"
DESTDIR=$root cmake -DMANIFEST="$manifest" -P "$src/cmake/uninstall.cmake" >"$scratch/uninstall.log" \
  || { cat "$scratch/uninstall.log"; fail "uninstall"; }
left=$(cd "$root" && find . \( -type f -o -type l \))
[ -z "$left" ] || fail "left after the uninstall: $left"
[ ! -e "$root/usr/local/share/doc/vortane" ] || fail "share/doc/vortane left behind"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
