#!/usr/bin/env bash
# The errorlevel program (/E) in a real DOS, run the way the sysop's guide
# tells a batch file to: remove the program, start the run, read the folder
# again (`rescan`), take a missing program as a fault, run the program and
# branch on `if errorlevel`. Debian's dosbox, headless, runs the batch file
# with three BBS folders as drives D:, E: and F:. It cannot start a host
# program, so the batch file asks for each run by writing RUNn.TXT into the
# folder and waits, rescanning, for DONEn.TXT; this script makes that run,
# for real, in the folder while dosbox runs, and writes DONEn.TXT. The runs:
# vortsim's demo story validating its caller (0), a wrong password (6), a
# number listed as bad (3); then a refused option (64, which writes no
# program) while the folder still holds the 3 of the run before, which must
# reach `fault`; vortane without vortane.cfg (2), on a port that is not COM1
# or COM2 (7), with a log that cannot be written (100); a rehearsal in real
# time killed with SIGKILL (255). The batch file ends with `exit`, so dosbox
# quits, and a timeout ends a dosbox that hangs (as one does in a wait
# without `rescan`: it never sees DONEn.TXT). Without dosbox the test is
# skipped with a note (exit 77); VORTANE_REQUIRE_TOOLS=1 (as in CI) makes a
# missing dosbox a failure.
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
host=""
cleanup() {
  [ -n "$host" ] && kill "$host" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
dos=$work/dos
mkdir "$dos"
fail() { echo "FAIL: $*"; exit 1; }

# The folders, each a BBS folder of node 1 (/T1, so its program is
# VORTEX01.COM): the example BBS (D:), a folder of vortane runs that end early
# (E:), and one for the killed rehearsal (F:).
bbs=$work/bbs plain=$work/plain held=$work/held
"$build/vortsim" --example "$bbs" >/dev/null || fail "vortsim --example"
"$build/vortsim" --example "$held" >/dev/null || fail "vortsim --example"
cp "$bbs/lastuser.bbs" "$bbs/lastus01.bbs" && cp "$held/lastuser.bbs" "$held/lastus01.bbs" || fail "lastus01.bbs"
mkdir "$plain"
enter='when "Press ENTER to continue...\r" after 300 send "\r" every'
printf '%s\n%s\n%s\n%s\n%s\n' carrier "$enter" 'dial 0 echo, 6000 result "CONNECT 2400", 8000 carrier' \
  'when "[y,n] ? " after 700 send "Y"' 'when "password: " after 900 send "guess\r" every' >"$bbs/wrong.scn"
printf '%s\n%s\n' carrier "$enter" >"$bbs/bad.scn"
printf 'carrier\n' >"$held/hold.scn"

# The cases, in the batch file's order: NAME:DRIVE:CODE, CODE the errorlevel
# the program must give, or `fault` where the run leaves none.
cases="VALID:D:0 WRONGPW:D:6 BADNBR:D:3 REFUSED:D:fault NOCFG:E:2 PORT3:E:7 IOSTOP:E:100 KILLED:F:255"
folder_of() { case $1 in D) echo "$bbs" ;; E) echo "$plain" ;; F) echo "$held" ;; esac; }

# Runs `PROGRAM ARGS...` in the current folder and checks its exit code.
#   run WANT PROGRAM ARGS...
run() {
  local want=$1
  shift
  "$@" >/dev/null 2>&1
  local got=$?
  [ "$got" = "$want" ] || echo "$* ended with $got, not $want" >>"$work/host-faults"
}
# The run of case `name`, in its folder.
act() {
  case $1 in
    VALID) run 0 "$build/vortsim" story.scn /E /T1 ;;
    WRONGPW) run 6 "$build/vortsim" wrong.scn /E /T1 ;;
    BADNBR) printf '(514)555-0134\r\n' >>number.bad && run 3 "$build/vortsim" bad.scn /E /T1 ;;
    REFUSED)
      [ -e VORTEX01.COM ] && echo "the batch file did not remove the program before the run" >>"$work/host-faults"
      run 64 "$build/vortane" --chek-port /E /T1 ;;
    NOCFG) run 2 "$build/vortane" /E /T1 ;;
    PORT3) : >vortane.cfg && run 7 "$build/vortane" /E /P3 /T1 ;;
    IOSTOP) rm -f vortane.log && mkdir vortane.log && run 100 "$build/vortane" /E /T1 ;;
    KILLED)
      # Nobody presses ENTER, so the run would go on for more than a minute.
      "$build/vortsim" --real-time hold.scn /E /T1 >/dev/null 2>&1 &
      local pid=$!
      for _ in $(seq 100); do [ -e VORTEX01.COM ] && break; sleep 0.05; done
      sleep 0.5
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null ;;
  esac
}

# The host side: each run when the batch file asks for it.
(
  n=0
  for c in $cases; do
    n=$((n + 1))
    name=${c%%:*} rest=${c#*:}
    dir=$(folder_of "${rest%%:*}")
    for _ in $(seq 1200); do [ -e "$dir/RUN$n.TXT" ] && break; sleep 0.05; done
    [ -e "$dir/RUN$n.TXT" ] || exit 0
    (cd "$dir" && act "$name")
    : >"$dir/DONE$n.TXT"
  done
) &
host=$!

# For each case, the ladder of the guide's form; a program that gives the
# right code writes `NAME CODE ok`, a missing one `NAME fault`.
{
  printf '@echo off\r\n'
  n=0
  for c in $cases; do
    n=$((n + 1))
    name=${c%%:*} rest=${c#*:}
    drive=${rest%%:*} code=${rest#*:}
    printf '%s:\r\n' "$drive"
    printf 'if exist vortex01.com del vortex01.com\r\n'
    printf 'echo run>RUN%d.TXT\r\n:wait%d\r\nrescan\r\nif not exist DONE%d.TXT goto wait%d\r\n' $n $n $n $n
    printf 'rescan\r\nif not exist vortex01.com goto fault%d\r\nvortex01\r\n' $n
    if [ "$code" = fault ]; then
      printf 'echo %s program WRONG>>C:\\RESULT.TXT\r\ngoto next%d\r\n' "$name" $n
    else
      [ "$code" -lt 255 ] && printf 'if errorlevel %d goto bad%d\r\n' $((code + 1)) $n
      printf 'if not errorlevel %d goto bad%d\r\n' "$code" $n
      printf 'echo %s %d ok>>C:\\RESULT.TXT\r\ngoto next%d\r\n' "$name" "$code" $n
      printf ':bad%d\r\necho %s %d WRONG>>C:\\RESULT.TXT\r\ngoto next%d\r\n' $n "$name" "$code" $n
    fi
    printf ':fault%d\r\necho %s fault>>C:\\RESULT.TXT\r\n:next%d\r\n' $n "$name" $n
  done
  printf 'exit\r\n'
} >"$dos/CODES.BAT"

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$work \
  timeout -k 5 120 dosbox -noconsole -exit -c "mount c $dos" -c "mount d $bbs" -c "mount e $plain" -c "mount f $held" \
  -c "c:" -c "CODES.BAT" >"$work/dosbox.log" 2>&1
status=$?
[ "$status" = 124 ] || [ "$status" = 137 ] && fail "dosbox did not end within 120 seconds"
# The batch file waited for every run it asked for, so the host side is done.
kill "$host" 2>/dev/null
wait "$host" 2>/dev/null
host=""
[ -e "$work/host-faults" ] && { cat "$work/host-faults"; fail "a run did not end as it should"; }
[ -e "$dos/RESULT.TXT" ] || { cat "$work/dosbox.log"; fail "the batch file wrote no RESULT.TXT (dosbox ended with $status)"; }
want=""
for c in $cases; do
  name=${c%%:*} code=${c##*:}
  if [ "$code" = fault ]; then want+="$name fault"$'\n'; else want+="$name $code ok"$'\n'; fi
done
got=$(tr -d '\r' <"$dos/RESULT.TXT")$'\n'
if [ "$got" != "$want" ]; then
  echo "what the batch file found:"
  echo "$got"
  fail "a ladder did not take the branch of its run's code"
fi
echo "ok   the ladders of $(echo "$cases" | wc -w) runs take their branches in dosbox, a run that leaves no program included"
