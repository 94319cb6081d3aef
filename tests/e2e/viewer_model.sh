# What the viewer's end-to-end scripts share: the test books packed into
# copies of the viewer, the check of a way out, and the viewer's screens
# worked out from a book source (the title bar, the key-help bar, the text
# rows at any top line and sideways shift, the Quit prompt over the
# key-help bar) and their colours. A script sources it with the paths of the
# two programs, bookpack and bookview, and gets the tmux harness with it.
# The model reads the source the way a reader sees it: marks and the line prefixes hidden, a tab as eight blanks. It knows
# nothing of word codes, so shifted rows are right only for books packed
# with "@packing off".

BOOKPACK=$1
BOOKVIEW=$2
source "$(dirname "${BASH_SOURCE[0]}")/tmux_harness.sh"

BOOK_TITLE=""
BOOK_MARGIN=0
BOOK_OUTPUT="print file"
BOOK_LINES=("")
SECTION_TITLES=("")
SECTION_STARTS=("")
MODEL_ROWS=25

RIGHT_MARK="»"
LEFT_MARK="«"
BLANKS80=$(printf '%80s' "")

# model_load SOURCE: reads a book source into the model.
model_load() {
  local line name text
  BOOK_TITLE="" BOOK_MARGIN=0 BOOK_OUTPUT="print file"
  BOOK_LINES=("") SECTION_TITLES=("") SECTION_STARTS=("")
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ "$line" == @* ]]; then
      name=${line%% *}
      text=""
      [[ "$line" == *" "* ]] && text=${line#* }
      case $name in
        @title) BOOK_TITLE=$text ;;
        @margin) BOOK_MARGIN=$text ;;
        @output) BOOK_OUTPUT=$text ;;
        @section)
          if [ -n "$text" ]; then
            SECTION_TITLES+=("$text")
            SECTION_STARTS+=("${#BOOK_LINES[@]}")
          fi ;;
      esac
      continue
    fi
    BOOK_LINES+=("$(model_shown_text "$line")")
  done <"$1"
  model_pad_titles
}

# The menu gives every section title the width of the longest.
model_pad_titles() {
  local i width=0 t
  for ((i = 1; i < ${#SECTION_TITLES[@]}; i++)); do
    t=${SECTION_TITLES[i]}
    ((${#t} > width)) && width=${#t}
  done
  for ((i = 1; i < ${#SECTION_TITLES[@]}; i++)); do
    SECTION_TITLES[i]=$(printf '%-*s' "$width" "${SECTION_TITLES[i]}")
  done
}

# model_shown_text LINE: what the screen shows of a source line.
model_shown_text() {
  local s=$1
  if [[ "$s" == "-C-"* ]]; then
    s=${s#-C-}
  elif [[ "$s" == "[X:"* ]]; then
    s=${s#*]}
  fi
  s=${s//<b>/} s=${s//<\/b>/} s=${s//<u>/} s=${s//<\/u>/}
  s=${s//<i>/} s=${s//<\/i>/}
  s=${s//$'\t'/        }
  printf '%s' "$s"
}

model_line_count() { echo $((${#BOOK_LINES[@]} - 1)); }
model_text_rows() { echo $((MODEL_ROWS - 2)); }

# overlay TEXT COLUMN PIECE: TEXT with PIECE written from COLUMN (1-based).
overlay() {
  local text=$1 column=$2 piece=$3
  printf '%s' "${text:0:column-1}$piece${text:column-1+${#piece}}"
}

# pad80 TEXT: TEXT cut or padded with blanks to 80 columns.
pad80() { local t="$1$BLANKS80"; printf '%s' "${t:0:80}"; }

# model_row LINE SHIFT: the text row that shows book line LINE.
model_row() {
  local n=$1 shift=$2 count row virtual
  count=$(model_line_count)
  if ((n > count)); then printf '%s' "$BLANKS80"; return; fi
  virtual="$(printf '%*s' "$BOOK_MARGIN" "")${BOOK_LINES[n]}"
  if ((shift == 0)); then
    row=$(pad80 "$virtual")
  else
    # Column 1 holds the left mark; column x shows virtual column x + shift.
    row="$LEFT_MARK$(pad80 "${virtual:shift+1}")"
    row=${row:0:80}
  fi
  if ((${#virtual} >= shift + 82)); then row="${row:0:79}$RIGHT_MARK"; fi
  printf '%s' "$row"
}

# model_section TOP: the number of the section that holds the top line.
model_section() {
  local top=$1 n=$((${#SECTION_TITLES[@]} - 1)) i
  for ((i = 1; i < n; i++)); do
    if ((SECTION_STARTS[i + 1] > top)); then echo "$i"; return; fi
  done
  echo "$n"
}

# model_title_bar TOP: row 1 with the section of the top line.
model_title_bar() {
  local top=$1 n=$((${#SECTION_TITLES[@]} - 1)) bar field column
  if ((n > 0)); then
    bar="$(printf '%-64s' "$BOOK_TITLE") <I>nfo, <M>enu "
    field="§-${SECTION_TITLES[$(model_section "$top")]}"
    column=23
    ((${#field} < 42)) && column=$((23 + (42 - ${#field}) / 2))
    bar=$(overlay "$bar" "$column" "$field")
  else
    bar="$(printf '%-64s' "$BOOK_TITLE")         <I>nfo "
  fi
  printf '%s' "$bar"
}

# model_key_bar TOP: the last row with the last line shown and its share.
model_key_bar() {
  local top=$1 count last pct output
  count=$(model_line_count)
  last=$((top + MODEL_ROWS - 3))
  ((last > count)) && last=$count
  # Halves round up.
  pct=$(((last * 200 + count) / (2 * count)))
  case $BOOK_OUTPUT in
    print) output="<P>rint, " ;;
    file) output="<T>o file," ;;
    "print file") output="<P>rint, <T>o file," ;;
    *) output="" ;;
  esac
  # The position fields come over columns 4 .. 13.
  overlay " L: $(printf '%10s' "")↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, $(printf '%-19s' "$output") <Q>uit " \
    4 "$(printf '%5d%4d%%' "$last" "$pct")"
}

# model_page TOP [SHIFT]: the whole viewer screen.
model_page() {
  local top=$1 shift=${2:-0} i
  model_title_bar "$top"
  for ((i = 0; i < MODEL_ROWS - 2; i++)); do
    printf '\n%s' "$(model_row $((top + i)) "$shift")"
  done
  printf '\n%s' "$(model_key_bar "$top")"
}

# model_quit_prompt TOP [SHIFT]: the page with the Quit prompt on its last row.
model_quit_prompt() {
  local page
  page=$(model_page "$@")
  printf '%s\n%s' "${page%$'\n'*}" "$(overlay "${page##*$'\n'}" 1 "  Quit? (Y/N) Y  ")"
}

# colour_map: an SGR capture on stdin as one letter a cell, a line a row:
# '.' grey on black (the book text), 'B' black on grey (the bars), '*'
# black on cyan (a search hit), 'Y' yellow on black (a failure message),
# 'P' white on blue (a prompt), '?' anything else. A capture carries the
# colours from one row to the next and leaves out what was erased at a
# row's end: those cells take the colours in force there. A blank that was
# erased rather than written has the terminal's own foreground, which a
# blank does not show: its background alone names its class.
colour_map() {
  local fg=39 bg=49 class="?" erased="?" line map i c params code n
  local -a codes
  while IFS= read -r line || [ -n "$line" ]; do
    map="" i=0 n=${#line}
    while ((i < n)); do
      c=${line:i:1}
      if [ "$c" = $'\e' ]; then
        params=${line:i+2}
        params=${params%%m*}
        i=$((i + 3 + ${#params}))
        IFS=';' read -ra codes <<<"${params:-0}"
        for code in "${codes[@]}"; do
          case $code in
            0) fg=39 bg=49 ;;
            3[0-9] | 9[0-7]) fg=$code ;;
            4[0-9] | 10[0-7]) bg=$code ;;
          esac
        done
        case $fg/$bg in
          37/40) class="." ;;
          30/47) class="B" ;;
          30/46) class="*" ;;
          93/40) class="Y" ;;
          97/44) class="P" ;;
          *) class="?" ;;
        esac
        case $fg/$bg in
          39/40) erased="." ;;
          39/47) erased="B" ;;
          39/46) erased="*" ;;
          39/44) erased="P" ;;
          *) erased="?" ;;
        esac
        continue
      fi
      if [ "$c" = " " ] && [ "$fg" = 39 ]; then map+=$erased; else map+=$class; fi
      i=$((i + 1))
    done
    [ "$fg" = 39 ] && class=$erased
    while ((${#map} < 80)); do map+=$class; done
    printf '%s\n' "$map"
  done
}

screen_colours() { e2e_screen_sgr | colour_map; }

# repeat_char CHAR COUNT
repeat_char() { local s; printf -v s '%*s' "$2" ""; printf '%s' "${s// /$1}"; }

# page_colours HIT_ROW "FIRST LAST" [MESSAGE]: the colours of a page: the
# bars, the book text, the mark on HIT_ROW over the columns given, and in
# place of the key-help bar a failure MESSAGE when one is given.
page_colours() {
  local hit_row=$1 columns=$2 message=${3:-} row first last text column
  for ((row = 1; row <= MODEL_ROWS; row++)); do
    if ((row == 1)); then
      repeat_char B 80
    elif ((row == MODEL_ROWS)); then
      if [ -n "$message" ]; then
        column=$(((80 - ${#message}) / 2))
        text="$(repeat_char . "$column")$(repeat_char Y ${#message})"
        printf '%s' "$text$(repeat_char . $((80 - ${#text})))"
      else
        repeat_char B 80
      fi
    else
      text=$(repeat_char . 80)
      if ((row == hit_row)) && [ -n "$columns" ]; then
        read -r first last <<<"$columns"
        text="${text:0:first-1}$(repeat_char '*' $((last - first + 1)))${text:last}"
      fi
      printf '%s' "$text"
    fi
    printf '\n'
  done
}

# expect_colours_within WHAT EXPECTED: the screen's colours become EXPECTED.
expect_colours_within() {
  local i
  for i in $(seq 1 100); do
    [ "$(screen_colours)" = "$2" ] && return 0
    sleep 0.02
  done
  e2e_expect_eq "$1: colours" "$2" "$(screen_colours)"
}

E2E_BOOKS=$(dirname "${BASH_SOURCE[0]}")/books
E2E_GOLDEN=$(dirname "${BASH_SOURCE[0]}")/golden
work=""

# pack_book SOURCE PROGRAM: packs SOURCE into PROGRAM, a copy of the viewer.
pack_book() {
  if ! "$BOOKPACK" "$1" --into "$BOOKVIEW" -o "$2" >/dev/null; then
    e2e_fail "bookpack refused $1"
    return 1
  fi
}

# viewer_setup: a work directory, removed at the end, holding the test
# books packed into copies of the viewer: $work/nav and $work/small.
viewer_setup() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/bookview-books.XXXXXX")
  trap 'e2e_stop; rm -rf "$work"' EXIT
  pack_book "$E2E_BOOKS/nav.book" "$work/nav" || e2e_finish
  pack_book "$E2E_BOOKS/small.book" "$work/small" || e2e_finish
}

# ends_with CODE WHAT: the program has ended with CODE and put the tty back.
ends_with() {
  e2e_expect_eq "exit code after $2" "$1" "$(e2e_wait_exit)"
  e2e_tty_restored
  e2e_stop
}
