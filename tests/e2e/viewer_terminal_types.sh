#!/usr/bin/env bash
# bookview's screen as terminals of several types receive it: the first
# page, one line down and one page down leave exactly the viewer's screen,
# text and colours, in a terminal told it is xterm-256color, screen or
# linux (eight colours), and the text on vt100 (none); and no way out
# leaves a padding mark of the terminal's strings ("$<50>" and the like)
# on the screen or anywhere in what the viewer wrote.
# Usage: viewer_terminal_types.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup
model_load "$E2E_BOOKS/nav.book"

# expect_page_on TERM WHAT TOP: the screen holds the page at TOP, its
# colours too where the terminal has colours.
expect_page_on() {
  e2e_expect_screen_within "$2 ($1)" "$(model_page "$3" 0)"
  [ "$1" = vt100 ] || expect_colours_within "$2 ($1)" "$(page_colours 0 "")"
}

# no_padding_marks WHAT LOG: neither the screen nor the bytes written hold "$<".
no_padding_marks() {
  [[ "$(e2e_screen)" != *'$<'* ]] || e2e_fail "a padding mark on the screen after $1"
  ! grep -qF '$<' "$2" || e2e_fail "a padding mark written after $1: $(grep -aoF '$<' "$2" | head -1)"
}

# The renderer's bytes for a first page, a line and a page, per terminal type.
for term in xterm-256color screen linux vt100; do
  log="$work/$term.log"
  e2e_start_logged "$term" 25 "$log" "$work/nav"
  e2e_wait_for "Select with arrow keys"
  e2e_keys Escape
  expect_page_on "$term" "the first page" 1
  e2e_keys Down
  expect_page_on "$term" "one line down" 2
  e2e_keys NPage
  expect_page_on "$term" "a page down" 24
  e2e_keys Up
  expect_page_on "$term" "one line up" 23
  e2e_keys q
  e2e_expect_eq "exit code after Q ($term)" 0 "$(e2e_wait_exit)"
  e2e_tty_restored
  no_padding_marks "Q ($term)" "$log"
  e2e_stop
done

# Every way out on vt100, whose strings carry padding: Q, a hangup, the
# end asked by SIGTERM, and a signal that ends the process at once (the
# emergency bytes of its handler).
for way in q HUP TERM USR1; do
  log="$work/vt100-$way.log"
  e2e_start_logged vt100 25 "$log" "$work/nav"
  e2e_wait_for "Select with arrow keys"
  e2e_keys Escape
  expect_page_on vt100 "the first page before $way" 1
  case $way in
    q) e2e_keys q; want=0 ;;
    HUP) e2e_signal HUP; want=129 ;;
    TERM) e2e_signal TERM; want=143 ;;
    USR1) e2e_signal USR1; want=138 ;;
  esac
  e2e_expect_eq "exit code after $way (vt100)" "$want" "$(e2e_wait_exit)"
  e2e_tty_restored
  no_padding_marks "$way (vt100)" "$log"
  e2e_stop
done

e2e_finish
