#!/usr/bin/env bash
# bookview in a real terminal, moving through a book: every line, page and
# end key with the screen it leaves, under both default terminals; the
# sideways shifts with their edge marks and limits; Alt+C cycling through
# the colour schemes. Every expected screen is worked out from the book
# source (viewer_model.sh), the whole 80 x 25 of it.
# Usage: viewer_navigation.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup
model_load "$E2E_BOOKS/nav.book"
term=""

# press KEY TOP SHIFT: KEY moves the view to TOP and SHIFT.
press() {
  e2e_keys "$1"
  e2e_expect_screen_within "$1 to line $2, shift $3 ($term)" "$(model_page "$2" "$3")"
}

# still KEY TOP SHIFT: KEY leaves the view at TOP and SHIFT.
still() {
  e2e_keys "$1"
  e2e_quiet
  e2e_expect_padded "$1 stays at line $2, shift $3 ($term)" "$(model_page "$2" "$3")"
}

# open_book TERM: starts the viewer and leaves its section menu for line 1.
open_book() {
  term=$1
  e2e_start "$term" 25 "$work/nav"
  e2e_wait_for "Select with arrow keys"
  e2e_keys Escape
  sleep 0.1
  e2e_expect_screen_within "line 1 after the menu ($term)" "$(model_page 1 0)"
}

# quit_with_q: a plain Q ends the viewer with exit code 0 and the tty back.
quit_with_q() {
  e2e_keys q
  ends_with 0 "Q ($term)"
}

# Lines and pages: 120 lines, 23 text rows, a page step of 22.
for t in tmux-256color screen; do
  open_book "$t"
  e2e_expect_eq "cursor hidden on the page ($term)" 0 "$(e2e_cursor | cut -d' ' -f3)"
  press Down 2 0
  press Space 3 0
  press Up 2 0
  press Up 1 0
  still Up 1 0
  still PPage 1 0
  # 45 of 120 is 37.5%, shown as 38.
  press NPage 23 0
  press PPage 1 0
  press NPage 23 0
  press Down 24 0
  press PPage 2 0
  press PPage 1 0
  press NPage 23 0
  press NPage 45 0
  press NPage 67 0
  press NPage 89 0
  # The last line is not on the screen yet, so one more page goes down
  # past it: lines 111 to 120 and thirteen blank rows.
  press NPage 111 0
  still NPage 111 0
  still Down 111 0
  press Up 110 0
  press Home 1 0
  press End 98 0
  still Down 98 0
  still Space 98 0
  still NPage 98 0
  still End 98 0
  press PPage 76 0
  press C-PPage 1 0
  press C-NPage 98 0
  press Home 1 0
  if [ "$t" = tmux-256color ]; then
    # Keys whose scan codes upper-case to those of the moves, and the
    # shifted function keys the table names.
    press M-F9 2 0
    press M-F1 1 0
    press M-F10 23 0
    press M-F2 1 0
    press M-F8 98 0
    press C-F10 1 0
    press S-F3 98 0
    press Home 1 0
    press M-F6 1 1
    press M-F4 1 0
  fi
  quit_with_q
done

# Sideways shifts. Right and Left move by one column, Tab, Ctrl+Right and
# Shift+F1 by eight to the right, Shift+Tab, Del and Ctrl+Left by eight to
# the left; a shift to the right is made only from 185 or less.
open_book tmux-256color
still Left 1 0
press Right 1 1
press Right 1 2
press Left 1 1
press Left 1 0
press Tab 1 8
press C-Right 1 16
press S-F1 1 24
press DC 1 16
press BTab 1 8
press C-Left 1 0
still BTab 1 0
for i in 1 2 3 4 5; do e2e_keys Right; done
e2e_expect_screen_within "five times Right" "$(model_page 1 5)"
press BTab 1 0
# A shifted page keeps its shift through the moves up and down.
press Tab 1 8
press NPage 23 8
press Down 24 8
press Up 23 8
press End 98 8
press Home 1 8
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22; do
  e2e_keys Tab
done
e2e_expect_screen_within "twenty-three shifts by eight" "$(model_page 1 184)"
press Right 1 185
press Right 1 186
still Right 1 186
still Tab 1 186
press Left 1 185
press Tab 1 193
still Tab 1 193
still C-Right 1 193
still Right 1 193
press Left 1 192
press DC 1 184

# The marks on a shifted page: the left mark on every row that shows a
# line, none on the rows past the book's end; the right mark on a line
# that runs past column 80.
press BTab 1 176
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21; do
  e2e_keys BTab
done
e2e_expect_screen_within "back to a shift of 8" "$(model_page 1 8)"
for i in 1 2 3 4 5; do e2e_keys NPage; done
e2e_expect_screen_within "five pages down, shifted" "$(model_page 111 8)"
screen=$(e2e_screen)
e2e_expect_eq "rows with the left mark at the book's end" 10 \
  "$(sed -n 2,24p <<<"$screen" | grep -c "^$LEFT_MARK")"
e2e_expect_eq "the 255-character line 112 ends in the right mark" \
  "$RIGHT_MARK" "$(row=$(sed -n 3p <<<"$screen"); echo "${row:79:1}")"
e2e_expect_eq "line 113, shorter than the shift, shows the left mark alone" \
  "$LEFT_MARK$(printf '%79s' "")" "$(sed -n 4p <<<"$screen")"

# Alt+C: the next colour scheme redraws the bars and the text in other
# colours; the nineteenth press comes back to the first scheme.
press Home 1 8
before=$(e2e_screen_sgr)
e2e_keys M-c
for i in $(seq 1 100); do
  [ "$(e2e_screen_sgr)" != "$before" ] && break
  sleep 0.02
done
e2e_settle
after=$(e2e_screen_sgr)
e2e_expect_padded "the text after Alt+C" "$(model_page 1 8)"
if [ "$(sed -n 1p <<<"$before")" = "$(sed -n 1p <<<"$after")" ]; then
  e2e_fail "Alt+C left the title bar's colours as they were"
fi
if [ "$(sed -n 25p <<<"$before")" = "$(sed -n 25p <<<"$after")" ]; then
  e2e_fail "Alt+C left the key-help bar's colours as they were"
fi
for i in $(seq 1 18); do
  e2e_keys M-c
  sleep 0.03
done
for i in $(seq 1 150); do
  [ "$(e2e_screen_sgr)" = "$before" ] && break
  sleep 0.02
done
e2e_expect_eq "colours after nineteen Alt+C" "$before" "$(e2e_screen_sgr)"
quit_with_q

# A burst of keys, typed faster than the screen is drawn (each End draws a
# whole page of 60 rows): every key counts once, and no sequence split
# between two reads is taken for a lone Esc.
MODEL_ROWS=60
term=tmux-256color
e2e_start "$term" 60 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_keys Escape
e2e_expect_screen_within "line 1 on 60 rows" "$(model_page 1 0)"
burst=()
for i in $(seq 1 100); do burst+=(End Up); done
e2e_keys "${burst[@]}"
# End puts the last line on row 59, Up goes back one.
e2e_expect_screen_within "a burst of 100 End and Up" "$(model_page $(($(model_line_count) - 58)) 0)"
quit_with_q
MODEL_ROWS=25

e2e_finish
