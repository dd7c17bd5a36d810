#!/usr/bin/env bash
# Label printing in a real terminal: size 2, framed, near-letter quality; D prints the first
# address and shows the second, D prints the second (the last: the note follows), Esc ends.
# The spool file LPT1.PRN must then hold the two labels byte for byte.
source "$(dirname "$0")/lib.sh"
unset KARTOLINO_PRINTER  # the spool file of the working directory

{
    address_record Hans Huber 'Ringstr. 5' 8000 'M\x81nchen'
    address_record Grete Gans 'Am Teich 2' 4000 Bonn
} >"$E2E_WORKDIR/KUNDEN.ETT"

# The label layout of size 2 (right border in print column 26, one line above the salutation,
# two below the post code line), framed; code page 437 box characters.
border=26
h=$'\xcd' vertical=$'\xba'
crlf=$'\r\n'
edge() { local i; for ((i = 0; i < border - 2; i++)); do printf '%s' "$h"; done; }
# "║ ", the text, blanks up to the border column, "║".
framed_line() {
    local LC_ALL=C text
    text=$(printf '%b' "$1")
    printf '%s %s%*s%s%s' "$vertical" "$text" $((border - 3 - ${#text})) '' "$vertical" "$crlf"
}
# first name, last name, street, post code and city (blank-filled to 15)
label() {
    local LC_ALL=C city
    city=$(printf '%b' "$5")
    printf '\033x\001\xc9%s\xbb%s' "$(edge)" "$crlf"
    printf '%s \017Herrn/Frau/Firma \022%*s       %s%s' "$vertical" $((border - 20)) '' \
        "$vertical" "$crlf"
    framed_line "$1 $2"
    framed_line "$3"
    framed_line ""
    framed_line "$4 $city$(printf '%*s' $((15 - ${#city})) '')"
    framed_line ""
    printf '\xc8%s\xbc%s' "$(edge)" "$crlf"
    printf '\033x\000%s' "$crlf"
}
{
    label Hans Huber 'Ringstr. 5' 8000 'M\x81nchen'
    label Grete Gans 'Am Teich 2' 4000 Bonn
} >"$E2E_DIR/expected.PRN"

start_at_file_menu "$1"
send_keys d
wait_for_text "Etiketten Druck"
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter

wait_for_text "< 2 >  Format :   70   x 42,0"
choose_label_settings 2 r n

wait_for_text "Adress - Nr.:   1"
wait_for_text "Hans Huber"
wait_for_text "<  ESC  >  Beenden"
send_keys d
wait_for_text "Adress - Nr.:   2"
wait_for_text "Grete Gans"
send_keys D
wait_for_text "Letze Adresse"  # the pane drops the trailing blank of " Letze Adresse "
wait_for_gone "Letze Adresse"
pane_contains "Adress - Nr.:   2" || e2e_fail "the last address did not stay"
pane_contains "Grete Gans" || e2e_fail "the last address did not stay"

send_keys Escape
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
expect_same_bytes "$E2E_DIR/expected.PRN" "$E2E_WORKDIR/LPT1.PRN"
echo "PASS"
