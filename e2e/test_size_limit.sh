#!/usr/bin/env bash
# A change under a file size limit (ulimit -f 1 in sh: 512 bytes, inside record 2) in a real
# terminal: storing record 2 of three fails as on a full disk (nothing shown, a key, then the
# title screen), and the address file is byte for byte as before. The system alone would write
# bytes 295 to 511 of the record and refuse the rest.
source "$(dirname "$0")/lib.sh"

for name in Anna Berta Carla; do address_record "$name" Schmidt; done >"$E2E_WORKDIR/KUNDEN.ETT"
cp "$E2E_WORKDIR/KUNDEN.ETT" "$E2E_DIR/before.ETT"

# The pane's first run ends at once; the second runs under the limit.
e2e_start "$1"
wait_for_text "Weiter mit einer Taste"
kill -TERM "$(program_pid)"
wait_for_exit
rm -f "$E2E_STATE/pid" "$E2E_STATE/stty.after"
send_keys clear Enter
wait_for_gone '[exit '
type_text "sh -c 'ulimit -f 1 && exec \"\$0\"' \"$E2E_STATE/run\""
send_keys Enter
wait_for_text "Weiter mit einer Taste"
[ "$(sed -n 's/^Max file size *\([0-9]*\) .*/\1/p' "/proc/$(program_pid)/limits")" = 512 ] ||
    e2e_fail "the program does not run under a limit of 512 bytes"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

open_address_file s kunden
send_keys Enter
wait_for_text "Adress - Nr.:  1"
send_keys x
wait_for_text "Adress - Nr.:  2"
wait_for_text "Berta"
send_keys a
wait_for_text "Feld löschen"
wait_for_gone "Adress - Nr.:"
for text in Bernadette Schmidt-Lang 'Neue Str. 1' 5300 Bonn; do
    type_text "$text"
    send_keys Enter
done
reads=$(read_calls)
send_keys Enter  # on the empty telephone field: stores the record
wait_for_program_wait do_sys_poll "$reads"
# The trap waits over the change screen as the failure left it.
pane_contains "Feld löschen" || e2e_fail "the change screen did not stay"
pane_contains "Adress - Nr.:" && e2e_fail "the change was stored under the limit"
expect_same_bytes "$E2E_DIR/before.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
send_keys x
wait_for_text "Weiter mit einer Taste"
send_keys x
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
[ "$E2E_EXIT_STATUS" = 0 ] || e2e_fail "exit status $E2E_EXIT_STATUS"
expect_same_bytes "$E2E_DIR/before.ETT" "$E2E_WORKDIR/KUNDEN.ETT"
echo "PASS"
