#!/usr/bin/env bash
# SIGTERM, SIGHUP, SIGINT and SIGQUIT sent to the program at a menu, in a dialog, during a
# pause, while it prints (to a command that does not end, and into a pipe nobody reads) and in
# the middle of an address entry. Each time the program ends with 128 + the signal's number
# ("*Break*" for SIGINT), the shell gets the terminal back as it was, no address file has
# changed but by the addresses the entry had stored, and a print command is not left running.
source "$(dirname "$0")/lib.sh"

address_line() { address_record "Person$1" "M\x81ller" "Stra\xe1e $1" 5000 "K\x94ln"; }
for n in 1 2 3; do address_line $n; done >"$E2E_WORKDIR/KUNDEN.ETT"
# Printed, this list is larger than a pipe holds.
for ((n = 1; n <= 1200; n++)); do address_line $n; done >"$E2E_WORKDIR/GROSS.ETT"
for file in KUNDEN GROSS; do cp "$E2E_WORKDIR/$file.ETT" "$E2E_DIR/$file.expected"; done
mkfifo "$E2E_DIR/printer"
exec 3<>"$E2E_DIR/printer"  # the printer that is there but takes nothing

# The states a signal meets. Each leaves the program asleep in its wait.
at_menu() {
    send_keys d
    wait_for_text "Eingeben Adressen"
    wait_for_program_wait do_sys_poll
}
in_delete_dialog() {
    send_keys h
    wait_for_text "Verzeichnis"
    send_keys l
    wait_for_text "Welche Datei soll gelöscht"
    type_text kunden
    send_keys Enter
    wait_for_text "Datei «KUNDEN.ETT» löschen ?"
    wait_for_text "Sind Sie sicher?  < J/N >"
    wait_for_program_wait do_sys_poll
}
list_of() {
    open_address_file l "$1"
    send_keys Enter
    wait_for_text "< Shift  D >   Drucken"
    wait_for_text "Person1 "
}
in_print_dialog() {
    list_of kunden
    type_text D
    wait_for_text "L I S T E   D R U C K E N"
    wait_for_text "<  E  >  Endlos - Blatt"
    wait_for_program_wait do_sys_poll
}
# The 3-second note on a file without addresses (it is then left, empty, for the next look).
in_pause_file_missing() {
    open_address_file s neu
    send_keys Enter
    wait_for_text "Datei nicht gefunden"
    wait_for_program_wait do_sys_poll
}
# The second the list shows " Letzte Adresse " under its last page (here its first).
in_pause_last_address() {
    list_of kunden
    wait_for_text " Letzte Adresse "
    wait_for_program_wait do_sys_poll
}
# The list sent to a command that never ends: the program waits for its end.
printing_to_command() {
    list_of kunden
    type_text D
    wait_for_text "<  E  >  Endlos - Blatt"
    type_text e
    wait_for_program_wait do_sys_poll
}
# A list larger than the pipe into a printer that reads nothing: the program waits, with the
# terminal watched, for room in the pipe.
printing_into_full_pipe() {
    list_of gross
    type_text D
    wait_for_text "<  E  >  Endlos - Blatt"
    type_text e
    wait_for_program_wait do_sys_poll
    [ "$(stat -c %s "$E2E_WORKDIR/GROSS.ETT")" -gt 65536 ] || e2e_fail "GROSS is too small"
}
# One address stored, the next one begun.
in_entry() {
    local number=$(($(stat -c %s "$E2E_WORKDIR/KUNDEN.ETT") / 295 + 1)) field
    open_address_file e kunden
    send_keys Enter
    wait_for_text "Datei bereits vorhanden...KUNDEN.ETT"
    send_keys x
    wait_for_text "Adress - Nr.:   $number"
    for field in "Eva$number" Sommer "Am Hang $number" 1234 Ulm 07 "" "" "Kundin" "" "Ende"; do
        [ -n "$field" ] && type_text "$field"
        send_keys Enter
    done
    wait_for_text "Adress - Nr.:   $((number + 1))"
    address_record "Eva$number" Sommer "Am Hang $number" 1234 Ulm 07 "" "" Kundin "" Ende \
        >>"$E2E_DIR/KUNDEN.expected"
    type_text Hal
    wait_for_text "Hal"
    wait_for_program_wait do_sys_poll
}

# The print command that does not end; its processes carry this test's number.
print_command="sleep 30.$$"

# run_case STATE SIGNAL
run_case() {
    local state=$1 signal=$2 status printer="|$print_command"
    [ "$state" = printing_into_full_pipe ] && printer="$E2E_DIR/printer"
    restart_program "$printer"
    $state
    kill -s "$signal" "$(program_pid)"
    wait_for_exit
    status=$((128 + $(kill -l "$signal")))
    [ "$E2E_EXIT_STATUS" = "$status" ] ||
        e2e_fail "$state, SIG$signal: exit status $E2E_EXIT_STATUS, not $status"
    if [ "$signal" = INT ]; then
        pane_contains '*Break*' || e2e_fail "$state, SIGINT: no *Break*"
    else
        pane_contains '*Break*' && e2e_fail "$state, SIG$signal: *Break* shown"
    fi
    expect_terminal_restored
    for file in KUNDEN GROSS; do
        expect_same_bytes "$E2E_DIR/$file.expected" "$E2E_WORKDIR/$file.ETT"
    done
    local left
    mapfile -t left < <(pgrep -f "$print_command")
    if ((${#left[@]} > 0)); then
        kill "${left[@]}"
        e2e_fail "$state, SIG$signal: the print command was left running (${left[*]})"
    fi
    echo "ok: $state, SIG$signal"
}

# The pane's first run ends at once; each case starts the program anew.
e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
send_keys C-c
wait_for_exit

for signal in TERM HUP INT QUIT; do
    for state in at_menu in_delete_dialog in_print_dialog in_pause_file_missing \
        in_pause_last_address printing_to_command printing_into_full_pipe in_entry; do
        run_case "$state" "$signal"
    done
done
echo "PASS"
