#!/usr/bin/env bash
# The name search from the browser in a real terminal: a last name found in record 2, J goes on
# to the next hit in record 4, a first name found, a text in other letter case finds nothing
# and the browser shows record 1; the file is not changed.
source "$(dirname "$0")/lib.sh"

{
    address_record Hans Huber 'Ringstr. 5' 8000 'M\x81nchen'
    address_record Grete Gans 'Am Teich 2' 4000 Bonn
    address_record 'J\x81rgen' 'Wei\xe1' 'Hauptstr. 1' 5000 'K\x94ln'
    address_record Otto Gans 'Weg 3' 2000 Hamburg
} >"$E2E_WORKDIR/KUNDEN.ETT"
cp "$E2E_WORKDIR/KUNDEN.ETT" "$E2E_DIR/before.ETT"

start_at_file_menu "$1"
send_keys s
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter
wait_for_text "Adress - Nr.:  1"

send_keys s
wait_for_text "A D R E S S E   S U C H E N"
wait_for_text "Vorname der Person :"
type_text Gans
send_keys Enter
wait_for_text "Gefunden    :Grete Gans"
wait_for_text "«Gans»  weiter suchen  < J/N>"
send_keys j
wait_for_text "Gefunden    :Otto Gans"
wait_for_text "Hamburg"
send_keys n
wait_for_text "Ausgabe der Personen - Daten"
wait_for_text "Adress - Nr.:  4"
wait_for_text "Weg 3"

# A first name with an umlaut.
send_keys s
wait_for_text "Vorname der Person :"
type_text Jürgen
send_keys Enter
wait_for_text "Gefunden   :Jürgen Weiß"
send_keys n
wait_for_text "Adress - Nr.:  3"

# Other letter case finds nothing: the notice, then record 1.
send_keys s
wait_for_text "Vorname der Person :"
type_text gans
send_keys Enter
wait_for_text "Name nicht gefunden"
wait_for_text "Adress - Nr.:  1"
wait_for_text "Ringstr. 5"

send_keys Escape
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
expect_same_bytes "$E2E_DIR/before.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
echo "PASS"
