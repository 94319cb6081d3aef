#!/usr/bin/env bash
# The toolkit on a real terminal: the drawn screen, every key the viewer's
# tables use decoded to its PC code under two terminal types, and the
# terminal put back after each way out (Q, Ctrl-Break, SIGTERM, SIGHUP).
# Usage: toolkit_keys.sh PATH_TO_TOOLKIT_DEMO GOLDEN_SCREEN
demo=$1
golden=$2
here=$(dirname "$0")
source "$here/tmux_harness.sh"

# tmux key name, then the expected "<extended> <code>" line.
keys=(
  Up "1 48" Down "1 50" Left "1 4B" Right "1 4D" Home "1 47" End "1 4F"
  PPage "1 49" NPage "1 51" IC "1 52" DC "1 53"
  C-Left "1 73" C-Right "1 74" C-PPage "1 84" C-NPage "1 76" BTab "1 0F"
  BSpace "0 08" Enter "0 0D" Tab "0 09" a "0 61" Z "0 5A"
)
for n in 1 2 3 4 5 6 7 8 9 10; do
  keys+=("F$n" "1 $(printf %02X $((0x3A + n)))")
  keys+=("S-F$n" "1 $(printf %02X $((0x53 + n)))")
  keys+=("C-F$n" "1 $(printf %02X $((0x5D + n)))")
  keys+=("M-F$n" "1 $(printf %02X $((0x67 + n)))")
done
alt_scans=(a 1E b 30 c 2E d 20 e 12 f 21 g 22 h 23 i 17 j 24 k 25 l 26 m 32
           n 31 o 18 p 19 q 10 r 13 s 1F t 14 u 16 v 2F w 11 x 2D y 15 z 2C)
for ((i = 0; i < ${#alt_scans[@]}; i += 2)); do
  keys+=("M-${alt_scans[i]}" "1 ${alt_scans[i + 1]}")
done
for d in 1 2 3 4 5 6 7 8 9; do keys+=("M-$d" "1 $(printf %02X $((0x77 + d)))"); done
keys+=(M-0 "1 81")

for term in tmux-256color screen; do
  log=$(mktemp)
  E2E_ENV="BOOKVIEW_KEY_LOG=$log" e2e_start "$term" 25 "$demo"
  e2e_wait_for "key: (none yet)"
  e2e_expect_screen "drawn under $term" "$(cat "$golden")"

  expected=""
  for ((i = 0; i < ${#keys[@]}; i += 2)); do
    e2e_keys "${keys[i]}"
    expected+="${keys[i + 1]}"$'\n'
    # Give every key its own read, so that no two are taken for one sequence.
    sleep 0.06
  done
  e2e_keys Escape
  sleep 0.2
  expected+="0 1B"$'\n'
  e2e_wait_for "character 1Bh"
  e2e_expect_eq "decoded keys under $term" "$expected" "$(cat "$log")"$'\n'
  e2e_keys Q
  e2e_expect_eq "exit code after Q under $term" 0 "$(e2e_wait_exit)"
  e2e_tty_restored
  e2e_stop
  rm -f "$log"
done

# Ctrl-Break and the signals end the program through its exit chain, with
# the terminal put back every time.
for way in C-c TERM HUP; do
  e2e_start tmux-256color 25 "$demo"
  e2e_wait_for "key: (none yet)"
  case $way in
    C-c) e2e_keys C-c; want=255 ;;
    TERM) e2e_signal TERM; want=143 ;;
    HUP) e2e_signal HUP; want=129 ;;
  esac
  e2e_expect_eq "exit code after $way" "$want" "$(e2e_wait_exit)"
  e2e_tty_restored
  e2e_stop
done

e2e_finish
