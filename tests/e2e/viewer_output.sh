#!/usr/bin/env bash
# bookview in a real terminal, in a private directory: Send to file (T)
# with each range, the overwrite question, names that cannot be created, a
# full disk and Esc during a long send; Print (P) on both printers at page
# lengths 13, 66 and 199, the pauses, Esc during a long print, no printer,
# and the page-length dialogue. Every file and every print is compared
# byte for byte with bytes this script writes out from the formats. Every
# way out must end with exit code 0 and the terminal's settings as they
# were.
# Usage: viewer_output.sh PATH_TO_BOOKPACK PATH_TO_BOOKVIEW
source "$(dirname "$0")/viewer_model.sh" "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/bookview-output.XXXXXX")
trap 'e2e_stop; rm -rf "$work"' EXIT
pack_book "$E2E_BOOKS/output.book" "$work/output" || e2e_finish
# The long book: 16,800 lines of 150 characters behind a margin of 80,
# about 3.9 MB sent and as many bytes printed one by one.
awk 'BEGIN { print "@title Long book"; print "@margin 80"
             line = ""; for (j = 0; j < 25; j++) line = line "abcdef"
             for (i = 0; i < 16800; i++) print line }' >"$work/long.book"
pack_book "$work/long.book" "$work/long" || e2e_finish
# The directory the viewer is started in: the reader's own.
run="$work/run"
mkdir "$run"
cd "$run" || e2e_finish

# ---- Helpers.

# answer TEXT KEY...: waits until the screen shows TEXT, then presses the keys.
answer() {
  local text=$1
  shift
  e2e_wait_for "$text" && e2e_keys "$@"
}

# wait_size FILE SIZE [SECONDS]: until FILE holds SIZE bytes.
wait_size() {
  local i limit=${3:-5}
  for i in $(seq 1 $((limit * 50))); do
    [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.02
  done
  e2e_fail "$1 did not reach $2 bytes (has $(stat -c %s "$1" 2>/dev/null || echo none))"
}

# expect_bytes WHAT EXPECTED_FILE ACTUAL_FILE: the same bytes.
expect_bytes() {
  if ! cmp -s "$2" "$3"; then
    e2e_fail "$1: the bytes differ"
    cmp "$2" "$3" >&2 || true
    cmp -l "$2" "$3" 2>/dev/null | head -5 >&2 || true
  fi
}

# wait_bar: the key-help bar is back on the last row.
wait_bar() { e2e_wait_for "PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"; }

# start_viewer [PROGRAM]: the output book's viewer in the private directory.
start_viewer() {
  e2e_start tmux-256color 25 "${1:-$work/output}"
  e2e_wait_for "Output book"
}

# ---- The text file as the format gives it.

# file_line N: line N of the output book as a sent file holds it.
file_line() {
  case $1 in
    1) printf '  Before the first section.\r\n' ;;
    2) printf '  Its last line\r\n' ;;
    # The format's own example: A, bold on, b, bold off, c, page mark, tab, d.
    3) printf '\x20\x20\x41\x3C\x62\x3E\x63\x20\x20\x20\x20\x20\x20\x20\x20\x64\x0D\x0A' ;;
    4) ;;
    5) printf '  [X: date] A program line keeps its tag.\r\n' ;;
    6) printf '  Box \xDA\xC4\xC2\xBF \xB3 \xC9\xCD\xBB \xBA \xC3\xC5\xB4 \xCC\xCE\xB9 '
       printf '\xC7\xD7\xB6 \xC6\xD8\xB5 \xD1\xCF\r\n' ;;
    7) printf '  Form feed\r\n' ;;
    8) printf '  Some <underlined> and <italic> words.\r\n' ;;
    *) printf '  Line %02d of the output book.\r\n' "$1" ;;
  esac
}

# sent_file FIRST LAST: the whole file for the range.
sent_file() {
  local n
  printf '\r\n\r\n'
  for ((n = $1; n <= $2; n++)); do file_line "$n"; done
}

# send RANGE_KEY NAME: T, the range, the name typed (its first key
# replaces the name offered) and confirmed.
send() {
  e2e_keys t
  answer "s<C>reen only ? (or Esc) S" "$1"
  e2e_wait_for "Filename to send to:"
  e2e_type "$2"
  e2e_keys Enter
}

# ---- The printed bytes as the printer format gives them. Inside the
# model a page mark is 1Ch, a form feed 1Dh and a zero byte 1Eh, so that
# the bytes fit in shell strings; the last step turns 1Eh into 00h.

# print_item N LASER ALT: the printed text of line N (margin included), or
# status 1 for a line that is never printed.
print_item() {
  local LC_ALL=C bon boff ion ioff uon uoff
  if (($2)); then
    bon=$'\x1B(s5B' boff=$'\x1B(s0B' ion=$'\x1B(s1S' ioff=$'\x1B(s0S' uon=$'\x1B&dD' uoff=$'\x1B&d@'
  else
    bon=$'\x1BE' boff=$'\x1BF' ion=$'\x1B4' ioff=$'\x1B5' uon=$'\x1B-\x01' uoff=$'\x1B-\x1E'
  fi
  case $1 in
    1) printf '  Before the first section.' ;;
    # The line just before the first section: its page mark breaks nothing.
    2) printf '  Its last line' ;;
    3) printf '  A%sb%sc\x1C        d' "$bon" "$boff" ;;
    4) return 1 ;;
    5) printf '  [X: date] A program line keeps its tag.' ;;
    6) if (($3)); then
         printf '  Box +-\xC2+ | +-+ | +++ +++ \xC7\xD7\xB6 \xC6\xD8\xB5 \xD1\xCF'
       else
         printf '  Box \xDA\xC4\xC2\xBF \xB3 \xC9\xCD\xBB \xBA \xC3\xC5\xB4 \xCC\xCE\xB9 '
         printf '\xC7\xD7\xB6 \xC6\xD8\xB5 \xD1\xCF'
       fi ;;
    7) printf '  Form\x1Dfeed' ;;
    8) printf '  Some %sunderlined%s and %sitalic%s words.' "$uon" "$uoff" "$ion" "$ioff" ;;
    *) printf '  Line %02d of the output book.' "$1" ;;
  esac
}

# page_header N: the page number right-aligned in 73 columns, a full stop,
# a line end and five empty lines.
page_header() { printf '%73s.\r\n\r\n\r\n\r\n\r\n\r\n' "$1"; }

# length_command LASER LENGTH
length_command() {
  if (($1)); then printf '\x1B&l%dP' "$2"; else printf '\x1BC'; printf "\\x$(printf %02x "$2")"; fi
}

# printed LASER LENGTH ALT FIRST LAST: the whole print of the range: the
# command, pages of LENGTH - 12 text lines with a page end (six line ends,
# or a form feed) before the next line, page breaks inside lines, and the
# last page filled to LENGTH - 6 lines.
printed() {
  local LC_ALL=C laser=$1 len=$2 alt=$3 page=1 on=0 n item rest mark
  {
    length_command "$laser" "$len"
    page_header 1
    for ((n = $4; n <= $5; n++)); do
      if ((on == len - 12)); then
        if ((laser)); then printf '\r\n\r\n\r\n\r\n\r\n\r\n'; else printf '\f'; fi
        page_header $((++page))
        on=0
      fi
      item=$(print_item "$n" "$laser" "$alt") || continue
      while [[ "$item" == *[$'\x1C\x1D']* ]]; do
        rest=${item%%[$'\x1C\x1D']*}
        mark=${item:${#rest}:1}
        item=${item:${#rest}+1}
        printf '%s' "$rest"
        # A form feed always breaks; a page mark only once a line is on the page.
        if [[ $mark == $'\x1D' ]] || ((on > 0)); then
          printf '\f'
          page_header $((++page))
          on=0
        fi
      done
      printf '%s\r\n' "$item"
      ((on++))
    done
    for ((n = on + 1; n <= len - 6; n++)); do printf '\r\n'; done
  } | tr '\036' '\000'
}

# print_book TYPE_KEY LENGTH ALT_KEY: P, the printer type, W, the length,
# no pause and the line-drawing answer.
print_book() {
  e2e_keys p
  answer "<E>pson dot matrix compatible ? E" "$1"
  answer "s<C>reen only ? (or Esc) S" w
  e2e_wait_for "Printing page length: 66 "
  e2e_type "$2"
  e2e_keys Enter
  answer "Pause after each page ? (Y/N) N" n
  answer "Use alternative line drawing characters ? (Y/N)" "$3"
}

# ======== Send to file.
start_viewer

# Each range: W the whole book; C the screen; S the section of the top
# line (lines before the first section start count as its section, which
# starts at its first line).
send w whole.txt
sent_file 1 60 >"$work/expected"
wait_size whole.txt "$(stat -c %s "$work/expected")"
expect_bytes "T with W" "$work/expected" whole.txt
wait_bar
send c screen.txt
sent_file 1 23 >"$work/expected"
wait_size screen.txt "$(stat -c %s "$work/expected")"
expect_bytes "T with C at the first page" "$work/expected" screen.txt
send s section.txt
sent_file 3 29 >"$work/expected"
wait_size section.txt "$(stat -c %s "$work/expected")"
expect_bytes "T with S in the first section" "$work/expected" section.txt
# Into the second section: PgDn, then down to line 30 on top.
e2e_keys NPage Down Down Down Down Down Down Down
e2e_wait_for "L:   52  87%"
send Enter part2.txt
sent_file 30 60 >"$work/expected"
wait_size part2.txt "$(stat -c %s "$work/expected")"
expect_bytes "T with Enter in the second section" "$work/expected" part2.txt
# C on the last page stops at the book's last line.
e2e_keys End
e2e_wait_for "L:   60 100%"
send c last.txt
sent_file 38 60 >"$work/expected"
wait_size last.txt "$(stat -c %s "$work/expected")"
expect_bytes "T with C on the last page" "$work/expected" last.txt
wait_bar

# The overwrite question: N leaves the old file untouched, Y replaces it.
printf 'old content\r\n' >"$work/old"
cp "$work/old" old.txt
send w old.txt
answer "File already exists, Overwrite? (Y/N) Y" n
wait_bar
expect_bytes "old.txt after N" "$work/old" old.txt
send w old.txt
answer "File already exists, Overwrite? (Y/N) Y" y
sent_file 1 60 >"$work/expected"
wait_size old.txt "$(stat -c %s "$work/expected")"
expect_bytes "old.txt after Y" "$work/expected" old.txt
wait_bar

# A directory exists: the question, then it cannot be created.
mkdir adir
send w adir
answer "File already exists, Overwrite? (Y/N) Y" y
e2e_wait_for "  Cannot create adir.  Press Esc.  "
e2e_keys Enter a
e2e_quiet
e2e_expect_contains "the message waits for Esc" "  Cannot create adir.  Press Esc.  "
e2e_keys Escape
wait_bar
[ -z "$(ls -A adir)" ] || e2e_fail "something was written into the directory"

# An empty name cannot be created, and nothing goes anywhere.
before=$(ls -A | sort)
e2e_keys t
answer "s<C>reen only ? (or Esc) S" w
answer "Filename to send to: adir " BSpace BSpace BSpace BSpace BSpace Enter
e2e_wait_for "  Cannot create .  Press Esc.  "
e2e_keys Escape
wait_bar
e2e_expect_eq "no file made for an empty name" "$before" "$(ls -A | sort)"

# A full disk (a private node of the full device): the node exists, so the
# question first; then "File write error" with the banner's end, the name
# in upper case, behind the message. The name is offered again as typed.
mknod full-disk-node c 1 7 || e2e_fail "cannot make a device node"
send w full-disk-node
answer "File already exists, Overwrite? (Y/N) Y" Enter
e2e_wait_for "  File write error.  Press Esc.  NODE "
e2e_keys Escape
wait_bar
e2e_keys t
answer "s<C>reen only ? (or Esc) S" w
e2e_wait_for "Filename to send to: full-disk-node "
e2e_keys Escape
wait_bar

e2e_keys q
ends_with 0 "the sends"

# Esc during a long send: the partial file is deleted, no file is left.
# The Esc is typed with the Enter that ends the name, so it waits for the
# first line written.
e2e_start tmux-256color 25 "$work/long"
e2e_wait_for "Long book"
e2e_keys t
answer "s<C>reen only ? (or Esc) S" w
e2e_wait_for "Filename to send to:"
e2e_type long.txt
e2e_keys Enter Escape
e2e_wait_for "L:   23   0%"
e2e_quiet
[ -e long.txt ] && e2e_fail "Esc left the partial file ($(stat -c %s long.txt) bytes)"
# Every text row: the margin's blanks, and the mark of a line that goes on.
e2e_expect_contains "the page is drawn again" "$(printf '%79s' '')»"
e2e_keys q
ends_with 0 "Esc during a long send"

# ======== Print.
paper="$work/paper"
E2E_ENV="BOOKVIEW_PRINTER=$paper"
start_viewer
[ -e "$paper" ] && e2e_fail "the printer target exists before anything was printed"

# Both printers at 13, 66 and 199, with and without plain line drawing.
for job in "h 13 n" "h 66 y" "h 199 n" "e 13 y" "e 66 n" "e 199 y"; do
  read -r type len alt <<<"$job"
  : >"$paper"
  print_book "$type" "$len" "$alt"
  printed "$([ "$type" = h ] && echo 1 || echo 0)" "$len" "$([ "$alt" = y ] && echo 1 || echo 0)" 1 60 >"$work/expected"
  wait_size "$paper" "$(stat -c %s "$work/expected")"
  expect_bytes "print $job" "$work/expected" "$paper"
  wait_bar
done

# The pause: No at a page end (13 lines a page: after line 1) stops at once.
: >"$paper"
e2e_keys p
answer "<E>pson dot matrix compatible ? E" h
answer "s<C>reen only ? (or Esc) S" w
answer "Printing page length: 66" 1 3 Enter
answer "Pause after each page ? (Y/N) N" y
answer "Use alternative line drawing characters ? (Y/N)" n
answer "Continue with next page ? (Y/N) Y" n
wait_bar
{ length_command 1 13; page_header 1
  printf '  Before the first section.\r\n\r\n\r\n\r\n\r\n\r\n\r\n'; } >"$work/expected"
expect_bytes "No at a page end" "$work/expected" "$paper"
# No at a page break inside a line (line 3's page mark), offered as N now.
: >"$paper"
e2e_keys p
answer "<E>pson dot matrix compatible ? E" Enter
answer "s<C>reen only ? (or Esc) S" w
answer "Printing page length: 66" Enter
answer "Pause after each page ? (Y/N) N" y
answer "Use alternative line drawing characters ? (Y/N)" Enter
answer "Continue with next page ? (Y/N) N" Enter
wait_bar
{ length_command 0 66; page_header 1
  printf '  Before the first section.\r\n  Its last line\r\n  A\x1BEb\x1BFc\f'; } >"$work/expected"
expect_bytes "No at a page break inside a line" "$work/expected" "$paper"
e2e_keys q
ends_with 0 "the prints"

# The page-length dialogue: what is not a number or lies outside 13..199
# brings the range question back, then the length prompt with 66 for
# what was no number, else the number as it was typed.
: >"$paper"
start_viewer
e2e_keys p
answer "<E>pson dot matrix compatible ? E" e
answer "s<C>reen only ? (or Esc) S" w
previous=66
for typed in abc 12 200 -5 65549 -65470; do
  e2e_wait_for "Printing page length: $previous "
  # A leading minus is text, not an option of send-keys.
  e2e_tmux send-keys -t e2e -l -- "$typed"
  e2e_keys Enter
  answer "s<C>reen only ? (or Esc) S" w
  previous=$typed
  [ "$typed" = abc ] && previous=66
done
e2e_wait_for "Printing page length: -65470 "
e2e_type 199
e2e_keys Enter
answer "Pause after each page ? (Y/N) N" n
answer "Use alternative line drawing characters ? (Y/N)" n
printed 0 199 0 1 60 >"$work/expected"
wait_size "$paper" "$(stat -c %s "$work/expected")"
expect_bytes "the print after the dialogue, at 199" "$work/expected" "$paper"
wait_bar
# 13 is taken too; the next print offers 66 again.
: >"$paper"
print_book e 13 n
printed 0 13 0 1 60 >"$work/expected"
wait_size "$paper" "$(stat -c %s "$work/expected")"
expect_bytes "the print at 13" "$work/expected" "$paper"
wait_bar
e2e_keys p
answer "<E>pson dot matrix compatible ? E" e
answer "s<C>reen only ? (or Esc) S" w
answer "Printing page length: 66 " Escape
wait_bar
e2e_keys q
ends_with 0 "the page-length dialogue"

# Esc during a long print: taken between lines, so the print ends with a
# whole text line and neither a page end nor the fill follows.
: >"$paper"
e2e_start tmux-256color 25 "$work/long"
e2e_wait_for "Long book"
e2e_keys p
answer "<E>pson dot matrix compatible ? E" e
answer "s<C>reen only ? (or Esc) S" w
answer "Printing page length: 66" Enter
answer "Pause after each page ? (Y/N) N" n
answer "Use alternative line drawing characters ? (Y/N)" n
for i in $(seq 1 250); do
  [ "$(stat -c %s "$paper" 2>/dev/null || echo 0)" -gt 20000 ] && break
  sleep 0.02
done
e2e_keys Escape
e2e_wait_for "L:   23   0%"
e2e_quiet
size=$(stat -c %s "$paper")
((size < 3000000)) || e2e_fail "Esc did not stop the print ($size bytes)"
lines=$(grep -c abcdef "$paper")
long_line="$(printf '%80s' '')$(printf 'abcdef%.0s' $(seq 1 25))"
{
  length_command 0 66
  page=1
  page_header 1
  for ((n = 1; n <= lines; n++)); do
    if ((n > 1 && (n - 1) % 54 == 0)); then printf '\f'; page_header $((++page)); fi
    printf '%s\r\n' "$long_line"
  done
} >"$work/expected"
expect_bytes "the print stopped by Esc" "$work/expected" "$paper"
e2e_keys q
ends_with 0 "Esc during a long print"

# No printer: the bell, "Printer not ready" until Esc, nothing asked and
# nothing printed.
E2E_ENV=""
before=$(ls -A | sort)
e2e_start_logged tmux-256color 25 "$work/terminal.log" "$work/output"
e2e_wait_for "Output book"
bells=$(tr -cd '\a' <"$work/terminal.log" | wc -c)
e2e_keys p
e2e_wait_for "  Printer not ready.  Press Esc.  "
sleep 0.2
after=$(tr -cd '\a' <"$work/terminal.log" | wc -c)
((after == bells + 1)) || e2e_fail "the bell rang $((after - bells)) times"
e2e_keys e Enter
e2e_quiet
e2e_expect_contains "the message waits for Esc" "  Printer not ready.  Press Esc.  "
e2e_keys Escape
wait_bar
e2e_expect_eq "nothing printed without a printer" "$before" "$(ls -A | sort)"
e2e_keys q
ends_with 0 "no printer"

e2e_finish
