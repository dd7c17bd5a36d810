#!/usr/bin/env bash
# 20 runs of the kill loop: the program killed with SIGKILL at random moments while addresses
# are typed in and while one is changed; every stored address survives byte for byte.
exec bash "$(dirname "$0")/kill_loop.sh" "$1" 20 both
