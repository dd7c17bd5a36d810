#!/usr/bin/env bash
# The Debian package as a user gets it: cpack builds it from the build folder's install rules;
# lintian (with every tag) finds no error or warning in it and its programs hardened; its
# control fields name the libraries, mtools and the optional printer command; its copyright
# file grants the GPL, version 3 or later; its manual pages are compressed as Debian keeps them
# and render without a warning; unpacked into a temporary root, its program answers --version,
# starts in an 80 x 25 tmux pane with the title screen and finds its own helper commands (the
# German directory listing, an image formatted by Format). `cmake --install` with DESTDIR and
# another prefix puts the files under that prefix only.
#   test_package.sh BUILD_DIR
source "$(dirname "$0")/../../e2e/lib.sh"
build=$(cd "$1" && pwd)
work=$E2E_DIR/package  # removed with the rest of the test's directory
root=$work/root
mkdir -p "$work"

# quietly LOG COMMAND...: runs the command, shows its output only when it fails.
quietly() {
    local log=$work/$1
    shift
    "$@" >"$log" 2>&1 && return 0
    cat "$log" >&2
    return 1
}

# --- Building the package ------------------------------------------------------------------

quietly cpack.log cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" ||
    e2e_fail "cpack did not build the package"
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || e2e_fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
for needed in libc6 libncursesw6 mtools; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || e2e_fail "Depends lacks $needed: $depends"
done
grep -qF "cups-client" <<<"$(field Suggests)" ||
    e2e_fail "Suggests lacks a printer command: $(field Suggests)"
contents=$(dpkg-deb -c "$deb")
if grep -q '/usr/bin/kartolino-pdf$' <<<"$contents"; then
    grep -qE '(^|, )fonts-dejavu-core' <<<"$depends" ||
        e2e_fail "kartolino-pdf needs its font, Depends lacks fonts-dejavu-core: $depends"
    grep -qE '(^|, )glabels-data' <<<"$(field Recommends)" ||
        e2e_fail "kartolino-pdf --sheet reads glabels-data, Recommends lacks it: $(field Recommends)"
fi

# lintian with every tag it has: no error, no warning, and the programs hardened (the two tags
# are only information). What it says besides is shown.
command -v lintian >/dev/null ||
    e2e_fail "lintian is missing (scripts/ensure-packages installs it)"
lintian --pedantic -E -I --tag-display-limit 0 "$deb" 2>&1 |
    grep -v '^running with root privileges' >"$work/lintian.log"
if [ -s "$work/lintian.log" ]; then
    echo "lintian says:"
    sed 's/^/    /' "$work/lintian.log"
fi
! grep -qE '^[EW]: ' "$work/lintian.log" || e2e_fail "lintian reports errors or warnings"
! grep -qE ' hardening-no-(bindnow|fortify-functions) ' "$work/lintian.log" ||
    e2e_fail "lintian finds programs without Debian's hardening"

# --- Its files -----------------------------------------------------------------------------

quietly unpack.log dpkg-deb -x "$deb" "$root" || e2e_fail "dpkg-deb -x failed"
programs=(kartolino kartolino-pdf kartolino-export kartolino-import)
pages=() packed_pages=()
for program in "${programs[@]}"; do
    pages+=("man/man1/$program.1" "man/en/man1/$program.1")
    packed_pages+=("usr/share/man/man1/$program.1.gz" "usr/share/man/en/man1/$program.1.gz")
done
for file in usr/bin/kartolino usr/libexec/kartolino/dir usr/libexec/kartolino/Format \
    "${packed_pages[@]}" \
    usr/share/doc/kartolino/copyright usr/share/doc/kartolino/changelog.Debian.gz; do
    [ -e "$root/$file" ] || e2e_fail "the package lacks /$file"
done
for command in usr/bin/kartolino usr/libexec/kartolino/dir usr/libexec/kartolino/Format; do
    [ -x "$root/$command" ] || e2e_fail "/$command is not executable"
done

# The licence: the copyright file in Debian's machine-readable format grants the GPL, version 3
# or later, to every file, with the licence's notice in a paragraph of its own; the tree's
# COPYING is Debian's text of it.
copyright=$root/usr/share/doc/kartolino/copyright
format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
[ "$(head -n 1 "$copyright")" = "$format" ] ||
    e2e_fail "the copyright file is not machine-readable: $(head -n 1 "$copyright")"
[ "$(awk -v RS= '/^Files: \*\n/' "$copyright" | grep '^License:')" = "License: GPL-3+" ] ||
    e2e_fail "the copyright file grants no GPL-3+ to every file"
awk -v RS= '/^License: GPL-3\+\n/' "$copyright" | grep -qF 'either version 3 of the License, or' ||
    e2e_fail "the copyright file lacks the licence paragraph of GPL-3+"
grep -qF '/usr/share/common-licenses/GPL-3' "$copyright" ||
    e2e_fail "the copyright file does not point to /usr/share/common-licenses/GPL-3"
cmp -s "$(dirname "$0")/../../COPYING" /usr/share/common-licenses/GPL-3 ||
    e2e_fail "COPYING is not /usr/share/common-licenses/GPL-3"

# Manual pages and documentation compressed with gzip -9n: no name, no time stamp, the
# strongest compression (extra flags 2).
uncompressed=$(find "$root/usr/share/man" -type f ! -name '*.gz')
[ -z "$uncompressed" ] || e2e_fail "manual pages not compressed: $uncompressed"
while IFS= read -r -d '' gz; do
    gzip -t "$gz" || e2e_fail "$gz is no valid gzip file"
    read -r -a header < <(od -An -tu1 -N10 "$gz")
    (((header[3] & 8) == 0)) || e2e_fail "$gz keeps the file's name"
    ((header[4] + header[5] + header[6] + header[7] == 0)) || e2e_fail "$gz keeps a time stamp"
    ((header[8] == 2)) || e2e_fail "$gz is not compressed with -9"
done < <(find "$root/usr/share/man" "$root/usr/share/doc" -name '*.gz' -print0)

for page in "${packed_pages[@]/#/$root/}"; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || e2e_fail "man --warnings $page:"$'\n'"$warnings"
    lint=$(mandoc -T lint "$page" 2>&1)
    [ -z "$lint" ] || e2e_fail "mandoc -T lint $page:"$'\n'"$lint"
done
# man picks each program's German page by default and the English one for an English locale,
# and the two are not the same page.
for program in "${programs[@]}"; do
    german=$(MANPATH=$root/usr/share/man man -w "$program")
    english=$(MANPATH=$root/usr/share/man man -L en -w "$program")
    [ "$german" = "$root/usr/share/man/man1/$program.1.gz" ] ||
        e2e_fail "man -w $program gives $german"
    [ "$english" = "$root/usr/share/man/en/man1/$program.1.gz" ] ||
        e2e_fail "man -L en -w $program gives $english"
    MANPATH=$root/usr/share/man man "$program" 2>/dev/null | grep -qE '^(BEZEICHNUNG|ÜBERSICHT)' ||
        e2e_fail "man $program does not show the German page"
done

version=$(field Version)
answer=$("$root/usr/bin/kartolino" --version | head -n 1)
[ "$answer" = "KARTOLINO ${version%-*}" ] || e2e_fail "--version says \"$answer\", package $version"

if [ -x "$root/usr/bin/kartolino-pdf" ]; then
    printf 'ADRESSLISTE\r\n' | "$root/usr/bin/kartolino-pdf" >"$work/print.pdf" ||
        e2e_fail "the packaged kartolino-pdf failed"
    pdftotext "$work/print.pdf" - | grep -q ADRESSLISTE ||
        e2e_fail "the packaged kartolino-pdf lost the text"
fi

# --- The unpacked program in a terminal ----------------------------------------------------

main_menu="Wählen Sie mit den Anfangsbuchstaben"
e2e_start "$root/usr/bin/kartolino"
wait_for_text "K A R T O L I N O"
wait_for_text "Weiter mit einer Taste"
send_keys x
wait_for_text "$main_menu"

# The directory listing comes from the helper "dir": German, also when nothing matches (the
# system's own dir would answer in English).
send_keys h
wait_for_text "Verzeichnis"
send_keys v
wait_for_text "Datei nicht gefunden"
send_keys x
wait_for_text "$main_menu"

# Format, choice c: the helper makes a 1.2 MB image A.IMG in the working directory.
send_keys h
wait_for_text "Umbenennen"
send_keys f
wait_for_text "Formateinstellung"
send_keys c
wait_for_text "korrekt?"
send_keys j
wait_for_text "EINGABETASTE"
send_keys Enter
wait_for_text "Weitere Diskette formatieren" 20
pane_contains "1.228.800 Bytes" || e2e_fail "Format did not report 1.228.800 bytes"
send_keys n
wait_for_text "$main_menu"
[ "$(stat -c %s "$E2E_WORKDIR/A.IMG" 2>/dev/null)" = 1228800 ] ||
    e2e_fail "A.IMG is not a 1.2 MB image"
quietly minfo.log minfo -i "$E2E_WORKDIR/A.IMG" :: || e2e_fail "A.IMG holds no FAT file system"

send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "exit status $E2E_EXIT_STATUS after Q J, not 0"

# --- cmake --install with DESTDIR ----------------------------------------------------------

dest=$work/dest
prefix=/opt/kartolino
DESTDIR=$dest quietly install.log cmake --install "$build" --prefix "$prefix" ||
    e2e_fail "cmake --install failed"
for file in bin/kartolino libexec/kartolino/dir libexec/kartolino/Format "${pages[@]/#/share/}" \
    share/doc/kartolino/copyright; do
    [ -e "$dest$prefix/$file" ] || e2e_fail "cmake --install did not install $prefix/$file"
done
outside=$(cd "$dest" && find . ! -type d | grep -v "^\.$prefix/")
[ -z "$outside" ] || e2e_fail "cmake --install put files outside $prefix: $outside"
answer=$("$dest$prefix/bin/kartolino" --version | head -n 1)
[ "$answer" = "KARTOLINO ${version%-*}" ] || e2e_fail "installed --version says \"$answer\""

echo "package: built, checked, unpacked and run"
