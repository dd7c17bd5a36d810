#!/usr/bin/env bash
# CPU time that the program uses while it waits (goal under 0.05 s each): at the main menu for
# SECONDS (10), in a field of the address entry (the first name's input line waiting for a key)
# for SECONDS, and during the 3-second notice "Datei nicht gefunden " that the browser shows for
# a new, empty address file. Each of RUNS (5) runs starts the program in a fresh 80 x 25 tmux
# pane and passes the three waits in turn; a wait is measured once the program sleeps in the
# kernel (poll), from /proc/PID/schedstat (nanoseconds on a processor; /proc/PID/stat counts
# only 10 ms ticks). The notice is measured from when it shows until it has gone, as tmux
# shows the pane every 50 ms. Prints each run and the medians, and the program's peak memory.
#
#   bench/idle_cpu.sh build/kartolino [SECONDS [RUNS]]
source "$(dirname "$0")/../e2e/lib.sh"

program=$1 seconds=${2:-10} runs=${3:-5}

cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
now_ns() { date +%s%N; }

# wait_until_asleep PID: until the program sleeps in poll (a key wait or a pause).
wait_until_asleep() {
    local tries=250
    while ((tries-- > 0)); do
        if [ "$(cut -d' ' -f3 "/proc/$1/stat")" = S ] &&
            [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = do_sys_poll ]; then
            return 0
        fi
        sleep 0.02
    done
    e2e_fail "the program did not come to wait in poll"
}

# measure_idle PID: the CPU nanoseconds of PID in the next SECONDS.
measure_idle() {
    local before
    wait_until_asleep "$1"
    before=$(cpu_ns "$1")
    sleep "$seconds"
    echo $(($(cpu_ns "$1") - before))
}

results=()
for ((run = 1; run <= runs; run++)); do
    rm -f "$E2E_DIR/pid" "$E2E_WORKDIR"/*
    e2e_start "$program"
    wait_for_text "Weiter mit einer Taste"
    pid=$(program_pid)
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    menu=$(measure_idle "$pid")

    send_keys d
    wait_for_text "Eingeben Adressen"
    send_keys e
    wait_for_text "Dateinamen eingeben....."
    type_text bench
    send_keys Enter
    wait_for_text "Eingabe beenden mit  < CR >"
    field=$(measure_idle "$pid")
    send_keys Enter  # an empty first name ends the entry
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"

    send_keys d
    wait_for_text "Eingeben Adressen"
    send_keys s
    wait_for_text "Datei........."  # the name memory offers BENCH
    type_text leer
    send_keys Enter
    wait_for_text "Datei nicht gefunden"
    pause_start=$(now_ns) pause_cpu=$(cpu_ns "$pid")
    wait_for_gone "Datei nicht gefunden"
    pause_ns=$(($(now_ns) - pause_start)) pause_cpu=$(($(cpu_ns "$pid") - pause_cpu))

    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    send_keys C-c
    wait_for_exit
    e2e_tmux kill-server >/dev/null 2>&1
    awk -v r="$run" -v m="$menu" -v f="$field" -v p="$pause_cpu" -v w="$pause_ns" -v k="$peak" \
        'BEGIN { printf "run %d: main menu %.6f s, field %.6f s, notice %.6f s (shown %.2f s); peak %d KB\n",
                 r, m / 1e9, f / 1e9, p / 1e9, w / 1e9, k }'
    results+=("$menu $field $pause_cpu $pause_ns $peak")
done

printf '%s\n' "${results[@]}" | awk -v s="$seconds" -v n="$runs" '
    { for (i = 1; i <= 5; i++) v[i, NR] = $i }
    function median(col,    a, i, j, t) {
        for (i = 1; i <= NR; i++) a[i] = v[col, i]
        for (i = 2; i <= NR; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return a[int((NR + 1) / 2)]
    }
    END {
        printf "Medians of %d runs (goal < 0.05 s each):\n", n
        printf "  %-32s %.6f s CPU\n", "at the main menu for " s " s:", median(1) / 1e9
        printf "  %-32s %.6f s CPU\n", "in a field for " s " s:", median(2) / 1e9
        printf "  %-32s %.6f s CPU (shown %.2f s)\n", "during the 3-second notice:", median(3) / 1e9, median(4) / 1e9
        printf "  %-32s %d KB (VmHWM)\n", "peak memory of the program:", median(5)
    }'
