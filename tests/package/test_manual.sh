#!/usr/bin/env bash
# The manual pages of the program and of its three tools, each German and English: mandoc and
# man(1) read them without a single warning, the whatis line can be found, the German pages are
# not hyphenated by English rules, a German page and its English one name the same options,
# and each names the licence and every setting its program reads. The program's pages also
# name every field of the record layout with its offset and width, and its exit statuses.
#   test_manual.sh SOURCE_DIR
source "$(dirname "$0")/../support/checks.sh"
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

# The long options of a tool, as its getopt table names them; --cut is kept only to tell that
# --fit took its place.
tool_options() {
    sed -nE 's/.*\{"([a-z-]+)", *(no|required|optional)_argument.*/\1/p' "$1" | grep -vx cut
}
declare -A tool_source=([kartolino-pdf]=PdfMain.cpp [kartolino-export]=ExportMain.cpp
    [kartolino-import]=ImportMain.cpp)
# The settings each tool reads besides the language of its messages.
declare -A tool_settings=([kartolino-pdf]=KARTOLINO_LABEL_TEMPLATES [kartolino-export]=
    [kartolino-import]=)

gpl="<https://gnu.org/licenses/gpl.html>"
declare -A licence=([de]="Lizenz GPLv3+: GNU GPL Version 3 oder neuer $gpl"
    [en]="License GPLv3+: GNU GPL version 3 or later $gpl")
declare -A exit_heading=([de]=EXIT-STATUS [en]="EXIT STATUS")
# The program's file choice deletes only an empty file without a complete address (one of 1 to
# 294 bytes holds the start of one and stays).
declare -A short_file=(
    [de]="eine Datei mit 1 bis 294 Bytes (der Anfang einer Adresse) bleibt liegen."
    [en]="a file of 1 to 294 bytes (the start of an address) is kept.")

# The options a page's source names ("\-\-sheet", "\-o"), sorted.
page_options() { grep -oE '\\-\\-[a-z][a-z\\-]*|\\-[a-z]\b' "$1" | sed 's/\\//g' | sort -u; }

# check_page PROGRAM LANGUAGE PAGE
check_page() {
    local program=$1 language=$2 page=$3 text flat upper=${1^^}
    lint=$(mandoc -T lint "$page" 2>&1) || true
    [ -z "$lint" ] || fail "mandoc -T lint $page:"$'\n'"$lint"
    # What lintian runs on a page.
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $page:"$'\n'"$warnings"
    whatis=$(lexgrog "$page" 2>&1)
    grep -qF ": \"$program - " <<<"$whatis" || fail "no whatis line in $page: $whatis"

    text=$(man -l "$page" 2>&1)
    grep -qE "^$upper\(1\)" <<<"$text" || fail "man -l $page does not render the page"
    if [ "$language" = de ]; then
        hyphenated=$(grep -E '‐$' <<<"$text")
        [ -z "$hyphenated" ] || fail "$page is hyphenated by English rules:"$'\n'"$hyphenated"
    fi
    # The page's source as one line, for sentences that it breaks anywhere (the rendered text
    # may hyphenate them).
    flat=$(tr -s ' \n' '  ' <"$page")
    grep -qF -- "${licence[$language]}" <<<"$flat" || fail "$page does not name the licence"
    sed -n "/^${exit_heading[$language]}/,/^[A-Z]/p" <<<"$text" | grep -qE '^ +[0-9]' ||
        fail "$page: no exit statuses"

    if [ "$program" = kartolino ]; then
        for setting in $settings ESCDELAY LC_ALL '*.ETT' DAT.INX LPT1.PRN A.IMG \
            "KARTOLINO_PRINTER='|kartolino-pdf | lp'"; do
            grep -qF -- "$setting" <<<"$text" || fail "$page does not mention $setting"
        done
        while read -r field offset width; do
            grep -qE "^ +[0-9]+ +$field +.* $offset +$width\$" <<<"$text" ||
                fail "$page: the layout table lacks $field at offset $offset, width $width"
        done <<<"$layout"
        grep -qF -- "${short_file[$language]}" <<<"$flat" ||
            fail "$page does not say that a file of 1 to 294 bytes stays"
        for status in 0 1 2 129 130 131 143; do
            sed -n "/^${exit_heading[$language]}/,/^[A-Z]/p" <<<"$text" |
                grep -qE "^ +$status " || fail "$page: exit status $status missing"
        done
        return
    fi
    for option in $(tool_options "$source_dir/tools/${tool_source[$program]}"); do
        grep -qE -- "--$option\b" <<<"$text" || fail "$page does not name --$option"
    done
    for setting in ${tool_settings[$program]} LANGUAGE LC_ALL LC_MESSAGES LANG; do
        grep -qF -- "$setting" <<<"$text" || fail "$page does not mention $setting"
    done
}

for program in kartolino kartolino-pdf kartolino-export kartolino-import; do
    folder=$source_dir/man
    [ "$program" = kartolino ] || folder=$source_dir/tools/man
    german=$folder/$program.1 english=$folder/en/$program.1
    for page in "$german" "$english"; do
        [ -f "$page" ] || fail "$page is missing"
    done
    [ -f "$german" ] && [ -f "$english" ] || continue
    check_page "$program" de "$german"
    check_page "$program" en "$english"
    # A translation that left an option out, or named one the other page lacks.
    difference=$(diff <(page_options "$german") <(page_options "$english"))
    [ -z "$difference" ] ||
        fail "$german and $english name different options (< German, > English):"$'\n'"$difference"
done

finish "manual pages: clean, German and English alike, and the program's name: $(echo $settings)"
