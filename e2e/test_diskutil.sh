#!/usr/bin/env bash
# The utilities in a real terminal: an address file renamed, listed, deleted; a 360 KB
# diskette image formatted through the helper command "Format". The name memory stays as it was.
source "$(dirname "$0")/lib.sh"

address_record "Hans" "Huber" "Ringstr. 5" "8000" "M\x81nchen" >"$E2E_WORKDIR/KUNDEN.ETT"
printf 'KUNDEN  ' >"$E2E_WORKDIR/DAT.INX"
cp "$E2E_WORKDIR/DAT.INX" "$E2E_DIR/DAT.INX.before"

e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

open_utilities() {
    send_keys h
    wait_for_text "Verzeichnis"
}

# Rename KUNDEN to PRIVAT.
open_utilities
send_keys u
wait_for_text " UMBENENNEN "
wait_for_text "Alter Name: ________.ETT"
type_text kunden
send_keys Enter
type_text privat
send_keys Enter
wait_for_text "Datei « KUNDEN.ETT » umbenennen"
wait_for_text "in « PRIVAT.ETT »"
send_keys j
wait_for_text "umbenannt"
wait_for_text "Weiter mit einer Taste"
[ -e "$E2E_WORKDIR/PRIVAT.ETT" ] && [ ! -e "$E2E_WORKDIR/KUNDEN.ETT" ] ||
    e2e_fail "KUNDEN.ETT was not renamed to PRIVAT.ETT"
send_keys x
wait_for_gone "umbenannt"
wait_for_gone "Verzeichnis"

# The directory lists it, in German, until a key.
open_utilities
send_keys v
wait_for_text "PRIVAT   ETT            295"
wait_for_text "1 Datei(en)              295 Bytes"
wait_for_text "Bytes frei"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# Delete PRIVAT: the question, the message for 3 seconds, then the main screen.
open_utilities
send_keys l
wait_for_text "Welche Datei soll gelöscht"
type_text privat
send_keys Enter
wait_for_text "Datei «PRIVAT.ETT» löschen ?"
wait_for_text "Sind Sie sicher?  < J/N >"
send_keys j
wait_for_text "Datei PRIVAT.ETT ist gelöscht."
[ ! -e "$E2E_WORKDIR/PRIVAT.ETT" ] || e2e_fail "PRIVAT.ETT was not deleted"
wait_for_gone "ist gelöscht." 6
wait_for_gone "Verzeichnis"

# Format a 360 KB diskette in a 1.2 MB drive: the image A.IMG in the current directory.
open_utilities
send_keys f
wait_for_text "Formatieren von Disketten"
wait_for_text "Zurück zum Hauptmenue mit beliebiger Taste"
send_keys b
wait_for_text "Format < B für 360KB   Lw. 1.2MB gewählt> korrekt?  J/N"
send_keys j
wait_for_text "Neue Diskette in Laufwerk A: einlegen"
wait_for_text "EINGABETASTE"
send_keys Enter
wait_for_text "Formatieren beendet." 10
wait_for_text "368.640 Bytes Speicherplatz auf der Diskette insgesamt"
wait_for_text "Weitere Diskette formatieren (J/N)?"
send_keys n
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
image="$E2E_WORKDIR/A.IMG"
[ "$(stat -c %s "$image" 2>/dev/null)" = 368640 ] || e2e_fail "A.IMG is not a 360 KB image"
fsck.fat -n "$image" >/dev/null || e2e_fail "A.IMG holds no valid FAT file system"
minfo -i "$image" :: | grep -qx "sectors per track: 9" || e2e_fail "A.IMG is not formatted at 360 KB"

cmp -s "$E2E_DIR/DAT.INX.before" "$E2E_WORKDIR/DAT.INX" || e2e_fail "DAT.INX was changed"

send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "exit status $E2E_EXIT_STATUS, expected 0"
cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || e2e_fail "the terminal settings were not restored"
echo "PASS"
