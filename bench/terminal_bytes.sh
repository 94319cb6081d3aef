#!/usr/bin/env bash
# Counts the bytes bookview writes to its terminal for scrolling and paging:
# 100 Down keys and 100 PgDn keys, each typed after the screen has settled,
# on a book of some 2,700 lines packed from the licence texts of the
# system. A move by one line should cost about one line of output and the
# terminal's own scroll; a page down redraws the page, and its cost stands
# beside it for comparison. Then, on a book of 16,800 lines made of the
# same texts, the time from the last key of a Find for a word the book
# lacks (the answer to the global/local question) to the failure message
# on the terminal.
# Usage: bash bench/terminal_bytes.sh BOOKVIEW BOOKPACK [ROWS]
set -eu
bookview=$1
bookpack=$2
rows=${3:-25}
here=$(cd "$(dirname "$0")" && pwd)
licences=/usr/share/common-licenses
texts=(GPL-3 LGPL-3 Apache-2.0 GPL-2 LGPL-2.1 MPL-2.0 GFDL-1.3)

work=$(mktemp -d "${TMPDIR:-/tmp}/bookview-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The driver is built next to the viewer; without it, build one here.
driver=$(dirname "$bookview")/pty_driver
if [ ! -x "$driver" ]; then
  driver=$work/pty_driver
  c++ -std=c++20 -O2 -o "$driver" "$here/pty_driver.cc" -lutil
fi

# One section for each licence, so that the book opens on its menu; the
# texts come round again until every key moves (100 lines and 100 pages
# from line 1). They are quoted for the book source: backslashes, "<" and a
# leading "@" escaped, form feeds written as \f, any tilde (the page mark)
# made a dash.
needed=$((100 + 100 * (rows - 3) + rows - 2))
{
  echo "@title Licence texts"
  lines=0 round=1
  while ((lines < needed)); do
    for name in "${texts[@]}"; do
      if ((round == 1)); then echo "@section $name"; else echo "@section"; fi
      sed -e 's/\\/\\\\/g' -e 's/</\\</g' -e 's/^@/\\@/' -e 's/\x0c/\\f/g' -e 's/~/-/g' "$licences/$name"
      lines=$((lines + $(wc -l <"$licences/$name")))
    done
    round=$((round + 1))
  done
} >"$work/licences.book"
"$bookpack" "$work/licences.book" --into "$bookview" -o "$work/licences" --stats

# Esc leaves the menu for line 1; the viewer's Esc wait is 25 ms, and the
# driver waits for the screen to settle after every key.
results=$(
  TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "$driver" --rows "$rows" -- "$work/licences" <<'SCRIPT'
settle
send \e
measure Down 100 \e[B
measure PgDn 100 \e[6~
send q
expect-exit
SCRIPT
)

# The most lines a book can hold, each cut to 26 characters so that they
# fit the text blocks whether packed or not.
{
  echo "@title Licence texts, whole book"
  lines=0
  while ((lines < 16800)); do
    for name in "${texts[@]}"; do
      cut -c1-26 "$licences/$name" |
        sed -e 's/\\/\\\\/g' -e 's/</\\</g' -e 's/^@/\\@/' -e 's/\x0c/\\f/g' -e 's/~/-/g'
    done
    lines=$((lines + $(cat "${texts[@]/#/$licences/}" | wc -l)))
  done
} | head -n 16801 >"$work/whole.book"
"$bookpack" "$work/whole.book" --into "$bookview" -o "$work/whole" --stats

# F, the word, Enter, then G: the whole book is scanned in vain.
find_results=$(
  TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "$driver" --rows "$rows" -- "$work/whole" <<'SCRIPT'
settle
send f
send zqxjv\r
time Find g unsuccessful
settle
send q
expect-exit
SCRIPT
)

read -r _ down_keys down_bytes < <(grep '^Down ' <<<"$results")
read -r _ page_keys page_bytes < <(grep '^PgDn ' <<<"$results")
exit_line=$(grep '^exit ' <<<"$results" || echo "exit none")

echo "terminal: xterm-256color, 80 x $rows, UTF-8"
printf 'Down: %7d bytes for %d keys, %6d per key (one line scrolled in)\n' \
  "$down_bytes" "$down_keys" $((down_bytes / down_keys))
printf 'PgDn: %7d bytes for %d keys, %6d per key (a page redrawn)\n' \
  "$page_bytes" "$page_keys" $((page_bytes / page_keys))
printf 'a line move costs %d%% of a page redraw\n' $((100 * down_bytes / page_bytes))
echo "viewer $exit_line"
read -r _ find_ms < <(grep '^Find ' <<<"$find_results")
echo "Find in 16,800 lines, last key to the failure message: $find_ms ms"
echo "viewer $(grep '^exit ' <<<"$find_results" || echo "exit none")"
