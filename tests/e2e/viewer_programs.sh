#!/usr/bin/env bash
# bookview in a real terminal runs the programs of program lines: the bar
# and its wrap, Esc, one line run at once, the program's output with the
# return prompt and then the page as it was (a packed book of several
# blocks, and its colour scheme changed in memory before and after), the
# arguments passed literally, the failure screens, the swap medium chosen
# (EMS, too few pages, no room), the free swap file name, a swap file cut
# short (exit 254) and Ctrl+C at the return prompt (exit 255). The probe
# programs are shell scripts this test writes; drive C: is a directory of
# the test, so the swap file can be looked at. Every way out must put the
# terminal's settings back.
# Usage: viewer_programs.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"
viewer_setup

run="$work/run"
cdrive="$work/c"
mkdir -p "$run/subdir" "$cdrive"

# The book data of each test book, as bookpack writes it, lies beside the
# probes, which take its name as their argument.
pack_book "$E2E_BOOKS/programs.book" "$run/programs" || e2e_finish
"$BOOKPACK" "$E2E_BOOKS/programs.book" -o "$run/programs.bin" >/dev/null || e2e_fail "bookpack -o"

# A packed book whose text fills three blocks, with one program line in
# the third: the swapped area carries every block there and back.
awk 'BEGIN {
  print "@title Long book"
  for (i = 1; i <= 6000; i++) {
    if (i == 5000) { print "[X:swapcheck.sh long.bin]Line 5000 compares the swap file"; continue }
    s = ""
    for (j = 0; j < 7; j++)
      s = s sprintf("%c%c%c%c%c ", 97 + (i * 7 + j * 13) % 26, 97 + (i * 11 + j * 5) % 26,
                    97 + (i * 3 + j * 17) % 26, 97 + (i + j * 19) % 26, 97 + (i * 13 + j) % 26)
    printf "Line %04d %s\n", i, s
  }
}' >"$work/long.book"
pack_book "$work/long.book" "$run/long" || e2e_finish
[[ "$("$BOOKPACK" "$work/long.book" -o "$run/long.bin" --stats)" == *"in 3 text blocks"* ]] ||
  e2e_fail "the long book does not fill three blocks"

# ---- The probes.
probe() { printf '#!/bin/sh\n%s\n' "$2" >"$run/$1"; chmod 755 "$run/$1"; }
probe args.sh 'echo "probe arguments:"; for a in "$@"; do printf "[%s]\n" "$a"; done; : >"'"$work"'/args.ran"'
probe lister.sh 'echo "drive C holds:"; ls -A "'"$cdrive"'" | cat; echo "(end of list)"'
probe trunc.sh 'for f in "'"$cdrive"'"/vwswap*; do : >"$f"; done; echo "cut short"'
printf '#!/bin/sh\necho never\n' >"$run/noexec.sh"
chmod 644 "$run/noexec.sh"

# The swap file is the memory from SWAP_AREA_START (0817:06FE, linear
# 886Eh) up to the top of the heap: text block k at segment
# 0F82h + (7 - k) * 0FC0h, the header at 7DC2h, the word table at 86C8h.
# In the book data: the header (36,946 bytes), blocks 1 to 7 (64,512
# bytes each), the word table (896 bytes). Byte 2 of the header is the
# colour scheme, which Alt+C changes in memory.
start=$((0x886E))
header=$((0x7DC20 - start))
block7=$((0xF820 - start))
words=$((0x86C80 - start))
probe swapcheck.sh "book=\$1
swap=\$(ls \"$cdrive\"/vwswap*)
echo \"swap file \$(basename \"\$swap\") of \$(stat -c %s \"\$swap\") bytes\"
cmp -s -n 2 -i $header:0 \"\$swap\" \"\$book\" &&
  cmp -s -n 36943 -i $((header + 3)):3 \"\$swap\" \"\$book\" && echo 'header: the book data'
echo \"colour scheme: \$(od -An -tu1 -j $((header + 2)) -N1 \"\$swap\" | tr -d ' ')\"
same=''
for k in 1 2 3 4 5 6 7; do
  cmp -s -n 64512 -i \$(($block7 + (7 - k) * 64512)):\$((36946 + (k - 1) * 64512)) \"\$swap\" \"\$book\" &&
    same=\"\$same \$k\"
done
echo \"blocks the book data:\$same\"
cmp -s -n 896 -i $words:$((36946 + 7 * 64512)) \"\$swap\" \"\$book\" && echo 'word table: the book data'"

# start_book BOOK [VAR=VALUE...]: the viewer with BOOK in the run
# directory, drive C: on the test's directory.
start_book() {
  local book=$1
  shift
  e2e_start tmux-256color 25 env -C "$run" BOOKVIEW_DRIVE_C="$cdrive" "$@" "$run/$book"
}

# The rows (1-based) drawn black on cyan: the bar.
bar_rows() { e2e_screen_sgr | grep -n '46m' | cut -d: -f1 | tr '\n' ' ' | sed 's/ $//'; }

# bar_on ROW: waits until the bar is on ROW alone.
bar_on() {
  local i rows=""
  for i in $(seq 1 100); do
    rows=$(bar_rows)
    [ "$rows" = "$1" ] && return 0
    sleep 0.02
  done
  e2e_fail "the bar is on rows '$rows', not on row $1"
}

# run_line DOWNS: X, then Down DOWNS times and Enter.
run_line() {
  local i
  e2e_keys x
  e2e_wait_for "Select program to execute"
  for ((i = 0; i < $1; i++)); do e2e_keys Down; done
  e2e_keys Enter
}

# returned TOP: a key at the return prompt gives the page at TOP back.
returned() {
  e2e_wait_for "Press any key to return to text viewer"
  e2e_keys k
  e2e_expect_screen_within "the page after the run" "$(model_page "$1")"
}

# centred TEXT: TEXT centred in 80 columns.
centred() { printf '%*s%s' $(((80 - ${#1}) / 2)) "" "$1"; }

# failure_screen LINE...: a blank screen with the lines centred from row
# 10; blank rows are written out, so that none is lost at the end.
failure_screen() {
  local i line
  for ((i = 1; i < 10; i++)); do printf '%s\n' "$BLANKS80"; done
  for line in "$@"; do printf '%s\n' "$(centred "$line")"; done
  for ((i = 10 + $#; i <= 25; i++)); do printf '%s\n' "$BLANKS80"; done
}
MEMORY_LINES=("Not enough memory to run program." "Consider increasing the availability of"
  "either EMS memory or disk space on current drive." "Press any key.")

model_load "$E2E_BOOKS/programs.book"
scheme=$(od -An -tu1 -j 2 -N1 "$run/programs.bin" | tr -d ' ')

# ---- The bar, its wrap and Esc; the arguments; the swap file; the
# failures; then Q.
start_book programs
e2e_expect_screen_within "the first page" "$(model_page 1)"
e2e_keys x
e2e_wait_for "Select program to execute"
e2e_expect_eq "the help line" \
  " Select program to execute with arrow keys, Press Enter or X to execute, or Esc " "$(e2e_row 25)"
[[ "$(e2e_row 25 -e)" == *"41m"* ]] || e2e_fail "the help line is not on red"
bar_on 3
e2e_keys Down; bar_on 4
e2e_keys Right; bar_on 6
e2e_keys Up; bar_on 4
e2e_keys Up; bar_on 3
e2e_keys Up; bar_on 13   # from the topmost to the lowest
e2e_keys Down; bar_on 3  # and back round
e2e_keys Left; bar_on 13
e2e_keys Escape
sleep 0.1
e2e_expect_screen_within "Esc ends the menu" "$(model_page 1)"
[ -e "$work/args.ran" ] && e2e_fail "Esc ran a program"

# Blanks, $HOME, ";" and $(id) reach the program as they stand.
run_line 0
e2e_wait_for "Press any key to return to text viewer"
expected_args="Executing ARGS.SH
probe arguments:
[one]
[two]
[\$HOME]
[;]
[\$(id)]
['q']"
e2e_expect_eq "the program's output under its name" "$expected_args" "$(e2e_screen | sed -n 1,8p)"
e2e_expect_eq "the return prompt on the last row" "$(centred "Press any key to return to text viewer")" \
  "$(e2e_row 25 | sed 's/ *$//')"
returned 1

# While the program runs, the swap file on drive C: is the memory: the
# book's header, blocks and word table as bookpack wrote them.
run_line 1
e2e_wait_for "Press any key to return to text viewer"
e2e_expect_eq "the swap file holds the book" "Executing SWAPCHECK.SH
swap file vwswap1.\$\$\$ of 537618 bytes
header: the book data
colour scheme: $scheme
blocks the book data: 1 2 3 4 5 6 7
word table: the book data" "$(e2e_screen | sed -n 1,6p)"
returned 1
e2e_expect_eq "no swap file once the program has run" "" "$(ls -A "$cdrive")"

# What cannot be run gets its screen and runs nothing.
fails_with() {
  run_line "$1"
  e2e_expect_screen_within "$2" "$(failure_screen "$2")"
  e2e_keys k
  e2e_expect_screen_within "the page after: $2" "$(model_page 1)"
}
fails_with 3 "NOSUCH.COM not found.  Press any key."
fails_with 4 "Cannot execute SUBDIR   Press any key."
fails_with 5 "Cannot execute NOEXEC.SH   Press any key."
rm -f "$work/args.ran"
fails_with 6 "Cannot execute ARGS.SH   Press any key."
[ -e "$work/args.ran" ] && e2e_fail "parameters too long to pass whole were cut and run"
e2e_keys q
ends_with 0 "Q after the runs"
e2e_expect_eq "no swap file after the end" "" "$(ls -A "$cdrive")"

# ---- The swap medium. lister_shows VARS... EXPECTED: what the lister
# prints of drive C: while it runs.
lister_shows() {
  local expected=${!#} vars=("${@:1:$#-1}")
  start_book programs "${vars[@]}"
  e2e_expect_screen_within "the first page" "$(model_page 1)"
  run_line 2
  e2e_wait_for "Press any key to return to text viewer"
  e2e_expect_eq "drive C: with ${vars[*]:-the defaults}" "Executing LISTER.SH
drive C holds:
$expected(end of list)" "$(e2e_screen | sed -n '1,/(end of list)/p')"
  returned 1
  e2e_keys q
  ends_with 0 "Q after the lister with ${vars[*]:-the defaults}"
}
lister_shows BOOKVIEW_EMS_PAGES=40 ""                            # 33 pages taken: no swap file
lister_shows BOOKVIEW_EMS_PAGES=10 "vwswap1.\$\$\$"$'\n'          # too few pages
lister_shows BOOKVIEW_FREE_DISK=0 BOOKVIEW_CHILD_MEMORY=4096 ""  # no room: resident

# Eight swap files there: the ninth name; nine: none is emptied and the
# program runs resident.
for d in 1 2 3 4 5 6 7 8; do echo "kept $d" >"$cdrive/vwswap$d.\$\$\$"; done
lister_shows "$(ls -A "$cdrive")"$'\n'"vwswap9.\$\$\$"$'\n'
echo "kept 9" >"$cdrive/vwswap9.\$\$\$"
lister_shows BOOKVIEW_CHILD_MEMORY=4096 "$(ls -A "$cdrive")"$'\n'
for d in 1 2 3 4 5 6 7 8 9; do
  e2e_expect_eq "swap file $d kept" "kept $d" "$(cat "$cdrive/vwswap$d.\$\$\$")"
done
rm -f "$cdrive"/*

# Not enough memory: no medium and no room, or a program needing more than
# is free even with the viewer swapped out.
for vars in "BOOKVIEW_FREE_DISK=0" "BOOKVIEW_CHILD_MEMORY=1048575"; do
  start_book programs "$vars"
  e2e_expect_screen_within "the first page" "$(model_page 1)"
  run_line 0
  e2e_expect_screen_within "not enough memory with $vars" "$(failure_screen "${MEMORY_LINES[@]}")"
  e2e_keys k
  e2e_expect_screen_within "the page after not enough memory" "$(model_page 1)"
  e2e_keys q
  ends_with 0 "Q after not enough memory with $vars"
done
e2e_expect_eq "no swap file left" "" "$(ls -A "$cdrive")"

# ---- A program that cuts the swap file short: the viewer cannot come
# back and ends with 254, the terminal put back.
start_book programs
e2e_expect_screen_within "the first page" "$(model_page 1)"
e2e_keys x
e2e_wait_for "Select program to execute"
e2e_keys Up Enter
ends_with 254 "a swap file cut short"
rm -f "$cdrive"/*

# ---- Ctrl+C at the return prompt ends with 255 and leaves no swap file.
start_book programs
e2e_expect_screen_within "the first page" "$(model_page 1)"
run_line 0
e2e_wait_for "Press any key to return to text viewer"
e2e_keys C-c
ends_with 255 "Ctrl+C at the return prompt"
e2e_expect_eq "no swap file after Ctrl+C" "" "$(ls -A "$cdrive")"

# ---- A packed book of three blocks: the one program line on the page runs
# at once; the page and its colours come back, and the header with them:
# a scheme changed by Alt+C before the run is there afterwards, and Alt+C
# goes on from it as in a run without a program.
model_load "$work/long.book"
long_scheme=$(od -An -tu1 -j 2 -N1 "$run/long.bin" | tr -d ' ')
# to_line_5000: Home, then 227 pages of 22 lines: line 4995 on top.
to_line_5000() {
  e2e_keys Home $(printf 'NPage %.0s' $(seq 227))
  e2e_expect_screen_within "the page of line 5000" "$(model_page 4995)" 10
  e2e_settle
}
start_book long
e2e_expect_screen_within "the first page of the long book" "$(model_page 1)"
e2e_keys M-c M-c
to_line_5000
reference_sgr=$(e2e_screen_sgr)
e2e_keys q
ends_with 0 "Q in the run without a program"

start_book long
e2e_expect_screen_within "the first page of the long book" "$(model_page 1)"
e2e_keys M-c
to_line_5000
page_sgr=$(e2e_screen_sgr)
e2e_keys x
e2e_wait_for "Press any key to return to text viewer"
e2e_expect_eq "the one program line runs at once" "Executing SWAPCHECK.SH" "$(e2e_row 1 | sed 's/ *$//')"
e2e_expect_contains "the header in the swap file" "header: the book data"
e2e_expect_contains "the scheme changed in memory" "colour scheme: $(((long_scheme + 1) % 19))"
e2e_expect_contains "the three blocks in the swap file" "blocks the book data: 1 2 3 4 5 6 7"
e2e_keys k
e2e_expect_screen_within "the page after the run" "$(model_page 4995)"
e2e_settle
e2e_expect_eq "the page's colours after the run" "$page_sgr" "$(e2e_screen_sgr)"
e2e_keys M-c
sleep 0.1
e2e_settle
e2e_expect_screen_within "the page after Alt+C" "$(model_page 4995)"
e2e_expect_eq "Alt+C goes on from the scheme that came back" "$reference_sgr" "$(e2e_screen_sgr)"
e2e_keys q
ends_with 0 "Q after the long book's run"

e2e_finish
