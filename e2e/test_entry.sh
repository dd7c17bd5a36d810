#!/usr/bin/env bash
# Type two addresses into a new address file in a real terminal and compare the file with the
# 590 bytes the record layout gives for them, byte for byte.
source "$(dirname "$0")/lib.sh"

file_size() { stat -c %s "$1" 2>/dev/null || echo missing; }

# What is typed (UTF-8) and what the file must hold (code page 437).
first=(Jürgen Weiß 'Hauptstraße 12' 5000 Köln '0221 123456' 8881234 '0221 123457'
    'Kunde seit 1990' '' "$(printf 'r%.0s' {1..50})")
first_cp=('J\x81rgen' 'Wei\xe1' 'Hauptstra\xe1e 12' 5000 'K\x94ln' '0221 123456' 8881234
    '0221 123457' 'Kunde seit 1990' '' "$(printf 'r%.0s' {1..50})")
second=(Anna Schmidt '' 123 Bonn '' '' '' '' 'Zweite Adresse' '')
{ address_record "${first_cp[@]}"; address_record "${second[@]}"; } >"$E2E_DIR/expected.ETT"
[ "$(file_size "$E2E_DIR/expected.ETT")" = 590 ] || e2e_fail "the expected bytes are not 590"

# type_address VALUE...: each value followed by Enter, an empty one as Enter alone.
type_address() {
    local value
    for value in "$@"; do
        [ -n "$value" ] && type_text "$value"
        send_keys Enter
    done
}

start_at_file_menu "$1"
send_keys e
wait_for_text "Eingabe der Personen - Daten"
wait_for_text "Dateinamen eingeben....."
type_text kunden
send_keys Enter
wait_for_text "Datei wird eröffnet...KUNDEN.ETT"
wait_for_text "Adress - Nr.:   1"
wait_for_text "Eingabe beenden mit  < CR >"
[ "$(file_size "$E2E_WORKDIR/KUNDEN.ETT")" = 0 ] || e2e_fail "the new file is not empty"

type_address "${first[@]}"
wait_for_text "Adress - Nr.:   2"
# The first address is in the file before the second can be typed.
[ "$(file_size "$E2E_WORKDIR/KUNDEN.ETT")" = 295 ] || e2e_fail "the first address is not stored"
type_address "${second[@]}"
wait_for_text "Adress - Nr.:   3"
pane_contains "Vorname    :" || e2e_fail "the form lost its captions"
pane_contains "Jürgen" && e2e_fail "the values of the first address still show"

send_keys Enter  # an empty first name ends the entry
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

expect_same_bytes "$E2E_DIR/expected.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
[ "$(cat "$E2E_WORKDIR/DAT.INX")" = "kunden  " ] || e2e_fail "DAT.INX does not hold kunden"

# The next entry offers the remembered name and finds the two records.
send_keys d
wait_for_text "Eingeben Adressen"
send_keys e
wait_for_text "Datei.........   KUNDEN.ETT"
send_keys Enter
wait_for_text "Datei bereits vorhanden...KUNDEN.ETT"
send_keys x
wait_for_text "Adress - Nr.:   3"
send_keys Enter
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
[ "$(file_size "$E2E_WORKDIR/KUNDEN.ETT")" = 590 ] || e2e_fail "KUNDEN.ETT changed"
