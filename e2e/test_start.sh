#!/usr/bin/env bash
# The program starts in an 80 x 25 pane with its title screen, asks for a larger window when
# the pane is too small, gives the terminal to the shell on Ctrl+Z and back, survives a byte
# that makes no character, and leaves the terminal intact after Ctrl+C, SIGTERM and SIGQUIT.
source "$(dirname "$0")/lib.sh"

e2e_start "$1"
wait_for_text "K A R T O L I N O"
wait_for_text "Weiter mit einer Taste"

# Too small: the notice instead of the screen; large enough again: the screen repainted.
resize_pane 70 20
wait_for_text "Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern"
wait_for_gone "K A R T O L I N O"
resize_pane 80 25
wait_for_text "K A R T O L I N O"
wait_for_text "Weiter mit einer Taste"
wait_for_gone "mindestens 80 x 25"

# Ctrl+Z hands the terminal back to the shell; fg brings the screen back whole.
send_keys C-z
wait_for_text 'Stopped'
[ "$(pane_state '#{alternate_on}')" = 0 ] || e2e_fail "the stopped program kept the screen"
send_keys fg Enter
wait_for_text "K A R T O L I N O"
wait_for_text "Weiter mit einer Taste"

# A byte that makes no character (a Latin-1 "ä") is a key the code page lacks: a beep, and the
# program goes on; the key right after it is not lost and leaves the title screen.
send_keys -H e4 78
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

send_keys C-c
wait_for_exit
[ "$E2E_EXIT_STATUS" = 130 ] || e2e_fail "exit status $E2E_EXIT_STATUS after Ctrl+C, not 130"
pane_contains '*Break*' || e2e_fail "no *Break* after Ctrl+C"
expect_terminal_restored

# A termination signal ends the program the same orderly way, with status 128 + 15.
rm -f "$E2E_DIR/pid" "$E2E_DIR/stty.after"
send_keys clear Enter
send_keys run_program Enter
wait_for_text "K A R T O L I N O"
kill -TERM "$(program_pid)"
wait_for_exit
[ "$E2E_EXIT_STATUS" = 143 ] || e2e_fail "exit status $E2E_EXIT_STATUS after SIGTERM, not 143"
expect_terminal_restored

# SIGQUIT likewise (Ctrl+\ where the terminal makes it a signal), with status 128 + 3.
rm -f "$E2E_DIR/pid" "$E2E_DIR/stty.after"
send_keys clear Enter
send_keys run_program Enter
wait_for_text "K A R T O L I N O"
kill -QUIT "$(program_pid)"
wait_for_exit
[ "$E2E_EXIT_STATUS" = 131 ] || e2e_fail "exit status $E2E_EXIT_STATUS after SIGQUIT, not 131"
expect_terminal_restored
