#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments while addresses are typed in (mode
# "entry") or while a stored address is changed (mode "change"), and checks the address file
# after each kill: no record is torn, every address whose last field the program had taken is
# there byte for byte, and no other record differs from what was stored before.
#
#   e2e/kill_loop.sh KARTOLINO [RUNS] [entry|change|both] [SEED]
#
# Prints one line per run and the totals; exits 1 at the first run whose file is wrong.
set -u
binary=$1 runs=${2:-20} mode=${3:-both} seed=${4:-$$}
here=$(cd "$(dirname "$0")" && pwd)
RANDOM=$seed

# The addresses typed (UTF-8) and what the file holds for them (code page 437).
typed_address() {
    local i=$1
    printf '%s\n' "Jörg$i" "Müller-$i" "Hauptstraße $i" "$((1000 + i))" "Köln" "0221 $i" \
        "88$i" "0221 9$i" "Bemerkung $i" "Zweite Zeile $i" "Dritte Zeile $i"
}
stored_address() {
    local i=$1
    address_record "J\x94rg$i" "M\x81ller-$i" "Hauptstra\xe1e $i" "$((1000 + i))" "K\x94ln" \
        "0221 $i" "88$i" "0221 9$i" "Bemerkung $i" "Zweite Zeile $i" "Dritte Zeile $i"
}

# One run in a subshell of its own (lib.sh sets up and removes the tmux server per run).
# Prints "ok STORED/TYPED" or the failure.
run_once() (
    source "$here/lib.sh"
    local which=$1 fields=() kill_after pause_ms sent=0 confirmed=0 complete=0 count i f
    pause_ms=$((RANDOM % 120))
    if [ "$which" = change ]; then
        for i in 1 2 3; do stored_address "$i"; done >"$E2E_WORKDIR/KUNDEN.ETT"
        cp "$E2E_WORKDIR/KUNDEN.ETT" "$E2E_DIR/before.ETT"
    fi
    start_at_file_menu "$binary" >/dev/null
    if [ "$which" = entry ]; then
        send_keys e
        wait_for_text "Dateinamen eingeben" >/dev/null
        type_text kunden
        send_keys Enter
        wait_for_text "Adress - Nr.:   1" >/dev/null
        mapfile -t fields < <(for i in 1 2 3 4; do typed_address "$i"; done)
    else
        send_keys s
        wait_for_text "Dateinamen eingeben" >/dev/null
        type_text kunden
        send_keys Enter
        wait_for_text "Adress - Nr.:  1" >/dev/null
        send_keys x
        wait_for_text "Adress - Nr.:  2" >/dev/null
        send_keys a
        wait_for_text "Feld löschen" >/dev/null
        mapfile -t fields < <(typed_address 7)
    fi
    # Kill after a random number of fields, at a random moment inside the next one or right
    # after its Enter.
    kill_after=$((RANDOM % (${#fields[@]} + 1)))
    for f in "${fields[@]}"; do
        ((sent == kill_after)) && break
        type_text "$f"
        send_keys Enter
        sent=$((sent + 1))
        if [ "$which" = entry ] && ((sent % 11 == 0)); then
            complete=$((sent / 11))
            # Half the time the kill may come before the program has shown the next number.
            if ((RANDOM % 2 == 0 || sent != kill_after)); then
                wait_for_text "Adress - Nr.:   $((complete + 1))" >/dev/null
                confirmed=$complete
            fi
        fi
    done
    ((pause_ms > 0)) && [ "$sent" -lt "${#fields[@]}" ] && type_text "${fields[$sent]:0:3}"
    sleep "$(printf '0.%03d' "$pause_ms")"
    kill -KILL "$(program_pid)" 2>/dev/null
    wait_for_exit >/dev/null

    local file="$E2E_WORKDIR/KUNDEN.ETT" size
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    ((size % 295 == 0)) || { echo "torn record: $size bytes after $sent fields"; exit 1; }
    count=$((size / 295))
    if [ "$which" = entry ]; then
        ((count >= confirmed && count <= complete)) ||
            { echo "$count records, $confirmed confirmed, $complete typed"; exit 1; }
        for ((i = 1; i <= count; i++)); do stored_address "$i"; done >"$E2E_DIR/expected.ETT"
        cmp -s "$E2E_DIR/expected.ETT" "$file" || { echo "records differ after $sent fields"; exit 1; }
        echo "ok $count/$complete"
    else
        ((count == 3)) || { echo "change left $count records"; exit 1; }
        { stored_address 1; stored_address 7; stored_address 3; } >"$E2E_DIR/changed.ETT"
        if cmp -s "$E2E_DIR/before.ETT" "$file"; then
            echo "ok unchanged after $sent fields"
        elif ((sent == ${#fields[@]})) && cmp -s "$E2E_DIR/changed.ETT" "$file"; then
            echo "ok changed after $sent fields"
        else
            echo "record damaged after $sent fields"; exit 1
        fi
    fi
)

failed=0 SECONDS=0
for ((run = 1; run <= runs; run++)); do
    which=$mode
    [ "$mode" = both ] && { ((run % 2)) && which=entry || which=change; }
    result=$(run_once "$which" 2>&1 | tail -n 1)
    echo "run $run ($which): $result"
    case $result in ok*) ;; *) failed=$((failed + 1)) ;; esac
done
echo "$runs runs, $failed failed, $SECONDS s (seed $seed)"
[ "$failed" -eq 0 ]
