#!/usr/bin/env bash
# bookview in a real terminal, from start to end: bookpack --into makes a
# new program that shows the new book and leaves the viewer it copied
# alone; the first screen (the section menu, or the first page of a book
# with fewer than two section titles) under both default terminals; the
# colour parameter, valid and refused; the monochrome profile; a 50-row
# terminal; and the terminal's settings after every way out.
# Usage: viewer_start.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"

# ---- bookpack --into: new programs; the viewer copied from is untouched.
viewer_before=$(cksum <"$BOOKVIEW")
viewer_setup
# A book without section titles: the small book less its one title.
grep -v '^@section' "$E2E_BOOKS/small.book" >"$work/untitled.book"
pack_book "$work/untitled.book" "$work/untitled" || e2e_finish
[ "$(cksum <"$BOOKVIEW")" = "$viewer_before" ] || e2e_fail "bookpack --into changed the viewer it copied"
[ -x "$work/nav" ] || e2e_fail "the packed program is not executable"

# The viewer itself still shows its built-in book, the packed one the new.
e2e_start tmux-256color 25 "$BOOKVIEW"
e2e_wait_for "Select with arrow keys"
e2e_expect_contains "the built-in book" "bookview - guide for readers and authors"
e2e_keys q
ends_with 0 "Q in the built-in book's menu"

# ---- The first screen under both default terminals.
for term in tmux-256color screen; do
  model_load "$E2E_BOOKS/nav.book"
  e2e_start "$term" 25 "$work/nav"
  e2e_wait_for "Select with arrow keys"
  e2e_expect_padded "the section menu first under $term" "$(cat "$E2E_GOLDEN/nav_menu.txt")"
  e2e_keys Escape
  sleep 0.1
  e2e_expect_screen_within "Esc from the first menu under $term" "$(model_page 1 0)"
  e2e_keys q
  ends_with 0 "Q under $term"

  model_load "$E2E_BOOKS/small.book"
  e2e_start "$term" 25 "$work/small"
  e2e_expect_screen_within "one section title: the first page under $term" "$(model_page 1 0)"
  e2e_keys Q
  ends_with 0 "Q on the first page under $term"
done

# No section titles: the title bar names Info only; M and F10 open nothing;
# Esc asks whether to quit.
model_load "$work/untitled.book"
e2e_start tmux-256color 25 "$work/untitled"
e2e_expect_screen_within "no section titles: the first page" "$(model_page 1 0)"
for key in m F10; do
  e2e_keys "$key"
  e2e_quiet
  e2e_expect_padded "$key without section titles" "$(model_page 1 0)"
done
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "Esc without section titles" "$(model_quit_prompt 1)"
e2e_keys Y
ends_with 0 "Y at the Quit prompt without section titles"

# ---- The colour parameter.
# colour_start BACKGROUND [PARAMETER]: the viewer starts with the scheme
# whose bars have the SGR background BACKGROUND.
colour_start() {
  local background=$1 what=${2:-none}
  shift
  model_load "$E2E_BOOKS/small.book"
  e2e_start tmux-256color 25 "$work/small" "$@"
  e2e_expect_screen_within "the first page with colour $what" "$(model_page 1 0)"
  [[ "$(e2e_row 1 -e)" == *"[${background}m"* ]] ||
    e2e_fail "colour $what: the title bar lacks background $background: $(e2e_row 1 -e | cat -v)"
  e2e_keys q
  ends_with 0 "Q with colour $what"
}
colour_start 44            # no parameter: the book's scheme 4, yellow on blue bars
colour_start 41 5          # scheme 5: white on red bars
colour_start 47 0000005    # the first six characters, 000000: scheme 0
for parameter in 19 abc; do
  log=$work/output.log
  e2e_start_logged tmux-256color 25 "$log" "$work/small" "$parameter"
  e2e_wait_exit 5 >/dev/null
  # The log's writer may still be copying the last bytes.
  for i in $(seq 1 100); do
    grep -q '0\.\.18' "$log" && [ -z "$(tail -c1 "$log")" ] && break
    sleep 0.02
  done
  ends_with 0 "the refused colour $parameter"
  # An empty line and the message, and nothing else: the screen is never
  # taken. The tty adds its own CR to every line end.
  e2e_expect_eq "the output for colour $parameter" $'\nValid colours 0..18' "$(tr -d '\r' <"$log")"
done

# ---- The monochrome profile: the same screens, drawn with the monochrome
# attributes (bright, reverse, underline) and no colour at all.
# no_colours WHAT: the screen's SGR codes name no colour.
no_colours() {
  local codes
  codes=$(e2e_screen_sgr | grep -o $'\e\\[[0-9;]*m' | tr -d '\033[m' | tr ';' '\n' |
    grep -E '^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$' | sort -u | tr '\n' ' ')
  [ -z "$codes" ] || e2e_fail "$1: colour codes on a monochrome display: $codes"
}
# mono_row N: row N with its SGR codes, less the default-colour codes that
# tmux puts after every attribute change.
mono_row() { e2e_row "$1" -e | sed $'s/\e\\[39m//g; s/\e\\[49m//g'; }
model_load "$E2E_BOOKS/nav.book"
E2E_ENV="BOOKVIEW_ADAPTER=mono" e2e_start tmux-256color 25 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the monochrome menu" "$(cat "$E2E_GOLDEN/nav_menu.txt")"
no_colours "the monochrome menu"
[[ "$(mono_row 13)" == *"7mFirst part "* ]] ||
  e2e_fail "the selected title is not in reverse: $(mono_row 13 | cat -v)"
[[ "$(mono_row 14)" != *"7m"* ]] || e2e_fail "an unselected title is in reverse"
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "the monochrome page" "$(model_page 1 0)"
no_colours "the monochrome page"
for row in 1 25; do
  [[ "$(mono_row "$row")" == $'\e['*"7m"* ]] || e2e_fail "bar row $row is not in reverse"
done
# Alt+C changes nothing on a monochrome display.
before=$(e2e_screen_sgr)
e2e_keys M-c
e2e_quiet
e2e_expect_eq "Alt+C on a monochrome display" "$before" "$(e2e_screen_sgr)"
e2e_keys q
ends_with 0 "Q on a monochrome display"

model_load "$E2E_BOOKS/small.book"
E2E_ENV="BOOKVIEW_ADAPTER=mono" e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the monochrome first page" "$(model_page 1 0)"
[[ "$(mono_row 2)" == *"1mSmall book"* ]] ||
  e2e_fail "the highlight is not bright: $(mono_row 2 | cat -v)"
e2e_keys i
e2e_wait_for "Press any key to close this box."
e2e_expect_padded "the monochrome Info box" "$(cat "$E2E_GOLDEN/small_info.txt")"
no_colours "the monochrome Info box"
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "the monochrome page after the Info box" "$(model_page 1 0)"
e2e_keys q
ends_with 0 "Q on the monochrome small book"

# ---- A 50-row terminal: bars on rows 1 and 50, 48 text rows, a page step
# of 47, and the menu's titles where a 25-row screen has them.
model_load "$E2E_BOOKS/nav.book"
MODEL_ROWS=50
e2e_start tmux-256color 50 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the menu on 50 rows" "$(cat "$E2E_GOLDEN/nav_menu_50.txt")"
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "line 1 on 50 rows" "$(model_page 1 0)"
e2e_keys NPage
e2e_expect_screen_within "PgDn on 50 rows" "$(model_page 48 0)"
e2e_keys Down
e2e_expect_screen_within "Down on 50 rows" "$(model_page 49 0)"
e2e_keys End
e2e_expect_screen_within "End on 50 rows" "$(model_page 73 0)"
e2e_keys Up
e2e_expect_screen_within "Up on 50 rows" "$(model_page 72 0)"
e2e_keys PPage
e2e_expect_screen_within "PgUp on 50 rows" "$(model_page 25 0)"
e2e_keys M
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the menu again on 50 rows" "$(cat "$E2E_GOLDEN/nav_menu_50.txt")"
e2e_keys q
ends_with 0 "Q in the menu on 50 rows"
MODEL_ROWS=25

# ---- Ctrl-Break and the signals: the terminal comes back every time.
for way in C-c TERM HUP USR1; do
  model_load "$E2E_BOOKS/small.book"
  e2e_start tmux-256color 25 "$work/small"
  e2e_expect_screen_within "the first page before $way" "$(model_page 1 0)"
  case $way in
    C-c) e2e_keys C-c; want=255 ;;
    TERM) e2e_signal TERM; want=143 ;;
    HUP) e2e_signal HUP; want=129 ;;
    USR1) e2e_signal USR1; want=138 ;;  # ends by the signal, after the terminal
  esac
  e2e_expect_eq "exit code after $way" "$want" "$(e2e_wait_exit)"
  e2e_tty_restored
  # The echo of a Ctrl-Break stays on the terminal once the screen is left.
  [[ $way == C-c ]] && e2e_expect_contains "the echo of Ctrl-Break" "^C"
  e2e_stop
done

# ---- A terminal without an alternate screen is left blank at the end, not
# with the last page under the shell's prompt.
model_load "$E2E_BOOKS/small.book"
E2E_ENV="TERM=linux" e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page as TERM=linux" "$(model_page 1 0)"
e2e_keys q
e2e_expect_eq "exit code after Q as TERM=linux" 0 "$(e2e_wait_exit)"
e2e_tty_restored
e2e_expect_eq "the screen left blank" "" "$(e2e_screen | tr -d ' \n')"
e2e_stop

# ---- A terminal that cannot place the cursor: a message, exit code 1, and
# nothing drawn.
E2E_ENV="TERM=dumb" e2e_start tmux-256color 25 "$work/small"
e2e_expect_eq "exit code as TERM=dumb" 1 "$(e2e_wait_exit)"
e2e_expect_contains "the reason" 'small: the terminal type "dumb" cannot place the cursor.'
e2e_expect_contains "what to do" "Set TERM to the type of your terminal."
e2e_tty_restored
e2e_stop

# ---- A heap too small for the Info box: runtime error 203, the exit chain
# run and the terminal put back, the error line left on the terminal.
model_load "$E2E_BOOKS/small.book"
E2E_ENV="BOOKVIEW_HEAP=512" e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page on a small heap" "$(model_page 1 0)"
e2e_keys i
e2e_expect_eq "exit code after the Info box on a full heap" 203 "$(e2e_wait_exit)"
e2e_expect_contains "the error line" "Runtime error 203."
e2e_tty_restored
e2e_stop

e2e_finish
