#!/usr/bin/env bash
# Browse two stored addresses in a real terminal, change the second one in place and compare
# the address file with the bytes the change must leave, byte for byte.
source "$(dirname "$0")/lib.sh"


hans=(Hans Huber 'Ringstr. 5' 8000 M'\x81'nchen '089 12345' 5212345 '089 12346' 'Kunde seit 1988' '' 'Rabatt 3%')
grete=(Grete Gans 'Am Teich 2' 4000 'Bonn' '0228 777' '' '' 'Lieferung nur vormittags')
changed=(Margarete Gans 'Am Teich 2' '' 'K\x94ln' '0228 777' '' '' 'Lieferung nur vormittags')
{ address_record "${hans[@]}"; address_record "${grete[@]}"; } >"$E2E_WORKDIR/KUNDEN.ETT"
{ address_record "${hans[@]}"; address_record "${changed[@]}"; } >"$E2E_DIR/expected.ETT"
[ "$(stat -c %s "$E2E_WORKDIR/KUNDEN.ETT")" = 590 ] || e2e_fail "the test file is not 590 bytes"

start_at_file_menu "$1"
send_keys s
wait_for_text "Suchen & Ändern der Personen - Daten"
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter

wait_for_text "Adress - Nr.:  1"
wait_for_text "München"
wait_for_text "< PgUp  >   Zurück"
send_keys x
wait_for_text "Adress - Nr.:  2"
wait_for_text "Lieferung nur vormittags"
send_keys x
wait_for_text " Letze Adresse "
wait_for_gone " Letze Adresse "
pane_contains "Adress - Nr.:  2" || e2e_fail "the last record did not stay"
send_keys PageUp
wait_for_text "Adress - Nr.:  1"
send_keys Enter
wait_for_text "Adress - Nr.:  2"
send_keys PageDown  # every extended key steps back
wait_for_text "Adress - Nr.:  1"
send_keys x
wait_for_text "Adress - Nr.:  2"

# Change record 2: a new first name, the same last name and street, "0" empties the post code,
# a city with an umlaut, and Enter on the telephone ends the typing and stores the record.
send_keys a
wait_for_text "Feld löschen"
wait_for_gone "Adress - Nr.:"
for text in Margarete Gans 'Am Teich 2' 0 Köln; do
    type_text "$text"
    send_keys Enter
done
send_keys Enter
wait_for_text "Ausgabe der Personen - Daten"
wait_for_text "Adress - Nr.:  2"
wait_for_text "Margarete"
wait_for_text "Köln"

send_keys PageUp
wait_for_text "Adress - Nr.:  1"
wait_for_text "Hans"
send_keys Escape
wait_for_gone "Adress - Nr.:"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit

expect_same_bytes "$E2E_DIR/expected.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
echo "PASS"
