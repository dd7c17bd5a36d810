#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments while addresses are typed in (mode
# "entry") or while a stored address is changed (mode "change"), and checks the address file
# after each kill: no record is torn, every address whose last field the program had taken is
# there byte for byte, and no other record differs from what was stored before.
#
# Mode "import" ends kartolino-import with SIGKILL, SIGTERM, SIGINT or SIGHUP at a random moment
# while it imports a CSV file of ROWS rows (500,000 unless set) onto an address file of 5,000
# records (half the time with a partial record at its end): afterwards the file must be byte
# for byte the old one or the old one with all the new records, the exit status must say so,
# and after a SIGTERM, SIGINT or SIGHUP no new version may be left beside it. One that a
# SIGKILL leaves (only in the moment between its link and its rename, or where the file system
# has no unnamed files) must go with the next import.
#
#   e2e/kill_loop.sh KARTOLINO [RUNS (or N=RUNS)] [entry|change|both] [SEED]
#   e2e/kill_loop.sh KARTOLINO-IMPORT [RUNS (or N=RUNS)] import [SEED]
#
# Prints one line per run and the totals; exits 1 at the first run whose file is wrong.
set -u
binary=$1 runs=${2:-${N:-20}} mode=${3:-both} seed=${4:-$$}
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

# The data of the import runs, made once: the address file before (with and without a partial
# record at its end), the CSV, and the file after a whole import of it; and how long one takes.
import_setup() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kartolino-import-kill.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    local rows=${ROWS:-500000} tail start
    binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
    awk 'BEGIN { print "Vorname,Nachname,Straße,PLZ,Ort"
                 for (i = 1; i <= 5000; i++) printf "Alt%d,Bestand,Weg %d,%04d,Ulm\n", i, i, i }' \
        >"$work/alt.csv"
    awk -v n="$rows" 'BEGIN { print "Vorname,Nachname,Straße,PLZ,Ort"
        for (i = 1; i <= n; i++) printf "Neu%d,Müller,Gasse %d,%04d,Köln\n", i, i, i % 10000 }' \
        >"$work/neu.csv"
    (cd "$work" && "$binary" alt alt.csv 2>/dev/null) || { echo "no address file made"; exit 1; }
    for tail in 0 1; do
        mkdir "$work/ref$tail"
        cp "$work/ALT.ETT" "$work/before$tail.ETT"
        ((tail)) && printf 'Rest' >>"$work/before$tail.ETT"
        cp "$work/before$tail.ETT" "$work/ref$tail/KUNDEN.ETT"
        (cd "$work/ref$tail" && "$binary" kunden ../neu.csv 2>/dev/null) ||
            { echo "the whole import failed"; exit 1; }
        mv "$work/ref$tail/KUNDEN.ETT" "$work/after$tail.ETT"
    done
    # The longest of three whole runs as the loop makes them, each after the last one's data.
    import_ms=0
    for tail in 0 1 0; do
        rm -rf "$work/run" && mkdir "$work/run" && cp "$work/before$tail.ETT" "$work/run/KUNDEN.ETT"
        start=$EPOCHREALTIME
        (cd "$work/run" && exec env "$binary" kunden ../neu.csv 2>/dev/null)
        start=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
        ((start > import_ms)) && import_ms=$start
        cmp -s "$work/after$tail.ETT" "$work/run/KUNDEN.ETT" || { echo "imports differ"; exit 1; }
    done
    echo "a whole import of $rows rows onto 5,000 records takes up to ${import_ms} ms"
}

# One import run, ended by a signal. Prints "ok before|after SIGNAL ..." or the failure.
import_once() {
    local tail=$((RANDOM % 2)) signals=(KILL KILL TERM INT HUP) signal delay status state
    local dir="$work/run" hidden number
    signal=${signals[RANDOM % ${#signals[@]}]}
    # Half the runs end somewhere in the whole import, the others near its end, where the new
    # file is synced and takes the old one's place.
    if ((RANDOM % 2)); then
        delay=$((RANDOM * 32768 + RANDOM))
        delay=$((delay % (import_ms * 12 / 10 + 1)))
    else
        delay=$((import_ms * 8 / 10 + (RANDOM % (import_ms * 4 / 10 + 1))))
    fi
    rm -rf "$dir" && mkdir "$dir" && cp "$work/before$tail.ETT" "$dir/KUNDEN.ETT"
    # A background command of a script starts with SIGINT ignored, and the import leaves an
    # ignored signal so: it gets its default back here, as a command typed in a terminal has it.
    (cd "$dir" && exec env --default-signal=INT "$binary" kunden ../neu.csv 2>../err) &
    local pid=$!
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    kill -"$signal" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    number=$(kill -l "$signal")
    if cmp -s "$work/before$tail.ETT" "$dir/KUNDEN.ETT"; then
        state=before
        ((status == 128 + number)) || { echo "unchanged, but exit status $status"; return 1; }
        # Before its handlers are set the signal's default ends it without a word.
        if [ "$signal" != KILL ] && [ -s "$work/err" ] &&
            ! grep -q "ended by SIG$signal: nothing imported, KUNDEN.ETT is unchanged" "$work/err"; then
            echo "unchanged after SIG$signal, but: $(cat "$work/err")"
            return 1
        fi
    elif cmp -s "$work/after$tail.ETT" "$dir/KUNDEN.ETT"; then
        state=after
        ((status == 0 || status == 128 + number)) || { echo "imported, but exit status $status"; return 1; }
    else
        echo "torn: $(stat -c %s "$dir/KUNDEN.ETT") bytes after SIG$signal at ${delay} ms"
        return 1
    fi
    hidden=$(cd "$dir" && find . -maxdepth 1 -name '.KUNDEN.ETT.*' | wc -l)
    if ((hidden > 0)); then
        [ "$signal" = KILL ] || { echo "$hidden new versions left after SIG$signal"; return 1; }
        left=$((left + hidden))
        (cd "$dir" && "$binary" kunden ../alt.csv 2>/dev/null) || { echo "no import after"; return 1; }
        hidden=$(cd "$dir" && find . -maxdepth 1 -name '.KUNDEN.ETT.*' | wc -l)
        ((hidden == 0)) || { echo "the next import left $hidden new versions"; return 1; }
    fi
    echo "ok $state SIG$signal at ${delay} ms (status $status)"
    [ "$state" = before ] && kept=$((kept + 1)) || imported=$((imported + 1))
}

failed=0 SECONDS=0
if [ "$mode" = import ]; then
    kept=0 imported=0 left=0
    import_setup
    for ((run = 1; run <= runs; run++)); do
        import_once >"$work/result" 2>&1
        ok=$?
        echo "run $run (import): $(tail -n 1 "$work/result")"
        ((ok == 0)) || failed=$((failed + 1))
    done
    echo "$runs runs: $kept as before, $imported with all new records, $failed torn or wrong;" \
        "$left new versions left by SIGKILL, all removed by the next import; $SECONDS s (seed $seed)"
    [ "$failed" -eq 0 ]
    exit
fi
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
