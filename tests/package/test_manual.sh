#!/usr/bin/env bash
# The manual pages, German and English: mandoc and man(1) read them without a single warning,
# the whatis line can be found, and each page names every setting the program and its helper
# commands read, every field of the record layout with its offset and width, and the licence.
#   test_manual.sh SOURCE_DIR
source "$(dirname "$0")/checks.sh"
source_dir=$1
export LC_ALL=C.UTF-8 MANWIDTH=80

# The environment variables read by the program and its helper commands.
settings=$(grep -rhoE 'getenv\("[A-Z_]+"\)|\$\{?KARTOLINO_[A-Z_]+' \
    "$source_dir"/platform "$source_dir"/app "$source_dir"/helpers 2>/dev/null |
    grep -oE '[A-Z][A-Z_]+' | sort -u)
# The record layout: "{Field::name, offset, width}" in the record header.
layout=$(sed -nE 's/.*\{Field::([a-zA-Z0-9]+), *([0-9]+), *([0-9]+)\}.*/\1 \2 \3/p' \
    "$source_dir"/platform/AddressRecord.h)
[ "$(wc -l <<<"$layout")" = 11 ] || fail "did not find the eleven fields of the record layout"

# Each page in its language: the licence, and that the file choice deletes only an empty file
# without a complete address (one of 1 to 294 bytes holds the start of one and stays).
gpl="<https://gnu.org/licenses/gpl.html>"
declare -A licence=(
    [kartolino.1]="Lizenz GPLv3+: GNU GPL Version 3 oder neuer $gpl"
    [en/kartolino.1]="License GPLv3+: GNU GPL version 3 or later $gpl")
declare -A short_file=(
    [kartolino.1]="eine Datei mit 1 bis 294 Bytes (der Anfang einer Adresse) bleibt liegen."
    [en/kartolino.1]="a file of 1 to 294 bytes (the start of an address) is kept.")

for page in "$source_dir"/man/kartolino.1 "$source_dir"/man/en/kartolino.1; do
    name=${page#"$source_dir"/man/}
    lint=$(mandoc -T lint "$page" 2>&1) || true
    [ -z "$lint" ] || fail "mandoc -T lint $page:"$'\n'"$lint"
    # What lintian runs on a page.
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $page:"$'\n'"$warnings"
    whatis=$(lexgrog "$page" 2>&1)
    grep -q ': "kartolino - ' <<<"$whatis" || fail "no whatis line in $page: $whatis"

    text=$(man -l "$page" 2>&1)
    grep -qE '^KARTOLINO\(1\)' <<<"$text" || fail "man -l $page does not render the page"
    for setting in $settings ESCDELAY LC_ALL '*.ETT' DAT.INX LPT1.PRN A.IMG \
        "KARTOLINO_PRINTER='|kartolino-pdf | lp'"; do
        grep -qF -- "$setting" <<<"$text" || fail "$page does not mention $setting"
    done
    while read -r field offset width; do
        grep -qE "^ +[0-9]+ +$field +.* $offset +$width\$" <<<"$text" ||
            fail "$page: the layout table lacks $field at offset $offset, width $width"
    done <<<"$layout"
    # The page's source as one line, for sentences that it breaks anywhere (the rendered text
    # may hyphenate them).
    flat=$(tr -s ' \n' '  ' <"$page")
    grep -qF -- "${licence[$name]}" <<<"$flat" || fail "$page does not name the licence"
    grep -qF -- "${short_file[$name]}" <<<"$flat" ||
        fail "$page does not say that a file of 1 to 294 bytes stays"
    for status in 0 1 2 129 130 131 143; do
        sed -n '/^EXIT/,/^[A-Z]/p' <<<"$text" | grep -qE "^ +$status " ||
            fail "$page: exit status $status missing"
    done
done

finish "manual pages: clean, and they name: $(echo $settings)"
