#!/usr/bin/env bash
# bookview in a real terminal: the section menu (its screen, the moving
# selection, Enter, Esc, M, F10 and Q), the Info box and the screen it gives
# back, and the Quit prompt of a book with one section title with each of
# its answers. Every way out must end with exit code 0 and the terminal's
# settings as they were.
# Usage: viewer_menu_info_quit.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup

# ---- The section menu of a book with three section titles.
model_load "$E2E_BOOKS/nav.book"
menu=$(cat "$E2E_GOLDEN/nav_menu.txt")
menu_titles=("" "First part " "Second part" "Third part ")

# selected K: waits until title K is the one drawn black on cyan, and
# checks that it is the only one and that the menu's text is unchanged.
selected() {
  local k=$1 i sgr="" row
  for i in $(seq 1 100); do
    sgr=$(e2e_screen_sgr)
    row=$(sed -n "$((12 + k))p" <<<"$sgr")
    [[ "$row" == *"46m${menu_titles[k]}"* ]] && break
    sleep 0.02
  done
  e2e_expect_eq "title $k selected" 1 "$(grep -c "46m" <<<"$sgr")"
  [[ "$row" == *"46m${menu_titles[k]}"* ]] || e2e_fail "title $k is not drawn selected: $row"
  e2e_expect_padded "menu with title $k selected" "$menu"
}

# menu_key KEY K: KEY moves the selection to title K.
menu_key() { e2e_keys "$1"; sleep 0.05; selected "$2"; }

e2e_start tmux-256color 25 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the section menu as the first screen" "$menu"
selected 1
menu_key Down 2
menu_key Down 3
menu_key Down 1
menu_key Up 3
menu_key Home 1
menu_key End 3
menu_key Left 3
menu_key Right 3
menu_key x 3
menu_key Up 2
# Enter shows the chosen section from its first line.
e2e_keys Enter
e2e_expect_screen_within "Enter on the second part" "$(model_page 41 0)"
e2e_keys NPage
e2e_expect_screen_within "a page into the second part" "$(model_page 63 0)"
# M opens the menu again on the title last chosen; Esc gives the text back
# as it was.
e2e_keys m
e2e_wait_for "Select with arrow keys"
selected 2
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "Esc from the menu" "$(model_page 63 0)"
e2e_keys F10
e2e_wait_for "Select with arrow keys"
menu_key Up 1
e2e_keys Enter
e2e_expect_screen_within "Enter on the first part" "$(model_page 1 0)"
# Esc opens the menu in a book with two or more section titles; a jump
# keeps the sideways shift.
e2e_keys Tab
e2e_expect_screen_within "shifted by eight" "$(model_page 1 8)"
e2e_keys Escape
sleep 0.1
e2e_wait_for "Select with arrow keys"
selected 1
menu_key End 3
e2e_keys Enter
e2e_expect_screen_within "Enter on the third part, shifted" "$(model_page 81 8)"
# Q in the menu ends the program.
e2e_keys M
e2e_wait_for "Select with arrow keys"
e2e_keys q
ends_with 0 "Q in the section menu"

# ---- The Info box, and the first page of a book with one section title.
model_load "$E2E_BOOKS/small.book"
e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page as the first screen" "$(model_page 1 0)"
page_sgr=$(e2e_screen_sgr)
# A hidden cursor is not moved on the terminal, so only its state counts.
page_cursor=$(e2e_cursor | cut -d' ' -f3)
# Any key closes the box and does nothing else: PgDn does not page, Esc
# asks nothing, Q does not quit.
for key in NPage Escape q F10 Enter; do
  e2e_keys i
  e2e_wait_for "Press any key to close this box."
  e2e_expect_padded "the Info box" "$(cat "$E2E_GOLDEN/small_info.txt")"
  e2e_keys "$key"
  [ "$key" = Escape ] && sleep 0.1
  e2e_expect_screen_within "the page after closing the Info box with $key" "$(model_page 1 0)"
  e2e_settle
  e2e_expect_eq "the colours after closing the Info box with $key" "$page_sgr" "$(e2e_screen_sgr)"
  e2e_expect_eq "the cursor's state after closing the Info box with $key" "$page_cursor" \
    "$(e2e_cursor | cut -d' ' -f3)"
done

# ---- The Quit prompt: Esc in a book with at most one section title.
# quit_prompt TOP: Esc brings the prompt over the page at TOP, the cursor
# shown on its default Y in column 15.
quit_prompt() {
  e2e_keys Escape
  sleep 0.1
  e2e_expect_screen_within "the Quit prompt at line $1" "$(model_quit_prompt "$1")"
  e2e_expect_eq "the cursor on the Quit prompt's Y" "15 25 1" "$(e2e_cursor)"
}

# back_to_page KEY TOP: KEY answers No; the page comes back with its bar.
back_to_page() {
  e2e_keys "$1"
  [ "$1" = Escape ] && sleep 0.1
  e2e_expect_screen_within "$1 at the Quit prompt" "$(model_page "$2" 0)"
  e2e_expect_eq "the cursor hidden again after $1" 0 "$(e2e_cursor | cut -d' ' -f3)"
}

quit_prompt 1
# Keys that answer nothing are read and dropped.
for key in x Up F1 Space; do
  e2e_keys "$key"
  e2e_quiet
  e2e_expect_padded "the Quit prompt after $key" "$(model_quit_prompt 1)"
done
back_to_page n 1
quit_prompt 1
back_to_page Escape 1
quit_prompt 1
back_to_page N 1
quit_prompt 1
# Alt+F7 is scan code 6Eh, which upper-cases to 'N'.
back_to_page M-F7 1
quit_prompt 1
e2e_keys y
ends_with 0 "y at the Quit prompt"

# A thirty-line book: a page down shows lines 23 to 30 and blank rows, and
# the ends of the book stop Down and PgDn.
e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page" "$(model_page 1 0)"
e2e_keys NPage
e2e_expect_screen_within "a page down in thirty lines" "$(model_page 23 0)"
for key in NPage Down Space; do
  e2e_keys "$key"
  e2e_quiet
  e2e_expect_padded "$key at the end of thirty lines" "$(model_page 23 0)"
done
e2e_keys Up
e2e_expect_screen_within "Up from line 23" "$(model_page 22 0)"
e2e_keys PPage
e2e_expect_screen_within "PgUp from line 22" "$(model_page 1 0)"
e2e_keys End
e2e_expect_screen_within "End in thirty lines" "$(model_page 8 0)"
quit_prompt 8
e2e_keys Enter
ends_with 0 "Enter at the Quit prompt"

e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page" "$(model_page 1 0)"
quit_prompt 1
e2e_keys Y
ends_with 0 "Y at the Quit prompt"

# Shift+F6 is scan code 59h, the code of 'Y'.
e2e_start tmux-256color 25 "$work/small"
e2e_expect_screen_within "the first page" "$(model_page 1 0)"
quit_prompt 1
e2e_keys S-F6
ends_with 0 "Shift+F6 at the Quit prompt"

e2e_finish
