#!/usr/bin/env bash
# The arguments of the real program: --help and --version (with the licence) answer on standard
# output and end with 0; every other argument gives the usage on standard error and 2, and
# starts nothing.
#   test_command_line.sh PROGRAM VERSION
source "$(dirname "$0")/../support/checks.sh"
program=$(realpath "$1") version=$2

# run ARGUMENT...: the program with these arguments, its standard streams and status kept.
run() {
    (cd "$work" && "$program" "$@" >"$work/out" 2>"$work/err" </dev/null)
    status=$?
}

expect_help_in() {
    local stream=$1 call=$2 text
    for text in "Aufruf: kartolino" "Adressverwaltung" KARTOLINO_PRINTER KARTOLINO_DRIVE_A \
        COMSPEC "man kartolino"; do
        grep -qF -- "$text" "$work/$stream" || fail "$call: \"$text\" missing on $stream"
    done
}

# Arguments (one per line, words separated by blanks) that answer with the help, the version.
while read -r -a arguments; do
    run "${arguments[@]}"
    call="kartolino ${arguments[*]}"
    [ "$status" = 0 ] || fail "$call: status $status, not 0"
    expect_help_in out "$call"
    [ -s "$work/err" ] && fail "$call: wrote to standard error: $(cat "$work/err")"
done <<'CASES'
--help
--help --version
--help --help
CASES

# The version: name and version on the first line, then the licence.
licence="Lizenz GPLv3+: GNU GPL Version 3 oder neuer <https://gnu.org/licenses/gpl.html>"
while read -r -a arguments; do
    run "${arguments[@]}"
    call="kartolino ${arguments[*]}"
    [ "$status" = 0 ] || fail "$call: status $status, not 0"
    [ "$(head -n 1 "$work/out")" = "KARTOLINO $version" ] ||
        fail "$call: printed \"$(head -n 1 "$work/out")\", not \"KARTOLINO $version\""
    grep -qxF -- "$licence" "$work/out" ||
        fail "$call: does not name the licence: $(cat "$work/out")"
    [ -s "$work/err" ] && fail "$call: wrote to standard error"
done <<'CASES'
--version
--version --help
CASES

# Mistakes: an unknown option, a short one, a file name, a good option with a bad one behind
# it, an empty argument, and the end-of-options marker.
bad_calls=("--hilfe" "-h" "kunden" "--help extra" "" "--" "--version=2")
for call in "${bad_calls[@]}"; do
    if [ -z "$call" ]; then run ""; else read -r -a arguments <<<"$call"; run "${arguments[@]}"; fi
    [ "$status" = 2 ] || fail "kartolino '$call': status $status, not 2"
    [ -s "$work/out" ] && fail "kartolino '$call': wrote to standard output"
    expect_help_in err "kartolino '$call'"
    grep -qF -- "unbekanntes Argument" "$work/err" || fail "kartolino '$call': no reason given"
done
# The first wrong argument is named.
run --help -x --y
grep -qF -- "»-x«" "$work/err" || fail "kartolino --help -x --y: does not name -x"
# Nothing was started: no name memory, no spool file.
[ -z "$(ls -A "$work" | grep -v '^out$\|^err$')" ] || fail "the calls left files: $(ls "$work")"

# A help that cannot be written is no success.
if [ -w /dev/full ]; then
    "$program" --help >/dev/full 2>/dev/null
    status=$?
    [ "$status" = 1 ] || fail "kartolino --help >/dev/full: status $status, not 1"
fi

finish "command line: all cases pass"
