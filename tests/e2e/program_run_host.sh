# What a program started from bookview gets from the machine beneath it, in
# a real terminal: Ctrl+C while it runs reaches it alone and the viewer comes
# back; SIGTERM or SIGHUP sent to the viewer then is passed on to it, and the
# viewer ends only after its memory is back, with the terminal put back and
# no swap file left; it runs in the start directory with no descriptor of
# the viewer's; without BOOKVIEW_DRIVE_C the swap file lies in a private
# directory of the owner's only, gone when the viewer ends.
# Usage: program_run_host.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup

run="$work/run"
cdrive="$work/c"
tmp="$work/tmp"
mkdir -p "$run" "$cdrive" "$tmp"

# One program line, so X runs it at once.
book() {
  printf '@title Host\nA line before\n[X:%s]Runs %s\nA line after\n' "$1" "$1" >"$work/$1.book"
  pack_book "$work/$1.book" "$run/$1.view" || e2e_finish
}
probe() { printf '#!/bin/sh\n%s\n' "$2" >"$run/$1"; chmod 755 "$run/$1"; }

# The page before and after a run.
page() {
  MODEL_ROWS=25
  model_load "$work/$1.book"
  model_page 1
}

# start NAME [VAR=VALUE...]: the viewer of NAME's book in the run directory.
start() {
  local name=$1
  shift
  e2e_start tmux-256color 25 env -C "$run" "$@" "$run/$name.view"
}

# ---- Ctrl+C while the program runs ends the program, not the viewer. The
# terminal's SIGINT goes to its foreground processes; here they share their
# group with the harness's shell, which it would end, so the signal is sent
# to the two of them instead.
probe sleeper.sh 'echo "sleeping"; exec sleep 30'
book sleeper.sh
start sleeper.sh BOOKVIEW_DRIVE_C="$cdrive"
e2e_expect_screen_within "the page" "$(page sleeper.sh)"
e2e_keys x
e2e_wait_for "sleeping"
viewer=$(cat "$E2E_DIR/pid")
program=$(pgrep -P "$viewer")
[ -n "$program" ] || e2e_fail "no program process under the viewer"
kill -INT "$viewer" $program
e2e_wait_for "Press any key to return to text viewer"
e2e_expect_eq "the program ended at Ctrl+C" "" "$(e2e_screen | grep 'woke up')"
e2e_keys Space
e2e_expect_screen_within "the page after Ctrl+C in the program" "$(page sleeper.sh)"
e2e_keys q
ends_with 0 "Q after the program's Ctrl+C"

# ---- SIGTERM and SIGHUP while the program runs: passed on to it; the
# viewer ends after the copy-back, through its exit chain (no swap file).
probe waiter.sh 'trap "echo ended by \$1 >\"'"$work"'/ended\"; exit 0" TERM HUP
echo "waiting"; sleep 30 & wait'
book waiter.sh
for signal in TERM HUP; do
  rm -f "$work/ended"
  start waiter.sh BOOKVIEW_DRIVE_C="$cdrive"
  e2e_expect_screen_within "the page" "$(page waiter.sh)"
  e2e_keys x
  e2e_wait_for "waiting"
  e2e_expect_eq "the swap file while the program runs" "vwswap1.\$\$\$" "$(ls -A "$cdrive")"
  e2e_signal $signal
  code=$(e2e_wait_exit 10)
  [ -f "$work/ended" ] || e2e_fail "SIG$signal did not reach the program"
  e2e_expect_eq "exit code after SIG$signal during the run" "$((128 + $(kill -l $signal)))" "$code"
  e2e_tty_restored
  e2e_expect_eq "no swap file after SIG$signal" "" "$(ls -A "$cdrive")"
  e2e_stop
done

# ---- The start directory, no descriptors but the terminal's three, and
# the private drive C: with the swap file in it, both the owner's only.
probe host.sh 'echo "directory: $(pwd)"
for d in "'"$tmp"'"/bookview-drive-c.*; do
  echo "drive C: $(stat -c %A "$d")"
  for f in "$d"/*; do echo "swap file: $(stat -c %A "$f") $(basename "$f")"; done
done
printf "descriptors: "
exec ls -m /proc/self/fd'
book host.sh
start host.sh TMPDIR="$tmp"
e2e_expect_screen_within "the page" "$(page host.sh)"
e2e_keys x
e2e_wait_for "Press any key to return to text viewer"
e2e_expect_contains "the program runs in the start directory" "directory: $run"
# ls's own descriptor 3 is the directory it lists.
e2e_expect_eq "no descriptor of the viewer's in the program" "0, 1, 2, 3" \
  "$(e2e_screen | sed -n 's/^descriptors: //p' | sed 's/ *$//')"
e2e_expect_contains "a private drive C:" "drive C: drwx------"
e2e_expect_contains "the swap file the owner's only" "swap file: -rw------- vwswap1.\$\$\$"
e2e_keys Space
e2e_expect_screen_within "the page after the run" "$(page host.sh)"
e2e_keys q
ends_with 0 "Q after the run on the private drive C:"
e2e_expect_eq "the private drive C: is gone" "" "$(ls -A "$tmp")"

e2e_finish
