#!/usr/bin/env bash
# The helper commands "dir" and "Format" on their own, with keys from a pipe:
#   helper_commands_test.sh HELPER_FOLDER
# Checks the listing of odd file names and DOS-style patterns, the formats of the images (with
# minfo and fsck.fat), the refusals, and that nothing is touched when the user cancels.
source "$(dirname "$0")/../support/checks.sh"
export LC_ALL=C
helpers=$(cd "$1" && pwd)

# expect_contains NAME TEXT EXPECTED...: every EXPECTED line is one of TEXT's lines.
expect_contains() {
    local name=$1 text=$2 line
    shift 2
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$text" || fail "$name: no line \"$line\" in:"$'\n'"$text"
    done
}

expect_lacks() {
    local name=$1 text=$2 part
    shift 2
    for part in "$@"; do
        ! grep -qF -- "$part" <<<"$text" || fail "$name: \"$part\" in:"$'\n'"$text"
    done
}

# listed OUTPUT: the name and extension columns of the file lines of a listing.
listed() {
    sed -n '4,$p' <<<"$1" | grep -v -e 'Datei(en)' -e 'Bytes frei' | cut -c1-12 | sed 's/ *$//'
}

# --- dir -----------------------------------------------------------------------------------

listing=$work/listing
mkdir -p "$listing" && cd "$listing" || exit 1
printf '%295s' k >KUNDEN.ETT
printf '%590s' p >'a b.ETT'
touch -- -x.ETT '[x].ETT' 'a?b.ETT' privat.ett two.dots.ETT NOTIZ KUNDEN.TXT $'new\nline.ETT' \
    $'esc\e[31m.ETT'
mkdir ARCHIV.ETT && touch ARCHIV.ETT/INNEN.ETT
ln -s KUNDEN.ETT LINK.ETT
touch -d '2026-12-23 09:05' KUNDEN.ETT

# As the program runs it: the interpreter expands *.ETT before dir sees the names.
out=$(PATH="$helpers:$PATH" sh -c 'dir *.ETT')
status=$?
[ "$status" = 0 ] || fail "dir *.ETT: status $status"
expect_contains "dir *.ETT" "$out" \
    " Verzeichnis von $listing" \
    "KUNDEN   ETT            295  23.12.2026  09:05" \
    "        7 Datei(en)              885 Bytes"
[ "$(listed "$out")" = "$(printf '%s\n' '-x       ETT' 'KUNDEN   ETT' '[x]      ETT' \
    'a b      ETT' 'a?b      ETT' 'esc?[31m ETT' 'new?line ETT')" ] ||
    fail "dir *.ETT lists other files:"$'\n'"$out"
grep -q ' Bytes frei$' <<<"$out" || fail "dir *.ETT: no bytes free"$'\n'"$out"
expect_lacks "dir *.ETT" "$out" ARCHIV INNEN LINK two.dots NOTIZ TXT $'\e'

# Patterns as dir sees them when nothing expands them: DOS rules, letters in either case.
check_pattern() {
    local expected=$1 out
    shift
    out=$("$helpers/dir" "$@")
    [ "$(listed "$out")" = "$expected" ] || fail "dir $*: expected"$'\n'"$expected"$'\n'"got"$'\n'"$out"
}
check_pattern "$(printf '%s\n' 'KUNDEN   ETT' 'KUNDEN   TXT')" 'k*'
check_pattern "$(printf '%s\n' 'KUNDEN   ETT' 'privat   ett')" 'kunde?.ett' 'PRIV*.*'
check_pattern "$(printf '%s\n' '-x       ETT' 'KUNDEN   ETT' '[x]      ETT' 'a b      ETT' \
    'a?b      ETT' 'privat   ett')" '??????.ETT'
check_pattern "$(printf '%s\n' 'a b      ETT' 'a?b      ETT')" 'A?B.ett' /W
check_pattern "$(printf '%s\n' 'NOTIZ')" 'notiz' /P /X
check_pattern "$(printf '%s\n' 'KUNDEN   TXT' 'NOTIZ')" '*.txt' 'NOTIZ.'

out=$("$helpers/dir" 'kunden.?')
status=$?
[ "$status" = 1 ] || fail "no match: status $status"
expect_contains "no match" "$out" "Datei nicht gefunden"
out=$(cd "$work" && mkdir -p empty && cd empty && PATH="$helpers:$PATH" sh -c 'dir *.ETT')
expect_contains "empty folder" "$out" "Datei nicht gefunden"

# Names in UTF-8, and an older program's names in code page 437 bytes, both as the program
# reads them and in columns of characters; umlauts match in either case, "ß" is no "SS".
names=$work/names
mkdir -p "$names" && cd "$names" || exit 1
printf '%295s' m >'MüLLER.ETT'
printf '%590s' o >$'\x99L.ETT' # "ÖL" from an old disk
touch straße.ett
touch -d "2024-02-01 10:00" -- *
out=$("$helpers/dir")
expect_contains "dir of UTF-8 and old names" "$out" \
    "MüLLER   ETT            295  01.02.2024  10:00" \
    "ÖL       ETT            590  01.02.2024  10:00" \
    "straße   ett              0  01.02.2024  10:00"
out=$("$helpers/dir" 'mÜ*' 'öl.*')
expect_contains "dir mÜ* öl.*" "$out" "MüLLER   ETT            295  01.02.2024  10:00" \
    "ÖL       ETT            590  01.02.2024  10:00" "        2 Datei(en)              885 Bytes"
out=$("$helpers/dir" 'M?LLER.ETT' $'\x9a*')
expect_contains "dir M?LLER.ETT, Ü* in code page bytes" "$out" \
    "        1 Datei(en)              295 Bytes"
out=$("$helpers/dir" STRASSE.ETT)
expect_contains "dir STRASSE.ETT" "$out" "Datei nicht gefunden"

# --- Format --------------------------------------------------------------------------------

images=$work/images
mkdir -p "$images" && cd "$images" || exit 1

# format_with KEYS ARGUMENT...: runs Format with the keys on its input; sets out and status.
format_with() {
    local keys=$1
    shift
    out=$(printf '%b' "$keys" | "$helpers/Format" "$@" 2>&1)
    status=$?
}

# expect_image FILE BYTES SECTORS CYLINDERS: a clean FAT12 file system of that geometry.
expect_image() {
    local file=$1 bytes=$2 sectors=$3 cylinders=$4 info
    [ "$(stat -c %s -- "$file" 2>/dev/null)" = "$bytes" ] || fail "$file is not $bytes bytes"
    fsck.fat -n -- "$file" >/dev/null 2>&1 || fail "$file: fsck.fat finds faults"
    info=$(minfo -i "$file" :: 2>&1)
    grep -qx "sectors per track: $sectors" <<<"$info" && grep -qx "cylinders: $cylinders" <<<"$info" ||
        fail "$file: not $sectors sectors per track, $cylinders cylinders:"$'\n'"$info"
}

# 360 KB with /4, in the current directory's A.IMG when KARTOLINO_DRIVE_A is unset.
unset KARTOLINO_DRIVE_A
format_with '\nn' a:/4
[ "$status" = 0 ] || fail "Format a:/4: status $status"$'\n'"$out"
expect_image A.IMG 368640 9 40
expect_contains "Format a:/4" "$out" \
    "Neue Diskette in Laufwerk A: einlegen (A.IMG)" \
    "Diskette wird formatiert: 360 KB" \
    "Formatieren beendet." \
    "       368.640 Bytes Speicherplatz auf der Diskette insgesamt" \
    "       362.496 Bytes auf der Diskette verfügbar" \
    "Weitere Diskette formatieren (J/N)? N"

# The drive's own capacity keeps a 360 KB image at 360 KB, files on it are gone.
mcopy -i A.IMG "$listing/KUNDEN.ETT" ::KUNDEN.ETT || fail "mcopy"
format_with '\nn' A:
expect_image A.IMG 368640 9 40
[ -z "$(mdir -b -i A.IMG :: 2>/dev/null)" ] || fail "the formatted diskette still holds files"

# Any other size, or a new image, is formatted at 1.2 MB; /4 may stand in its own word. A
# name with blanks and a leading dash is taken as it stands.
export KARTOLINO_DRIVE_A="$images/my drive/-a.img"
mkdir -p "$images/my drive"
format_with '\nj\nn' a:
[ "$status" = 0 ] || fail "Format a: twice: status $status"$'\n'"$out"
expect_image "$KARTOLINO_DRIVE_A" 1228800 15 80
[ "$(grep -c '^Formatieren beendet\.$' <<<"$out")" = 2 ] || fail "J formats another:"$'\n'"$out"
format_with '\nn' a: /4
expect_image "$KARTOLINO_DRIVE_A" 368640 9 40
head -c 2949120 /dev/zero >"$KARTOLINO_DRIVE_A"
format_with '\n\033[A\n' a:  # 2.88 MB is a diskette still; an arrow key is no answer
expect_image "$KARTOLINO_DRIVE_A" 1228800 15 80

# Esc, or the end of the input, at the first question: nothing is touched.
cp -- "$KARTOLINO_DRIVE_A" "$work/copy"
for keys in '\033' 'x' '\033[B\033'; do
    format_with "$keys" a:/4
    [ "$status" = 2 ] || fail "cancel with '$keys': status $status"
    cmp -s -- "$KARTOLINO_DRIVE_A" "$work/copy" || fail "cancel with '$keys' changed the image"
done
expect_contains "cancel" "$out" "Formatieren abgebrochen."
KARTOLINO_DRIVE_A=$images/never.img format_with '' a:
[ "$status" = 2 ] && [ ! -e "$images/never.img" ] || fail "no input: status $status, image made"

# Refusals: too large, not an image or a drive, another drive, bad switches. Each waits for a
# key and leaves everything as it was.
head -c 2949121 /dev/zero >"$images/big.img"
refused() {
    local expected=$1
    shift
    [ "$status" = 1 ] || fail "$*: status $status, expected a refusal"
    expect_contains "$*" "$out" "$expected"
    grep -q '^Weiter mit einer beliebigen Taste' <<<"$out" || fail "$*: no key awaited"
    expect_lacks "$*" "$out" "Neue Diskette"
}
KARTOLINO_DRIVE_A=$images/big.img format_with '\n' a:
refused "Laufwerk A: ($images/big.img) fasst 2.949.121 Bytes, mehr als eine Diskette (2,88 MB)." big
[ "$(stat -c %s "$images/big.img")" = 2949121 ] && ! grep -q . <(tr -d '\0' <"$images/big.img") ||
    fail "the large file was changed"
KARTOLINO_DRIVE_A=$images format_with '\n' a:
refused "Laufwerk A: ($images) ist weder eine Abbilddatei noch ein Diskettenlaufwerk." folder
KARTOLINO_DRIVE_A=/dev/null format_with '\n' a:
refused "Laufwerk A: (/dev/null) ist weder eine Abbilddatei noch ein Diskettenlaufwerk." device
format_with '\n' b:
refused "Ungültige Laufwerksangabe - b:" b:
format_with '\n' a:/s
refused "Ungültiger Parameter - /s" /s
format_with '\n'
refused "Laufwerksangabe fehlt" none

finish PASS
