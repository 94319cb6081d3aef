# Drives a real binary in a real terminal: a tmux server of its own (own
# socket, TMUX unset), one 80-column window with the status line off, a
# UTF-8 locale, and a wrapper that records the exit code and the terminal's
# settings (stty -g) before and after the program. Source it from a test
# script; every function works on the session that e2e_start made.

set -u
unset TMUX
export LANG=C.UTF-8 LC_ALL=C.UTF-8

E2E_DIR=""
E2E_SOCKET=""
E2E_FAILURES=0

# tmux on this test's own server.
e2e_tmux() { tmux -S "$E2E_SOCKET" "$@"; }

# e2e_start TERM ROWS COMMAND...: runs COMMAND in a fresh pane of 80 x ROWS
# (E2E_COLUMNS x ROWS when that is set) whose default-terminal is TERM.
e2e_start() {
  local term=$1 rows=$2
  shift 2
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bookview-e2e.XXXXXX")
  E2E_SOCKET="$E2E_DIR/socket"
  printf '%q ' "$@" >"$E2E_DIR/command"
  # The program runs in the foreground on the pane's terminal; the inner
  # shell records its pid and then becomes the program.
  cat >"$E2E_DIR/wrapper.sh" <<WRAP
stty -g >"$E2E_DIR/stty.before"
sh -c 'echo \$\$ >"$E2E_DIR/pid"; exec "\$0" "\$@"' $(cat "$E2E_DIR/command")
echo \$? >"$E2E_DIR/exit.tmp"
stty -g >"$E2E_DIR/stty.after"
mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
# Keep the pane alive, so that its screen stays as the program left it.
exec sleep 600
WRAP
  cat >"$E2E_DIR/tmux.conf" <<CONF
set -g default-terminal "$term"
set -g status off
set -g remain-on-exit on

CONF
  e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -x "${E2E_COLUMNS:-80}" -y "$rows" -s e2e \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 ${E2E_ENV:-} sh $E2E_DIR/wrapper.sh"
  local i
  for i in $(seq 1 200); do
    [ -s "$E2E_DIR/pid" ] && return 0
    sleep 0.02
  done
  e2e_fail "the program did not start"
}

# The pane's screen as text, one line a row, trailing blanks kept.
e2e_screen() { e2e_tmux capture-pane -p -N -t e2e; }

# e2e_keys KEY...: tmux send-keys with tmux key names (Up, NPage, F1, M-a ...).
e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }
# e2e_type TEXT: literal characters.
e2e_type() { e2e_tmux send-keys -t e2e -l "$1"; }

# e2e_wait_for TEXT [SECONDS]: until the screen shows TEXT and stops changing.
e2e_wait_for() {
  local text=$1 limit=${2:-5} last="" now i
  for i in $(seq 1 $((limit * 50))); do
    now=$(e2e_screen)
    if [[ "$now" == *"$text"* ]] && [ "$now" = "$last" ]; then return 0; fi
    last=$now
    sleep 0.02
  done
  e2e_fail "timed out waiting for: $text"
  return 1
}

# e2e_settle: until two captures in a row are equal.
e2e_settle() {
  local last="" now i
  for i in $(seq 1 250); do
    now=$(e2e_screen)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.03
  done
}

# e2e_wait_exit [SECONDS]: waits for the program to end; prints its exit code.
e2e_wait_exit() {
  local limit=${1:-5} i
  for i in $(seq 1 $((limit * 50))); do
    if [ -f "$E2E_DIR/exit" ]; then cat "$E2E_DIR/exit"; return 0; fi
    sleep 0.02
  done
  e2e_fail "the program did not end"
  echo none
}

# e2e_signal SIGNAL: sends a signal to the program (not to the pane).
e2e_signal() { kill "-$1" "$(cat "$E2E_DIR/pid")"; }

# e2e_tty_restored: the terminal's settings after the program equal those before.
e2e_tty_restored() {
  if ! cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"; then
    e2e_fail "terminal settings not restored: $(cat "$E2E_DIR/stty.before") vs $(cat "$E2E_DIR/stty.after" 2>/dev/null)"
  fi
}

e2e_stop() {
  [ -n "$E2E_SOCKET" ] && e2e_tmux kill-server 2>/dev/null
  [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
  E2E_DIR="" E2E_SOCKET=""
}

e2e_fail() {
  echo "FAIL: $*" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# e2e_expect_eq WHAT EXPECTED ACTUAL
e2e_expect_eq() {
  if [ "$2" != "$3" ]; then
    e2e_fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
  fi
}

# e2e_expect_screen NAME EXPECTED_TEXT: the whole screen equals it.
e2e_expect_screen() { e2e_expect_eq "screen $1" "$2" "$(e2e_screen)"; }

# e2e_expect_contains WHAT TEXT
e2e_expect_contains() {
  local screen
  screen=$(e2e_screen)
  [[ "$screen" == *"$2"* ]] || { e2e_fail "$1: screen lacks '$2'"; printf '%s\n' "$screen" >&2; }
}

# Ends the test script with the summary line and status.
e2e_finish() {
  e2e_stop
  if [ "$E2E_FAILURES" -eq 0 ]; then echo "e2e: all checks passed"; exit 0; fi
  echo "e2e: $E2E_FAILURES check(s) failed"
  exit 1
}

# The pane's screen with its SGR attributes (capture-pane -e).
e2e_screen_sgr() { e2e_tmux capture-pane -p -e -N -t e2e; }

# e2e_row N [-e]: row N (1-based) of the screen, with -e its attributes too.
e2e_row() {
  if [ "${2:-}" = "-e" ]; then e2e_screen_sgr | sed -n "$1p"; else e2e_screen | sed -n "$1p"; fi
}

# The cursor as "column row shown" (1-based; shown 1 or 0).
e2e_cursor() {
  e2e_tmux display -p -t e2e '#{cursor_x} #{cursor_y} #{cursor_flag}' 2>/dev/null |
    { read -r x y shown; echo "$((x + 1)) $((y + 1)) $shown"; }
}

# e2e_pad80: every line of stdin padded with blanks to 80 columns. A cell
# that the terminal erased rather than wrote blank is missing from a
# capture; padding makes the two look alike, as they do on the screen.
e2e_pad80() {
  local line blanks
  blanks=$(printf '%80s' "")
  while IFS= read -r line || [ -n "$line" ]; do
    if ((${#line} < 80)); then line+=${blanks:${#line}}; fi
    printf '%s\n' "$line"
  done
}

# The pane's screen as text with every row padded to 80 columns.
e2e_screen_padded() { e2e_screen | e2e_pad80; }

# e2e_expect_padded NAME EXPECTED_TEXT: the whole screen, rows padded to 80
# columns, equals EXPECTED_TEXT padded alike.
e2e_expect_padded() {
  e2e_expect_eq "screen $1" "$(printf '%s\n' "$2" | e2e_pad80)" "$(e2e_screen_padded)"
}

# e2e_expect_screen_within NAME EXPECTED [SECONDS]: waits until the whole
# screen equals EXPECTED, rows padded to 80 columns on both sides; on a
# timeout it fails with the difference.
e2e_expect_screen_within() {
  local limit=${3:-3} i expected
  expected=$(printf '%s\n' "$2" | e2e_pad80)
  for i in $(seq 1 $((limit * 50))); do
    [ "$(e2e_screen_padded)" = "$expected" ] && return 0
    sleep 0.02
  done
  e2e_expect_padded "$1" "$2"
}

# e2e_quiet: gives a key that changes nothing time to be read and handled.
e2e_quiet() { sleep 0.15; e2e_settle; }

# e2e_start_logged TERM ROWS LOG COMMAND...: as e2e_start, with every byte
# the program writes to its terminal appended to LOG from its first byte.
e2e_start_logged() {
  local term=$1 rows=$2 log=$3 go
  shift 3
  go=$(mktemp -u "${TMPDIR:-/tmp}/bookview-e2e-go.XXXXXX")
  # The command waits for the go file, so that the log is open first.
  e2e_start "$term" "$rows" sh -c 'while [ ! -e "$0" ]; do sleep 0.01; done; rm -f "$0"; exec "$@"' "$go" "$@"
  : >"$log"
  e2e_tmux pipe-pane -t e2e "cat >>'$log'"
  touch "$go"
}

trap 'e2e_stop' EXIT
