#!/usr/bin/env bash
# The terminal side in a real terminal: a key that no key table knows still counts as a key, a
# change of colour alone reaches the terminal, keys typed while the terminal is too small are
# dropped with a beep, ESCDELAY joins an arrow key whose bytes arrive apart, and a terminal
# that cannot place the cursor or a locale that is not UTF-8 is refused with status 1.
source "$(dirname "$0")/lib.sh"

# wait_for_bell: polls until the pane has rung its bell.
wait_for_bell() {
    local tries=100
    while ((tries-- > 0)); do
        [ "$(pane_state '#{window_bell_flag}')" = 1 ] && return 0
        sleep 0.05
    done
    e2e_fail "no beep"
}

# open_entry_file_field: from the title screen to the file name of the address entry.
open_entry_file_field() {
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    send_keys d
    wait_for_text "Eingeben Adressen"
    send_keys e
    wait_for_text "Dateinamen eingeben"
}

# split_left_arrow: Left with 60 ms between the Escape and the rest of its sequence, as on a
# slow remote line (the pause is the input itself).
split_left_arrow() {
    send_keys Escape
    sleep 0.06
    type_text '[D'
}

e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
# F12 is in none of the key tables: it is a key all the same and leaves the title screen.
send_keys F12
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# Opening "Datei" highlights its title by its colour alone: bright white (SGR 97).
capture_colours | sed -n 2p | grep -qF $'\e[97mDatei' && e2e_fail "Datei is highlighted at the start"
send_keys d
wait_for_text "Eingeben Adressen"
capture_colours | sed -n 2p | grep -qF $'\e[97mDatei' || e2e_fail "the title Datei is not highlighted"

# Too small: "e" would start the address entry unseen; it is dropped with a beep instead, and
# the menu goes on when the terminal is large again ("h" switches to the other menu).
[ "$(pane_state '#{window_bell_flag}')" = 0 ] || e2e_fail "a beep before the test"
resize_pane 70 20
wait_for_text "mindestens 80 x 25"
send_keys e
wait_for_bell
resize_pane 80 25
wait_for_text "Eingeben Adressen"
send_keys h
wait_for_text "Verzeichnis"
pane_contains "Dateinamen eingeben" && e2e_fail "a key typed while too small was acted on"
send_keys C-c
wait_for_exit

# With the default Escape delay the split arrow is Esc (emptying the field) and "[D".
send_keys clear Enter
send_keys run_program Enter
open_entry_file_field
type_text abc
split_left_arrow
type_text X
wait_for_text "[DX"
send_keys C-c
wait_for_exit

# ESCDELAY=200 waits long enough: Left, then X types over the c.
send_keys clear Enter
send_keys 'ESCDELAY=200 run_program' Enter
open_entry_file_field
type_text abc
split_left_arrow
type_text X
wait_for_text "abX"
send_keys C-c
wait_for_exit

# A terminal without cursor addressing is refused before anything is drawn.
send_keys clear Enter
send_keys 'TERM=dumb run_program' Enter
wait_for_exit
[ "$E2E_EXIT_STATUS" = 1 ] || e2e_fail "exit status $E2E_EXIT_STATUS with TERM=dumb, not 1"
pane_contains 'kann den Cursor nicht setzen' || e2e_fail "no message for TERM=dumb"

# A locale in ISO-8859-1, where one is installed, is refused with the same status.
latin1=$(locale -a 2>/dev/null | grep -i -m1 '^de_DE\.iso88591$' || true)
if [ -n "$latin1" ]; then
    send_keys clear Enter
    send_keys "LC_ALL=$latin1 LANG=$latin1 run_program" Enter
    wait_for_exit
    [ "$E2E_EXIT_STATUS" = 1 ] || e2e_fail "exit status $E2E_EXIT_STATUS in $latin1, not 1"
    pane_contains 'UTF-8-Locale' || e2e_fail "no message for the locale $latin1"
else
    echo "no de_DE.ISO-8859-1 locale installed: its refusal was not tried"
fi
echo PASS
