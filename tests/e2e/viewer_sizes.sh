#!/usr/bin/env bash
# bookview on terminals of every size and on none: the section menu and the
# Info box moved up on 24, 15 and 10 rows, the menu and the box saying how many
# rows they need where they cannot stand; one text row paging to the book's
# end on 3 rows; the notice of the size needed on 2 rows and on 60 columns,
# and the screen back once the terminal is large enough; and the one-line
# refusal with no terminal at all. Every way out ends with its exit code and
# the terminal's settings as they were.
# Usage: viewer_sizes.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup

menu_golden=$(cat "$E2E_GOLDEN/nav_menu.txt")
# golden_rows FIRST LAST: rows of the 25-row menu of the navigation book.
golden_rows() { sed -n "$1,$2p" <<<"$menu_golden"; }

# first80: the first 80 characters of every line of stdin.
first80() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do printf '%s\n' "${line:0:80}"; done
}

# e2e_resize COLUMNS ROWS: the pane's terminal takes a new size.
e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

# boxed_page TOP: the page at TOP with the Info box of the small book
# moved up by the rows missing below 25 (over columns 8..72 of its rows).
boxed_page() {
  local page box shift r line out=()
  page=$(model_page "$1")
  box=$(cat "$E2E_GOLDEN/small_info.txt")
  shift=$((25 - MODEL_ROWS))
  mapfile -t rows <<<"$page"
  mapfile -t boxed <<<"$box"
  for ((r = 1; r <= MODEL_ROWS; r++)); do
    line=${rows[r - 1]}
    if ((r >= 6 - shift && r <= 20 - shift)); then
      line="${line:0:7}${boxed[r + shift - 1]:7:65}${line:72:8}"
    fi
    out+=("$line")
  done
  printf '%s\n' "${out[@]}"
}

# ---- 24 rows: the menu's titles one row up, the page, the Info box.
model_load "$E2E_BOOKS/nav.book"
MODEL_ROWS=24
e2e_start tmux-256color 24 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the menu on 24 rows" "$(golden_rows 1 4; golden_rows 6 25)"
e2e_keys Down Enter
e2e_expect_screen_within "Enter on the second part on 24 rows" "$(model_page 41)"
e2e_keys NPage
e2e_expect_screen_within "PgDn on 24 rows" "$(model_page 62)"
e2e_keys End
e2e_expect_screen_within "End on 24 rows" "$(model_page 99)"
e2e_keys q
ends_with 0 "Q on 24 rows"

model_load "$E2E_BOOKS/small.book"
e2e_start tmux-256color 24 "$work/small"
e2e_expect_screen_within "the small book on 24 rows" "$(model_page 1)"
e2e_keys i
e2e_wait_for "Press any key to close this box."
e2e_expect_padded "the Info box one row up on 24 rows" "$(boxed_page 1)"
e2e_keys Down
e2e_expect_screen_within "the page after the Info box on 24 rows" "$(model_page 1)"
e2e_keys q
ends_with 0 "Q after the Info box on 24 rows"

# ---- 10 rows: three titles under the whole band; the Info box cannot stand.
model_load "$E2E_BOOKS/nav.book"
MODEL_ROWS=10
e2e_start tmux-256color 10 "$work/nav"
e2e_wait_for "Select with arrow keys"
e2e_expect_padded "the menu on 10 rows" "$(golden_rows 1 4; golden_rows 13 15; golden_rows 5 6; golden_rows 25 25)"
e2e_keys End Enter
e2e_expect_screen_within "Enter on the third part on 10 rows" "$(model_page 81)"
e2e_keys NPage
e2e_expect_screen_within "PgDn on 10 rows" "$(model_page 88)"
e2e_keys i
e2e_wait_for "The Info box needs 15 rows: any key to go back"
e2e_keys x
e2e_expect_screen_within "the page after the Info box's message" "$(model_page 88)"
e2e_keys q
ends_with 0 "Q on 10 rows"

# The guide's ten titles all stand on 15 rows, under the whole band; End
# selects the last, which used to hide under the help line.
e2e_start tmux-256color 15 "$BOOKVIEW"
e2e_wait_for "Select with arrow keys"
for title in "Welcome" "Moving through the book" "Packing a book with bookpack"; do
  e2e_expect_contains "the guide's title \"$title\" on 15 rows" "$title"
done
e2e_expect_contains "the guide's headings on 15 rows" "Choose a section and press Enter"
e2e_expect_eq "the last title on the row above the help line" 1 \
  "$(e2e_row 14 | grep -c 'Packing a book with bookpack')"
e2e_keys End Enter
e2e_wait_for "§-Packing a book with bookpack"
e2e_keys q
ends_with 0 "Q in the guide on 15 rows"

# The guide's menu of ten titles cannot stand on 10 rows: it says how many
# rows it needs; Esc shows the text, Q quits from there.
e2e_start tmux-256color 10 "$BOOKVIEW"
e2e_wait_for "The menu needs 12 rows: Esc for the text, Q to quit"
e2e_expect_eq "no title on 10 rows" "" "$(e2e_screen | grep -F 'Welcome')"
e2e_keys Enter Down
e2e_quiet
e2e_expect_contains "Enter and Down leave the message" "The menu needs 12 rows"
e2e_keys Escape
e2e_wait_for "<I>nfo, <M>enu"
e2e_expect_contains "Esc shows the guide's first page" "Welcome to bookview"
e2e_keys m
e2e_wait_for "The menu needs 12 rows"
e2e_keys q
ends_with 0 "Q at the menu's message"

# ---- 3 rows: one text row; PgDn goes on to the book's last line.
model_load "$E2E_BOOKS/small.book"
MODEL_ROWS=3
e2e_start tmux-256color 3 "$work/small"
e2e_expect_screen_within "the first page on 3 rows" "$(model_page 1)"
e2e_keys Down
e2e_expect_screen_within "Down on 3 rows" "$(model_page 2)"
e2e_keys End Up
e2e_expect_screen_within "End, Up on 3 rows" "$(model_page 29)"
e2e_keys NPage
e2e_expect_screen_within "PgDn to the last line on 3 rows" "$(model_page 30)"
e2e_keys NPage
e2e_quiet
e2e_expect_padded "PgDn at the last line on 3 rows" "$(model_page 30)"
e2e_keys PPage PPage
e2e_expect_screen_within "PgUp twice on 3 rows" "$(model_page 28)"
e2e_keys q
ends_with 0 "Q on 3 rows"

# ---- 2 rows: the notice; keys still work; made larger, the whole page of
# the standard 25 rows shows where those keys left it (Down, PgDn, End: the
# book's last line on the last text row).
MODEL_ROWS=25
e2e_start tmux-256color 2 "$work/small"
e2e_expect_screen_within "the notice on 2 rows" "Terminal too small (80x2): needs 80x3
"
e2e_keys Down NPage End
e2e_quiet
e2e_resize 80 25
e2e_expect_screen_within "the page on a larger terminal" "$(model_page $((${#BOOK_LINES[@]} - 1 - 22)) 0)"
e2e_resize 80 2
e2e_expect_screen_within "the notice again on 2 rows" "Terminal too small (80x2): needs 80x3
"
e2e_keys q
ends_with 0 "Q with the notice on 2 rows"

# ---- 60 columns: the notice until the terminal is 80 wide, then the page.
MODEL_ROWS=25
E2E_COLUMNS=60 e2e_start tmux-256color 25 "$work/small"
e2e_wait_for "Terminal too small (60x25): needs 80x3"
e2e_keys Down
e2e_quiet
e2e_resize 80 25
e2e_expect_screen_within "the page once the terminal is 80 wide" "$(model_page 2)"
e2e_keys Down
e2e_expect_screen_within "Down on 80 columns" "$(model_page 3)"
e2e_resize 79 25
e2e_wait_for "Terminal too small (79x25): needs 80x3"
e2e_resize 100 25
e2e_wait_for "<Q>uit"
e2e_expect_eq "the page on 100 columns" "$(model_page 3 | e2e_pad80)" "$(e2e_screen | first80 | e2e_pad80)"
e2e_keys q
ends_with 0 "Q after the resizes"

# ---- No terminal at all: one line on standard error, exit code 1, nothing
# on standard output. setsid leaves the program without a controlling tty.
nothing=$(mktemp -d "${TMPDIR:-/tmp}/bookview-noterm.XXXXXX")
setsid -w "$work/small" </dev/null >"$nothing/out" 2>"$nothing/err"
e2e_expect_eq "exit code without a terminal" 1 "$?"
e2e_expect_eq "standard error without a terminal" \
  "small: no terminal to show the book on (none on standard input, output or error, no /dev/tty)" \
  "$(cat "$nothing/err")"
e2e_expect_eq "standard output without a terminal" 0 "$(wc -c <"$nothing/out")"
# A colour parameter changes nothing of that.
setsid -w "$work/small" 99 </dev/null >"$nothing/out" 2>"$nothing/err"
e2e_expect_eq "exit code without a terminal, with a parameter" 1 "$?"
e2e_expect_eq "standard error lines without a terminal" 1 "$(wc -l <"$nothing/err")"
rm -rf "$nothing"

e2e_finish
