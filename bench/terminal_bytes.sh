#!/usr/bin/env bash
# Counts the bytes bookview writes to its terminal: at start, per Down and
# per PgDn (100 keys each, every key typed after the screen has settled),
# on two books made of the system's licence texts: T1, 8,000 lines cut at
# 78 columns, and T2, 16,800 lines cut at 24. The pager less, where it is
# installed, reads the same lines beside it, plain and with its position
# prompt (-M); the ratios follow. A move by one line should cost about the
# new line, the changed digits of the position and the terminal's own
# scroll. Then the processor time bookview uses over 10 seconds of waiting
# for a key (clock ticks; none is the aim), and the time from the last key
# of a Find for a word the 16,800-line book lacks to the failure message.
# Usage: bash bench/terminal_bytes.sh BOOKVIEW BOOKPACK [ROWS]
set -eu
bookview=$1
bookpack=$2
rows=${3:-25}
here=$(cd "$(dirname "$0")" && pwd)
licences=/usr/share/common-licenses
texts=(GPL-3 LGPL-3 Apache-2.0 GPL-2 LGPL-2.1 MPL-2.0 GFDL-1.3)
terminal=(env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8)

work=$(mktemp -d "${TMPDIR:-/tmp}/bookview-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The driver is built next to the viewer; without it, build one here.
driver=$(dirname "$bookview")/pty_driver
if [ ! -x "$driver" ]; then
  driver=$work/pty_driver
  c++ -std=c++20 -O2 -o "$driver" "$here/pty_driver.cc" -lutil
fi

# COUNT lines of the licence texts, each cut at WIDTH columns, the texts
# coming round again as often as it takes.
text_lines() {
  local count=$1 width=$2
  while :; do
    for name in "${texts[@]}"; do cut -c1-"$width" "$licences/$name" || exit 0; done
  done | head -n "$count"
}

# A book of the lines in FILE: one section a licence's worth of lines (so
# that it opens on its menu), every line quoted for the book source:
# backslashes, "<" and a leading "@" escaped, form feeds written \f, any
# tilde (the page mark) made a dash.
make_book() {
  local title=$1 file=$2
  echo "@title $title"
  awk -v names="${texts[*]}" 'BEGIN { n = split(names, name, " ") }
    NR % 1000 == 1 { s = int(NR / 1000) + 1; if (s <= n) print "@section " name[s]; else print "@section" }
    { print }' < <(sed -e 's/\\/\\\\/g' -e 's/</\\</g' -e 's/^@/\\@/' -e 's/\x0c/\\f/g' -e 's/~/-/g' "$file")
}

# One reader's session: the bytes at start, 100 Down, 100 PgDn.
# Arguments: the key that leaves the first screen ("-" for none), the keys
# for a line and a page down, then the command line.
measure() {
  local leave=$1 line=$2 page=$3
  shift 3
  {
    echo "start Start"
    [ "$leave" = - ] || echo "send $leave"
    echo "measure Down 100 $line"
    echo "measure PgDn 100 $page"
    echo "send q"
    echo "expect-exit"
  } | "${terminal[@]}" LESSHISTFILE=- LESS= "$driver" --rows "$rows" -- "$@"
}

# The figure of one label in a session's results.
figure() { awk -v label="$1" '$1 == label { print $NF }' <<<"$2"; }

declare -A start down page
run() {
  local name=$1
  shift
  local results
  results=$(measure "$@")
  grep -q '^exit 0$' <<<"$results" || echo "warning: $name did not end cleanly: $(grep '^exit' <<<"$results")" >&2
  start[$name]=$(figure Start "$results")
  down[$name]=$(figure Down "$results")
  page[$name]=$(figure PgDn "$results")
}

have_less=
command -v less >/dev/null && have_less=1
for t in T1 T2; do
  if [ $t = T1 ]; then text_lines 8000 78 >"$work/$t.txt"; else text_lines 16800 24 >"$work/$t.txt"; fi
  make_book "Licence texts $t" "$work/$t.txt" >"$work/$t.book"
  "$bookpack" "$work/$t.book" --into "$bookview" -o "$work/$t" >/dev/null
  # Esc leaves the menu for line 1.
  run "bookview $t" '\e' '\e[B' '\e[6~' "$work/$t"
  # less takes the arrows only in the keypad mode it may not set: j and
  # f move it a line and a page.
  if [ -n "$have_less" ]; then
    run "less $t" - j f less "$work/$t.txt"
    run "less -M $t" - j f less -M "$work/$t.txt"
  fi
done

# Bytes per key, with two decimals.
per_key() { awk -v bytes="$1" 'BEGIN { printf "%.1f", bytes / 100 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

echo "terminal: xterm-256color, 80 x $rows, UTF-8"
printf '%-14s %10s %12s %12s\n' "" "at start" "per Down" "per PgDn"
names=("bookview T1" "bookview T2")
[ -n "$have_less" ] && names+=("less T1" "less T2" "less -M T1" "less -M T2")
for name in "${names[@]}"; do
  printf '%-14s %10d %12s %12s\n' "$name" "${start[$name]}" "$(per_key "${down[$name]}")" "$(per_key "${page[$name]}")"
done
if [ -n "$have_less" ]; then
  for t in T1 T2; do
    printf 'bookview / less on %s: Down %s, PgDn %s; bookview / less -M: Down %s, PgDn %s\n' "$t" \
      "$(ratio "${down[bookview $t]}" "${down[less $t]}")" "$(ratio "${page[bookview $t]}" "${page[less $t]}")" \
      "$(ratio "${down[bookview $t]}" "${down[less -M $t]}")" "$(ratio "${page[bookview $t]}" "${page[less -M $t]}")"
  done
else
  echo "less is not installed: no comparison"
fi

# Waiting for a key: the processor time of 10 seconds at the page of T1.
idle=$(printf '%s\n' settle 'send \e' 'idle Idle 10' 'send q' expect-exit |
  "${terminal[@]}" "$driver" --rows "$rows" -- "$work/T1")
echo "processor time over 10 s waiting for a key: $(figure Idle "$idle") clock ticks"

# F, the word, Enter, then G: the whole of T2 (cut to 24 columns, it fits
# the text blocks whether packed or not) is scanned in vain.
find_results=$(
  "${terminal[@]}" "$driver" --rows "$rows" -- "$work/T2" <<'SCRIPT'
settle
send \e
send f
send zqxjv\r
time Find g unsuccessful
settle
send q
expect-exit
SCRIPT
)
echo "Find in 16,800 lines, last key to the failure message: $(figure Find "$find_results") ms"
echo "viewer $(grep '^exit ' <<<"$find_results" || echo "exit none")"
