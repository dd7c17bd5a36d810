#!/usr/bin/env bash
# Page through 46 stored addresses in the list of a real terminal, print the list on
# continuous paper and then on single sheets into the spool file, and compare LPT1.PRN with the
# bytes the list layout and the printer's rules give, byte for byte.
source "$(dirname "$0")/lib.sh"

count=46
for ((n = 1; n <= count; n++)); do
    address_record "Person$n" 'M\x81ller' "Stra\\xe1e $n" 5000 'K\x94ln'
done >"$E2E_WORKDIR/KUNDEN.ETT"
[ "$(stat -c %s "$E2E_WORKDIR/KUNDEN.ETT")" = $((count * 295)) ] || e2e_fail "the test file is not $((count * 295)) bytes"

# The expected bytes, in code page 437: blanks N, a field padded to its width, line ends.
blanks() { printf '%*s' "$1" ''; }
padded() {
    local LC_ALL=C text
    text=$(printf '%b' "$1")
    printf '%s%*s' "$text" $(($2 - ${#text})) ''
}
crlf() { local i; for ((i = 0; i < $1; i++)); do printf '\r\n'; done; }
# The head: bold on, blanks to column 25 (its "E" counts one), the title, bold off (its "F"
# too), blanks to column 70 (26 less the title's 6 letters), the date.
list_head() {
    crlf 3
    printf '\033E'; blanks 23; printf 'ADRESSLISTE  * KUNDEN * \033F'; blanks 20
    printf '%s' "$1"; crlf 3
}
# Column heads, the rule of 80 (it ends its line itself, then its own line end), an empty line.
page_head() {
    printf ' Vorname '; blanks 6; printf 'Nachname'; blanks 14; printf 'Stra\341e'; blanks 12
    printf 'PLZ'; blanks 5; printf 'Ort'; crlf 1
    local i; for ((i = 0; i < 80; i++)); do printf '\315'; done; crlf 3
}
# Names 15 wide, the street trimmed, blanks to column 56, post code, blanks to 64, city 15 wide.
address_line() {
    local LC_ALL=C street
    street=$(printf '%b' "Stra\\xe1e $1")
    padded "Person$1" 15; padded 'M\x81ller' 15; printf '%s' "$street"
    blanks $((25 - ${#street})); printf '5000'; blanks 4; padded 'K\x94ln' 15; crlf 1
}
# Blanks to column 37, "- ", the number with its sign place and trailing blank, " -".
footer() { crlf 4; blanks 36; printf -- '-  %d  -' "$1"; crlf 1; crlf "$2"; }
printed_list() {  # DATE LINE-ENDS-AFTER-FOOTER
    list_head "$1"
    page_head
    local n; for ((n = 1; n <= 45; n++)); do address_line $n; done
    footer 1 "$2"
    page_head
    address_line 46
}

# Q and J at the main screen; the program must end with status 0.
quit_program() {
    send_keys q
    wait_for_text "Sind Sie sicher?"
    send_keys j
    wait_for_exit
    [ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "the program ended with $E2E_EXIT_STATUS"
}

today=$(date +%d.%m.%Y)
start_at_file_menu "$1"
send_keys l
wait_for_text "Liste der Personen - Daten"
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter

wait_for_text "< Shift  D >   Drucken"
wait_for_text "Person9$(blanks 9)Müller$(blanks 10)Straße 9$(blanks 14)5000$(blanks 3)Köln"
pane_contains "Vorname$(blanks 9)Nachname$(blanks 10)Straße$(blanks 14)Plz$(blanks 4)Ort" ||
    e2e_fail "the column heads are not on the list"
pane_contains "Person10" && e2e_fail "record 10 is on the first page"
send_keys x
wait_for_text "Person18 "
pane_contains "Person9 " && e2e_fail "record 9 is still on the second page"
send_keys d  # the small d pages on like any key
wait_for_text "Person27 "
for page in 36 45; do
    send_keys PageDown
    wait_for_text "Person$page "
done
send_keys Enter
wait_for_text " Letzte Adresse "
pane_contains "Person46 " || e2e_fail "record 46 is not on the last page"
wait_for_gone " Letzte Adresse "

# Shift-D prints: continuous paper.
type_text D
wait_for_text "L I S T E   D R U C K E N"
wait_for_text "<  E  >  Endlos - Blatt"
type_text e
wait_for_gone "L I S T E   D R U C K E N"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# Again with the remembered name, on single sheets: the request for the next sheet comes after
# page 1.
send_keys d
wait_for_text "Eingeben Adressen"
send_keys l
wait_for_text "KUNDEN.ETT"
send_keys Enter
wait_for_text "Person1 "
type_text D
wait_for_text "<  B  >  Einzelblatt"
type_text b
wait_for_text "Neues Blatt einlegen"
wait_for_text "Taste drücken"
pane_contains "L I S T E   D R U C K E N" || e2e_fail "the dialog went before the sheet change"
send_keys x
wait_for_gone "Neues Blatt einlegen"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
quit_program

# A test that ran over midnight printed the later date.
date_now=$(date +%d.%m.%Y)
{ printed_list "$today" 18; printed_list "$today" 9; } >"$E2E_DIR/expected.PRN"
if ! cmp -s "$E2E_DIR/expected.PRN" "$E2E_WORKDIR/LPT1.PRN" && [ "$date_now" != "$today" ]; then
    { printed_list "$date_now" 18; printed_list "$date_now" 9; } >"$E2E_DIR/expected.PRN"
fi
expect_same_bytes "$E2E_DIR/expected.PRN" "$E2E_WORKDIR/LPT1.PRN"
cp "$E2E_WORKDIR/KUNDEN.ETT" "$E2E_DIR/KUNDEN.ETT"

# Printer failures abandon the printing and go to the error trap; the program goes on and the
# address file stays as it was. The program runs again with another printer.
print_with_printer() {  # SETTING
    restart_program "$1"
    send_keys d
    wait_for_text "Eingeben Adressen"
    send_keys l
    wait_for_text "Dateinamen eingeben"
    type_text kunden
    send_keys Enter
    wait_for_text "Person1 "
    type_text D
    wait_for_text "<  E  >  Endlos - Blatt"
    type_text e
}
# Out of paper (a full device): no window; the trap waits for a key, which brings the title
# screen (a finished printing would have gone back to the main screen, where x does nothing).
print_with_printer /dev/full
send_keys x
wait_for_text "Weiter mit einer Taste"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
quit_program

# A print command that fails when its input ends: a device error, shown in the error window.
print_with_printer '|cat >/dev/null; exit 3'
wait_for_text "Fehler"
wait_for_text "Bitte Taste drücken."
send_keys x
wait_for_gone "Bitte Taste drücken."
quit_program

expect_same_bytes "$E2E_DIR/KUNDEN.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
expect_same_bytes "$E2E_DIR/expected.PRN" "$E2E_WORKDIR/LPT1.PRN"
echo "PASS"
