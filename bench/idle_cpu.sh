#!/usr/bin/env bash
# CPU time that the program uses while it waits for a key: starts it in an 80 x 25 tmux pane,
# waits until the title screen shows, lets it wait SECONDS (10) and reads utime + stime from
# /proc/PID/stat.
#
#   bench/idle_cpu.sh build/kartolino [SECONDS]
source "$(dirname "$0")/../e2e/lib.sh"

seconds=${2:-10}
e2e_start "$1"
wait_for_text "K A R T O L I N O"
pid=$(program_pid)
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before=$(ticks_of "$pid")
sleep "$seconds"
after=$(ticks_of "$pid")
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v all="$after" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "CPU time while waiting %d s for a key: %.3f s (goal < 0.05 s)\n", s, t / hz
    printf "CPU time since the start, start-up included: %.3f s\n", all / hz
}'
send_keys C-c
wait_for_exit
