#!/usr/bin/env bash
# The errorlevel program (/E) in a real DOS: real runs of vortane and vortsim
# each leave their program, then Debian's dosbox, headless, runs a batch file
# that calls every program and branches on `if errorlevel` for the code it
# must give (0, 2, 3, 6, 7, 100, and 255 for a run killed with SIGKILL). The
# batch file ends with `exit`, so dosbox quits, and a timeout ends a dosbox
# that hangs. Without dosbox the test is skipped with a note (exit 77);
# VORTANE_REQUIRE_TOOLS=1 (as in CI) makes a missing dosbox a failure.
#   errorlevel_dosbox.sh [BUILD_DIR]   (default: build)
set -uo pipefail
build=$(cd "${1:-build}" && pwd) || exit 1
if ! command -v dosbox >/dev/null; then
  if [ "${VORTANE_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "FAIL: dosbox is not installed (bash .ci/install-deps)"
    exit 1
  fi
  echo "note: dosbox is not installed, so the errorlevel program is not tried in DOS (bash .ci/install-deps)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dos=$work/dos
mkdir "$dos"
fail() { echo "FAIL: $*"; exit 1; }

# Runs `PROGRAM ARGS...` in folder `dir` and checks its exit code.
#   run DIR WANT PROGRAM ARGS...
run() {
  local dir=$1 want=$2
  shift 2
  (cd "$dir" && "$@" >/dev/null 2>&1)
  local got=$?
  [ "$got" = "$want" ] || fail "$* in $(basename "$dir") ended with $got, not $want"
}
# Keeps the program that `dir` holds as DOS program `name`.
keep() { mv "$1/$2" "$dos/$3" || fail "no $2 in $(basename "$1")"; }

# The example BBS: the demo story validates its caller (0); a wrong password
# three times (6); its caller's number listed as bad (3).
bbs=$work/bbs
"$build/vortsim" --example "$bbs" >/dev/null || fail "vortsim --example"
enter='when "Press ENTER to continue...\r" after 300 send "\r" every'
run "$bbs" 0 "$build/vortsim" story.scn /E
keep "$bbs" VORTEXIT.COM VALID.COM
printf '%s\n%s\n%s\n%s\n%s\n' carrier "$enter" 'dial 0 echo, 6000 result "CONNECT 2400", 8000 carrier' \
  'when "[y,n] ? " after 700 send "Y"' 'when "password: " after 900 send "guess\r" every' >"$bbs/wrong.scn"
run "$bbs" 6 "$build/vortsim" wrong.scn /E
keep "$bbs" VORTEXIT.COM WRONGPW.COM
printf '(514)555-0134\r\n' >>"$bbs/number.bad"
printf '%s\n%s\n' carrier "$enter" >"$bbs/bad.scn"
run "$bbs" 3 "$build/vortsim" bad.scn /E
keep "$bbs" VORTEXIT.COM BADNBR.COM

# Real vortane runs that end early: no vortane.cfg (2); node 1 on a port that
# is not COM1 or COM2 (7, in VORTEX01.COM); a log that cannot be written (100).
plain=$work/plain
mkdir "$plain"
run "$plain" 2 "$build/vortane" /E
keep "$plain" VORTEXIT.COM NOCFG.COM
: >"$plain/vortane.cfg"
run "$plain" 7 "$build/vortane" /E /P3 /T1
keep "$plain" VORTEX01.COM VORTEX01.COM
rm "$plain/vortane.log" && mkdir "$plain/vortane.log"
run "$plain" 100 "$build/vortane" /E
keep "$plain" VORTEXIT.COM IOSTOP.COM

# A rehearsal in real time killed with SIGKILL while it runs: 255. Nobody
# presses ENTER, so the run would go on for more than a minute.
held=$work/held
"$build/vortsim" --example "$held" >/dev/null || fail "vortsim --example"
printf 'carrier\n' >"$held/hold.scn"
(cd "$held" && exec "$build/vortsim" --real-time hold.scn /E >/dev/null 2>&1) &
pid=$!
for _ in $(seq 100); do [ -e "$held/VORTEXIT.COM" ] && break; sleep 0.05; done
sleep 0.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null
keep "$held" VORTEXIT.COM KILLED.COM

# For each program: the code it must give, tested as a BBS's batch file does
# (`if errorlevel N` holds for N and above).
cases="VALID:0 WRONGPW:6 BADNBR:3 NOCFG:2 VORTEX01:7 IOSTOP:100 KILLED:255"
{
  printf '@echo off\r\n'
  n=0
  for c in $cases; do
    n=$((n + 1))
    name=${c%%:*} code=${c##*:}
    printf '%s\r\n' "$name"
    [ "$code" -lt 255 ] && printf 'if errorlevel %d goto bad%d\r\n' $((code + 1)) $n
    printf 'if not errorlevel %d goto bad%d\r\n' "$code" $n
    printf 'echo %s %d ok>>RESULT.TXT\r\ngoto next%d\r\n' "$name" "$code" $n
    printf ':bad%d\r\necho %s %d WRONG>>RESULT.TXT\r\n:next%d\r\n' $n "$name" "$code" $n
  done
  printf 'exit\r\n'
} >"$dos/CODES.BAT"

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$work \
  timeout 60 dosbox -noconsole -exit -c "mount c $dos" -c "c:" -c "CODES.BAT" >"$work/dosbox.log" 2>&1
status=$?
[ "$status" = 124 ] && fail "dosbox did not end within 60 seconds"
[ -e "$dos/RESULT.TXT" ] || { cat "$work/dosbox.log"; fail "the batch file wrote no RESULT.TXT (dosbox ended with $status)"; }
want=""
for c in $cases; do want+="${c%%:*} ${c##*:} ok"$'\n'; done
got=$(tr -d '\r' <"$dos/RESULT.TXT")$'\n'
if [ "$got" != "$want" ]; then
  echo "what the batch file found:"
  echo "$got"
  fail "an errorlevel program did not give its code in DOS"
fi
echo "ok   the errorlevel programs of $(echo "$cases" | wc -w) runs give their codes in dosbox"
