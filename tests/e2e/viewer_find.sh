#!/usr/bin/env bash
# bookview in a real terminal, finding text: Find over the whole book and
# over the section of the top line, with the hit line on its row and the
# found characters marked in the hit colour; Enter and R repeating; each of
# the four failure messages and the bars after them, and a key typed while
# one stands; Esc at the text prompt and at the global/local question, and
# what Enter and R do then; R with no text; hits on lines 7, 11 and 500; a
# shifted page. Every expected screen and its colours are worked out from
# the book source.
# Usage: viewer_find.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup
pack_book "$E2E_BOOKS/find.book" "$work/find" || e2e_finish
model_load "$E2E_BOOKS/find.book"

# mark_columns LINE WORD SHIFT: "first last", the screen columns that show
# WORD in book line LINE with the text shifted by SHIFT; empty when none
# does. Column 1 of a shifted page holds the left mark.
mark_columns() {
  local text=${BOOK_LINES[$1]} word=$2 shift=$3 before first last low=1
  before=${text%%"$word"*}
  first=$((BOOK_MARGIN + ${#before} + 1 - shift))
  last=$((first + ${#word} - 1))
  ((shift > 0)) && low=2
  ((first < low)) && first=$low
  ((last > 80)) && last=80
  ((first <= last)) && echo "$first $last"
}

# model_failure TOP SHIFT MESSAGE: the page with the message centred on
# the last row, which is blank around it.
model_failure() {
  local page column
  page=$(model_page "$1" "$2")
  column=$(((80 - ${#3}) / 2))
  printf '%s\n%s' "${page%$'\n'*}" "$(pad80 "$(printf '%*s' "$column" "")$3")"
}

# Where the last hit was marked: its row and columns. The mark stays
# until the text rows are drawn again, which a failure does not do.
mark_row=0 mark_cols=""

# expect_page WHAT TOP SHIFT: the page at TOP, shifted by SHIFT, with the
# last mark where it was.
expect_page() {
  e2e_expect_screen_within "$1" "$(model_page "$2" "$3")"
  expect_colours_within "$1" "$(page_colours "$mark_row" "$mark_cols")"
}

# expect_hit WHAT TOP SHIFT LINE WORD: the view at TOP with LINE on its row
# and WORD marked there.
expect_hit() {
  mark_row=$(($4 - $2 + 2)) mark_cols=$(mark_columns "$4" "$5" "$3")
  expect_page "$1" "$2" "$3"
}

# expect_failure WHAT TOP SHIFT MESSAGE: the message for a second and a
# half over a page that stays as it was, then the bars again.
expect_failure() {
  local i sgr="" text=""
  # One capture gives both the text and the colours, taken while the
  # message stands.
  for i in $(seq 1 100); do
    sgr=$(e2e_screen_sgr)
    text=$(sed $'s/\e\\[[0-9;]*m//g' <<<"$sgr")
    [[ "$text" == *"$4"* ]] && break
    sleep 0.02
  done
  e2e_expect_eq "$1" "$(model_failure "$2" "$3" "$4" | e2e_pad80)" "$(e2e_pad80 <<<"$text")"
  e2e_expect_eq "$1: colours" "$(page_colours "$mark_row" "$mark_cols" "$4")" "$(colour_map <<<"$sgr")"
  e2e_expect_screen_within "$1, then the bars" "$(model_page "$2" "$3")" 3
  expect_colours_within "$1, then the bars" "$(page_colours "$mark_row" "$mark_cols")"
}

# ask TEXT TOP: F, the text typed into the prompt and Enter; the question
# shows over the key-help bar of the page at TOP with the default given.
ask() {
  e2e_keys f
  e2e_wait_for "Text to find:"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_for "<G>lobal or <L>ocal search?"
}

# expect_question TOP DEFAULT: the question with its default letter under
# the cursor, over the rest of the key-help bar.
expect_question() {
  e2e_expect_eq "the question offers $2" \
    "$(overlay "$(model_key_bar "$1")" 1 " <G>lobal or <L>ocal search? $2 ")" "$(e2e_row "$MODEL_ROWS")"
  e2e_expect_eq "the cursor on the default $2" "30 $MODEL_ROWS 1" "$(e2e_cursor)"
}

e2e_start tmux-256color 25 "$work/find"
e2e_wait_for "Select with arrow keys"
e2e_keys Escape
expect_page "line 1 after the menu" 1 0

# R before any Find: there is no text, nothing happens.
e2e_keys r
e2e_quiet
expect_page "R with no text" 1 0

# A hit on line 7 leaves the view at the start and marks row 8.
ask seven
expect_question 1 G
e2e_keys g
expect_hit "seven, global" 1 0 7 seven

# Esc at the question: no scan, the mark stays; Enter then repeats the new
# text from the line after the last hit: line 11, on row 12 of the same view.
ask eleven
e2e_keys Escape
e2e_quiet
expect_page "Esc at the question" 1 0
e2e_keys Enter
expect_hit "Enter after Esc at the question" 1 0 11 eleven

# Esc at the text prompt: nothing changes, Enter does nothing; R repeats
# the text of before from line 12 on, in vain.
e2e_keys f
e2e_wait_for "Text to find: eleven"
e2e_type xyz
e2e_keys Escape
e2e_quiet
expect_page "Esc at the text prompt" 1 0
e2e_keys Enter
e2e_quiet
expect_page "Enter after Esc at the text prompt" 1 0
e2e_keys r
expect_failure "R after Esc at the text prompt" 1 0 "- Repeat (global) search unsuccessful -"

# A hit on line 500: line 490 on top and the hit on row 12.
ask fivehundred
e2e_keys g
expect_hit "fivehundred" 490 0 500 fivehundred

# Enter and R go on through the book, then fail past the last needle.
ask needle
e2e_keys g
expect_hit "needle on line 40" 30 0 40 needle
e2e_keys Enter
expect_hit "Enter: the needle on line 120" 110 0 120 needle
e2e_keys r
expect_hit "R: the needle on line 350" 340 0 350 needle
e2e_keys r
expect_failure "R past the last needle" 340 0 "- Repeat (global) search unsuccessful -"

# Local: the top line 340 lies in the second section (lines 301 to 600).
ask needle
expect_question 340 G
e2e_keys l
expect_hit "needle, local" 340 0 350 needle
e2e_keys r
expect_failure "R past the section's last needle" 340 0 "- Repeat (local) search unsuccessful -"
ask seven
expect_question 340 L
e2e_keys Enter
expect_failure "seven, local, from the second section" 340 0 "- Local search unsuccessful -"
ask absent
e2e_keys g
expect_failure "absent, global" 340 0 "- Global search unsuccessful -"

# A key typed while the message stands is kept for the command loop: End
# moves the view once the message has gone, and the new page has no mark.
ask absent
e2e_keys g
e2e_wait_for "- Global search unsuccessful -" 2
e2e_keys End
mark_row=0 mark_cols=""
e2e_expect_screen_within "End typed during the message" "$(model_page 578 0)" 3
expect_colours_within "End typed during the message" "$(page_colours 0 "")"

# A shifted page keeps its shift; the mark follows it.
e2e_keys Home
mark_row=0 mark_cols=""
expect_page "Home" 1 0
e2e_keys Tab
expect_page "shifted by 8" 1 8
ask needle
e2e_keys g
expect_hit "needle on a shifted page" 30 8 40 needle

e2e_keys q
ends_with 0 "Q after the searches"
e2e_finish
