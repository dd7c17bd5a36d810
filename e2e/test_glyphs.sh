#!/usr/bin/env bash
# The code page's glyphs at the control bytes in a real terminal: "§" (U+00A7), "¶" and the
# glyphs whose bytes are those of Enter, Tab, Backspace, Esc and Ctrl+Z are typed into an
# address and stored as their bytes, while the keys Backspace, Tab and Enter keep their
# meaning amid them; the address is browsed and shows them as typed, the printed list carries
# the street's byte unchanged, and a "§" in a file name is refused.
source "$(dirname "$0")/lib.sh"

# pane_has_line LINE: the pane has a line that is LINE, its trailing blanks left out.
pane_has_line() { capture | grep -qxF -- "$1"; }

# What the file must hold, in code page 437 bytes.
expected=(Anna Meier 'Weg \x15 7' 5000 Bonn '' '' '' '\x15 7' '\x14'
    '\x01       \x0d\x09\x08\x1b\x1a')
address_record "${expected[@]}" >"$E2E_DIR/expected.ETT"

start_at_file_menu "$1"
send_keys e
wait_for_text "Dateinamen eingeben....."
type_text kunden
send_keys Enter
wait_for_text "Adress - Nr.:   1"
for text in Anna Meier 'Weg § 7' 5000 Bonn '' '' ''; do
    [ -n "$text" ] && type_text "$text"
    send_keys Enter
done
type_text "§§"
send_keys BSpace
type_text " 7"
send_keys Enter
type_text "¶"
send_keys Enter
type_text "☺"
send_keys Tab
type_text "♪○◘←→x"
send_keys BSpace
wait_for_text "Bemerkung 3:  ☺       ♪○◘←→"
for line in "   Bemerkung 1:  § 7" "   Bemerkung 3:  ☺       ♪○◘←→"; do
    pane_has_line "$line" || e2e_fail "\"$line\" does not show as typed"
done
send_keys Enter
wait_for_text "Adress - Nr.:   2"
send_keys Enter  # an empty first name ends the entry
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

expect_same_bytes "$E2E_DIR/expected.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
[ "$(od -An -tx1 -j115 -N3 "$E2E_WORKDIR/KUNDEN.ETT" | tr -d ' ')" = 152037 ] ||
    e2e_fail "the first remark does not begin with the bytes 15 20 37"

# Browsed, the address shows the glyphs again.
send_keys d
wait_for_text "Eingeben Adressen"
send_keys s
wait_for_text "Datei.........   KUNDEN.ETT"
send_keys Enter
wait_for_text "Adress - Nr.:  1"
for line in "   Straße/H.Nr: Weg § 7" "   Bemerkung 1:  § 7" "   Bemerkung 2:  ¶" \
    "   Bemerkung 3:  ☺       ♪○◘←→"; do
    pane_has_line "$line" || e2e_fail "\"$line\" does not show"
done
send_keys Escape
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

# Printed, the street reaches the printer with its byte as the record holds it.
send_keys d
wait_for_text "Eingeben Adressen"
send_keys l
wait_for_text "Datei.........   KUNDEN.ETT"
send_keys Enter
wait_for_text "Anna            Meier           Weg § 7"
type_text D
wait_for_text "<  E  >  Endlos - Blatt"
type_text e
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
LC_ALL=C grep -q "Meier          Weg "$'\x15'" 7  " "$E2E_WORKDIR/LPT1.PRN" ||
    e2e_fail "LPT1.PRN does not hold the street's bytes"

# A file name with "§" holds a control byte: refused with no window; a key brings the title
# screen again, and no file was made.
open_address_file e "§7"
wait_for_text "§7"
reads=$(read_calls)
send_keys Enter
wait_for_program_wait do_sys_poll "$reads"
pane_contains "Weiter mit einer Taste" && e2e_fail "the title screen came before a key"
send_keys x
wait_for_text "Weiter mit einer Taste"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
[ "$(find "$E2E_WORKDIR" -name '*.ETT' | wc -l)" = 1 ] || e2e_fail "a file with \"§\" was made"

send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "the program ended with $E2E_EXIT_STATUS"
echo "PASS"
