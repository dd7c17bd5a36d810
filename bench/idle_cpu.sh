#!/usr/bin/env bash
# CPU time that the program uses while it waits for a key: starts it in an 80 x 25 tmux pane,
# waits until the title screen shows, lets it wait SECONDS (10) and reads the time it ran on a
# processor from /proc/PID/schedstat (nanoseconds; /proc/PID/stat counts only 10 ms ticks).
#
#   bench/idle_cpu.sh build/kartolino [SECONDS]
source "$(dirname "$0")/../e2e/lib.sh"

seconds=${2:-10}
e2e_start "$1"
wait_for_text "K A R T O L I N O"
pid=$(program_pid)
cpu_ns_of() { awk '{ print $1 }' "/proc/$1/schedstat"; }
before=$(cpu_ns_of "$pid")
sleep "$seconds"
after=$(cpu_ns_of "$pid")
awk -v t=$((after - before)) -v all="$after" -v s="$seconds" 'BEGIN {
    printf "CPU time while waiting %d s for a key: %.6f s (goal < 0.05 s)\n", s, t / 1e9
    printf "CPU time since the start, start-up included: %.6f s\n", all / 1e9
}'
send_keys C-c
wait_for_exit
