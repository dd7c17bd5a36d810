#!/usr/bin/env bash
# The program's spine in a real terminal: title screen, main screen, help page, the quit box
# declined and then confirmed; afterwards the terminal is back and "DAT.INX" is gone.
source "$(dirname "$0")/lib.sh"

e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
wait_for_text "A D R E S S V E R W A L T U N G"

send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
wait_for_text "< D > Datei    < H > Hilfsprogramm    < Q > QUIT    < F > Hilfe"
pane_contains "K    A    R    T    O    L    I    N    O" || e2e_fail "no program name on row 1"

# The menus open and switch: D, then H, then Escape closes.
send_keys d
wait_for_text "Eingeben Adressen"
send_keys h
wait_for_text "Verzeichnis"
wait_for_gone "Eingeben Adressen"
send_keys Escape
wait_for_gone "Verzeichnis"

send_keys f
wait_for_text "H I L F E  -  S E I T E"
send_keys z
wait_for_gone "H I L F E  -  S E I T E"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# A remembered file name must not survive the end of the program.
printf 'KUNDEN  ' >"$E2E_WORKDIR/DAT.INX"

send_keys q
wait_for_text "Sind Sie sicher?"
send_keys n
wait_for_gone "Sind Sie sicher?"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

send_keys Q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "exit status $E2E_EXIT_STATUS, expected 0"
wait_for_text 'e2e$'
[ "$(pane_state '#{alternate_on}')" = 0 ] || e2e_fail "the terminal is still on the program's screen"
cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || e2e_fail "the terminal settings were not restored"
[ ! -e "$E2E_WORKDIR/DAT.INX" ] || e2e_fail "DAT.INX still exists"
echo "PASS"
