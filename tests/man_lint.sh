#!/usr/bin/env bash
# Each man page renders, at 80 columns, with every groff warning switched on and
# none given, passes mandoc's strictest check (style included), and has the
# sections a reader looks for. Without man, the test is skipped; without
# mandoc, its check is left out with a note. VORTANE_REQUIRE_TOOLS=1 (as in CI)
# makes a missing tool a failure.
#   man_lint.sh PAGE...
set -uo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1
missing_tool() {
  if [ "${VORTANE_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "FAIL: $1 is not installed (bash .ci/install-deps)"
    exit 1
  fi
  echo "note: $1 is not installed, so its check is left out (bash .ci/install-deps)"
}
command -v man >/dev/null || { missing_tool man; exit 77; }
with_mandoc=1
command -v mandoc >/dev/null || { missing_tool mandoc; with_mandoc=0; }
failed=0
for page in "$@"; do
  name=$(basename "$page")
  warnings=$(man --warnings=w -E UTF-8 -l "$page" 2>&1 >/dev/null)
  text=$(man -E UTF-8 -l "$page" 2>/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL $name: warnings:"
    echo "$warnings"
    failed=$((failed + 1))
    continue
  fi
  if [ "$with_mandoc" = 1 ]; then
    lint=$(mandoc -Tlint -W style "$page" 2>&1)
    if [ -n "$lint" ]; then
      echo "FAIL $name: mandoc -Tlint:"
      echo "$lint"
      failed=$((failed + 1))
      continue
    fi
  fi
  missing=""
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || missing="$missing '$section'"
  done
  if [ -n "$missing" ]; then
    echo "FAIL $name: no section$missing"
    failed=$((failed + 1))
    continue
  fi
  echo "ok   $name"
done
echo "$(($# - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
