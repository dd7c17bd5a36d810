#!/usr/bin/env bash
# Two copies of the program in one folder, each in a pane of its own. Both type addresses into
# different files at the same time. While the first has KUNDEN.ETT open (in the entry, then
# while it changes an address), the second cannot open it: the entry, the browser, the list and
# the labels each end in failure 70, where the error trap shows nothing, waits for a key and
# brings the title screen back; nor can it delete (by name or by a wildcard) or rename it, while
# a wildcard delete takes the files that no copy uses. Neither copy ever changes the other's
# records; once the first has ended, the second opens the file and adds to it.
source "$(dirname "$0")/lib.sh"

# An address as typed (UTF-8, one field a line) and as stored (code page 437).
typed_address() {
    printf '%s\n' "$1" "Müller-$1" "Hauptstraße $2" "$((1000 + $2))" "Köln" "0221 $2" "88$2" \
        "0221 9$2" "Bemerkung $1" "" "Dritte Zeile $2"
}
stored_address() {
    address_record "$1" "M\x81ller-$1" "Hauptstra\xe1e $2" "$((1000 + $2))" "K\x94ln" "0221 $2" \
        "88$2" "0221 9$2" "Bemerkung $1" "" "Dritte Zeile $2"
}

# type_field TEXT: the text, if any, and Enter.
type_field() {
    [ -n "$1" ] && type_text "$1"
    send_keys Enter
}

# Both files as the copies have left them so far; any other change is a record overwritten.
expect_files() {
    expect_same_bytes "$E2E_DIR/KUNDEN.expected" "$E2E_WORKDIR/KUNDEN.ETT"
    expect_same_bytes "$E2E_DIR/PRIVAT.expected" "$E2E_WORKDIR/PRIVAT.ETT"
}

{ stored_address Anna 1; stored_address Bernd 2; } >"$E2E_WORKDIR/KUNDEN.ETT"
stored_address Karl 9 >"$E2E_WORKDIR/KARTEI.ETT"
cp "$E2E_WORKDIR/KUNDEN.ETT" "$E2E_DIR/KUNDEN.expected"

e2e_start "$1"
e2e_start_second "$1"
for pane in first second; do
    use_pane $pane
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
done

# The first copy adds to KUNDEN.ETT, the second creates PRIVAT.ETT.
use_pane first
open_address_file e kunden
send_keys Enter
wait_for_text "Datei bereits vorhanden...KUNDEN.ETT"
send_keys x
wait_for_text "Adress - Nr.:   3"
use_pane second
open_address_file e privat
send_keys Enter
wait_for_text "Datei wird eröffnet...PRIVAT.ETT"
wait_for_text "Adress - Nr.:   1"

# Field by field in turn, two addresses each; each copy stores its own.
for n in 3 4; do
    mapfile -t first < <(typed_address "Erste$n" "$n")
    mapfile -t second < <(typed_address "Zweite$n" "$n")
    for i in "${!first[@]}"; do
        use_pane first
        type_field "${first[$i]}"
        use_pane second
        type_field "${second[$i]}"
    done
    use_pane first
    wait_for_text "Adress - Nr.:   $((n + 1))"
    use_pane second
    wait_for_text "Adress - Nr.:   $((n - 1))"
    stored_address "Erste$n" "$n" >>"$E2E_DIR/KUNDEN.expected"
    stored_address "Zweite$n" "$n" >>"$E2E_DIR/PRIVAT.expected"
done
expect_files

# The second copy ends its entry; the first stays in its own, KUNDEN.ETT open.
send_keys Enter
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# expect_in_use KEY TITLE: the second copy's function KEY fails on KUNDEN.ETT with a number
# the trap shows no window for: the screen stays as it was while the trap waits for a key;
# the key brings the title screen, and no file has changed.
expect_in_use() {
    local before after reads
    use_pane second
    open_address_file "$1" kunden
    wait_for_text kunden
    before=$(capture)
    reads=$(read_calls)
    send_keys Enter
    wait_for_program_wait do_sys_poll "$reads"
    after=$(capture)
    [ "$after" = "$before" ] || e2e_fail "$2: the screen changed when KUNDEN.ETT was opened:
$after"
    pane_contains "Weiter mit einer Taste" && e2e_fail "$2: the title screen came without a key"
    send_keys x
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    expect_files
}
expect_in_use e "Eingabe der Personen - Daten"
expect_in_use s "Suchen & Ändern der Personen - Daten"
expect_in_use l "Liste der Personen - Daten"
expect_in_use d "Etiketten Druck"

# utility KEY TITLE NAME...: from the main screen, the utilities menu's function KEY, its dialog
# (TITLE) answered with the names, each followed by Enter.
utility() {
    local key=$1 title=$2
    shift 2
    send_keys h
    wait_for_text "Verzeichnis"
    send_keys "$key"
    wait_for_text "$title"
    for name in "$@"; do
        type_text "$name"
        send_keys Enter
    done
}

# expect_refused WHAT: the second copy confirms the delete or rename of a file that the first
# copy has open. It ends in failure 70: no success message, no error window, the trap waits for
# a key, the key brings the title screen, and the address files are as the copies left them.
expect_refused() {
    local reads text
    wait_for_text "Sind Sie sicher?  < J/N >"
    reads=$(read_calls)
    send_keys j
    wait_for_program_wait do_sys_poll "$reads"
    for text in "ist gelöscht" "umbenannt" "Fehler" "Weiter mit einer Taste"; do
        pane_contains "$text" && e2e_fail "$1: \"$text\" after the confirmation"
    done
    send_keys x
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    expect_files
}
use_pane second
utility l "Welche Datei soll gelöscht" kunden
expect_refused "delete"
utility l "Welche Datei soll gelöscht" "k*"
wait_for_text "Datei «K*.ETT» löschen ?"
expect_refused "delete by a wildcard"
[ ! -e "$E2E_WORKDIR/KARTEI.ETT" ] || e2e_fail "the wildcard delete left KARTEI.ETT, which no copy uses"
utility u " UMBENENNEN " kunden neu
expect_refused "rename"
[ ! -e "$E2E_WORKDIR/NEU.ETT" ] || e2e_fail "the rename made NEU.ETT"

# The first copy is not disturbed: it stores one more address.
use_pane first
pane_contains "Adress - Nr.:   5" || e2e_fail "the first copy left its entry"
mapfile -t first < <(typed_address Erste5 5)
for field in "${first[@]}"; do type_field "$field"; done
wait_for_text "Adress - Nr.:   6"
stored_address Erste5 5 >>"$E2E_DIR/KUNDEN.expected"
expect_files
send_keys Enter
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# The first copy changes its first address in the browser; while it types, the second copy's
# entry cannot open the file it would write to as well.
open_address_file s kunden
send_keys Enter
wait_for_text "Adress - Nr.:  1"
send_keys a
wait_for_text "Feld löschen"
wait_for_gone "Adress - Nr.:"
type_text Annette
send_keys Enter
wait_for_gone "Müller-Anna"  # the last name's field, emptied for typing
expect_in_use e "Eingabe der Personen - Daten"
use_pane first
send_keys Enter  # an empty answer ends the typing and stores the address
wait_for_text "Adress - Nr.:  1"
wait_for_text "Annette"
wait_for_text "Müller-Anna"
{
    address_record Annette "M\x81ller-Anna" "Hauptstra\xe1e 1" 1001 "K\x94ln" "0221 1" 881 \
        "0221 91" "Bemerkung Anna" "" "Dritte Zeile 1"
    tail -c +296 "$E2E_DIR/KUNDEN.expected"
} >"$E2E_DIR/KUNDEN.changed"
mv "$E2E_DIR/KUNDEN.changed" "$E2E_DIR/KUNDEN.expected"
expect_files

# The first copy ends; now the second opens KUNDEN.ETT and adds an address to it.
send_keys Escape
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "the first copy ended with $E2E_EXIT_STATUS"

use_pane second
open_address_file e kunden
send_keys Enter
wait_for_text "Datei bereits vorhanden...KUNDEN.ETT"
send_keys x
wait_for_text "Adress - Nr.:   6"
mapfile -t second < <(typed_address Zweite6 6)
for field in "${second[@]}"; do type_field "$field"; done
wait_for_text "Adress - Nr.:   7"
stored_address Zweite6 6 >>"$E2E_DIR/KUNDEN.expected"
send_keys Enter
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "the second copy ended with $E2E_EXIT_STATUS"
expect_files
echo "PASS"
