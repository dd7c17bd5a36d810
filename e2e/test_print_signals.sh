#!/usr/bin/env bash
# Signals and keys while the program waits for a print command: Ctrl+C ends the program at once
# with "*Break*" and status 130 and ends the command too; SIGTSTP and SIGCONT sent quickly many
# times leave the program running and the print complete; Ctrl+Z stops it, and fg lets it
# finish the print. The same keys while a FIFO that takes nothing holds the print back.
source "$(dirname "$0")/lib.sh"

address_line() { address_record "Person$1" "M\x81ller" "Stra\xe1e $1" 5000 "K\x94ln"; }
for n in 1 2 3; do address_line $n; done >"$E2E_WORKDIR/KUNDEN.ETT"
# Printed, this list is larger than a pipe holds.
for ((n = 1; n <= 1200; n++)); do address_line $n; done >"$E2E_WORKDIR/GROSS.ETT"

# The list of KUNDEN sent to the printer; returns once the print command runs. The program then
# waits for it (in poll, where it also watches the terminal).
print_list() {
    open_address_file l "${2:-kunden}"
    send_keys Enter
    wait_for_text "< Shift  D >   Drucken"
    wait_for_text "Person1 "
    type_text D
    wait_for_text "<  E  >  Endlos - Blatt"
    type_text e
    [ -n "$1" ] || return 0
    local tries=100
    until pgrep -f "$1" >/dev/null; do
        ((--tries > 0)) || e2e_fail "the print command did not start"
        sleep 0.05
    done
}
program_state() { cut -d' ' -f3 "/proc/$(program_pid)/stat"; }
expect_state() {
    local tries=100
    until [ "$(program_state)" = "$1" ]; do
        ((--tries > 0)) || e2e_fail "the program's state is $(program_state), not $1"
        sleep 0.05
    done
}
# The print finished: the command has read the whole list, and the program is back at the main
# menu, taking keys.
expect_printed() {
    local tries=200
    until ! pgrep -f "$1" >/dev/null; do
        ((--tries > 0)) || e2e_fail "the print command did not end (program state $(program_state))"
        sleep 0.05
    done
    grep -q "Person3" "$E2E_DIR/printed" || e2e_fail "the list was not printed whole"
    [ "$(program_state)" != T ] ||
        e2e_fail "the program stays stopped: $(grep -E 'Sig|Shd' /proc/$(program_pid)/status | tr '\n' ' ')"
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    wait_for_program_wait do_sys_poll
}

e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
send_keys C-c
wait_for_exit

# Ctrl+C while the command runs.
command="sleep 15.$$"
restart_program "|$command"
print_list "$command"
wait_for_program_wait 'do_*' 
send_keys C-c
wait_for_exit 1
[ "$E2E_EXIT_STATUS" = 130 ] || e2e_fail "Ctrl+C: exit status $E2E_EXIT_STATUS, not 130"
pane_contains '*Break*' || e2e_fail "Ctrl+C: no *Break*"
if pgrep -f "$command" >/dev/null; then
    kill $(pgrep -f "$command")
    e2e_fail "Ctrl+C: the print command was left running"
fi
expect_terminal_restored
echo "ok: Ctrl+C while printing"

# SIGTSTP and SIGCONT, ten times quickly, to a program that waits for its command.
command="sleep 2.$$"
restart_program "|cat >'$E2E_DIR/printed'; $command"
print_list "$command"
wait_for_program_wait 'do_*' 
pid=$(program_pid)
for ((n = 0; n < 10; n++)); do
    kill -TSTP "$pid"
    kill -CONT "$pid"
done
expect_printed "$command"
[ "$(program_state)" != T ] || e2e_fail "SIGTSTP/SIGCONT: the program stays stopped"
echo "ok: SIGTSTP and SIGCONT while printing"

# Ctrl+Z while the command runs, then fg.
rm -f "$E2E_DIR/printed"
print_list "$command"
wait_for_program_wait 'do_*' 
send_keys C-z
expect_state T
pgrep -f "$command" >/dev/null || e2e_fail "Ctrl+Z: the program stopped only after the print"
wait_for_text 'e2e$'
send_keys fg Enter
expect_state S
expect_printed "$command"
echo "ok: Ctrl+Z while printing"
send_keys C-c
wait_for_exit

# A FIFO as the printer, held open by a reader that takes nothing until it is told to: Ctrl+Z
# and fg, then Ctrl+C while the list waits for room in the pipe.
mkfifo "$E2E_DIR/printer"
exec 3<>"$E2E_DIR/printer"
restart_program "$E2E_DIR/printer"
print_list "" gross
wait_for_program_wait do_sys_poll
send_keys C-z
expect_state T
wait_for_text 'e2e$'
send_keys fg Enter
expect_state S
wait_for_program_wait do_sys_poll
send_keys C-c
wait_for_exit 1
[ "$E2E_EXIT_STATUS" = 130 ] || e2e_fail "Ctrl+C into a full FIFO: exit status $E2E_EXIT_STATUS"
pane_contains '*Break*' || e2e_fail "Ctrl+C into a full FIFO: no *Break*"
expect_terminal_restored
exec 3<&-
echo "ok: Ctrl+Z and Ctrl+C while a FIFO holds the print back"
echo "PASS"
