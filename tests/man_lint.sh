#!/usr/bin/env bash
# Each man page renders, at 80 columns, with every groff warning switched on and
# none given, and with the sections a reader looks for.
#   man_lint.sh PAGE...
set -uo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1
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
