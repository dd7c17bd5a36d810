# shellcheck shell=bash
# Helpers for the end-to-end tests: the real program in an 80 x 25 tmux pane.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start "$1"                      # the kartolino binary, run by a shell in the pane
#   wait_for_text "K A R T O L I N O"   # polls the pane; fails with its contents printed
#   send_keys Enter                     # tmux key names: Enter Escape Up F1 C-c ...
#   type_text "Müller"                  # literal text
#   send_keys Escape; wait_for_text ...  # see below
#   wait_for_exit; [ "$E2E_EXIT_STATUS" = 0 ]
#   e2e_start_second "$1"; use_pane second  # a second copy in a pane of its own; use_pane first
#
# The program's working directory is "$E2E_WORKDIR", a fresh temporary directory. Everything
# (tmux server, directory) is removed when the test ends.
#
# Escape: the program takes Escape followed within 25 ms by another character as a key
# sequence (or Alt+letter), so after `send_keys Escape` wait for its effect on the screen
# before sending the next key.

set -u

E2E_SOCKET="kartolino-e2e-$$-${RANDOM}"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kartolino-e2e.XXXXXX")
E2E_WORKDIR="$E2E_DIR/work"
E2E_TARGET="e2e:0.0"
E2E_STATE="$E2E_DIR"  # where the program of the pane in use leaves its pid and terminal modes
E2E_TERM=""
E2E_EXIT_STATUS=""
mkdir -p "$E2E_WORKDIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"; }

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1
    # The pane's processes may still be ending and writing for a moment.
    local tries=20
    until rm -rf "$E2E_DIR" 2>/dev/null || ((--tries == 0)); do sleep 0.05; done
}
trap e2e_cleanup EXIT

# Prints a message and the pane (both panes when there are two), and ends the test as failed.
e2e_fail() {
    echo "FAIL: $*" >&2
    local pane
    for pane in e2e:0.0 e2e2:0.0; do
        e2e_tmux has-session -t "${pane%%:*}" 2>/dev/null || continue
        echo "---- pane $pane$([ "$pane" = "$E2E_TARGET" ] && echo ' (in use)') ----" >&2
        e2e_tmux capture-pane -p -t "$pane" >&2 2>/dev/null
    done
    echo "--------------" >&2
    exit 1
}

# e2e_start BINARY [COLUMNS ROWS]: an interactive shell in a new pane of that size (80 x 25),
# which runs the binary in "$E2E_WORKDIR" and, when it ends, prints "[exit STATUS]" and its
# prompt "e2e$ " again.
e2e_start() {
    local binary=$1 columns=${2:-80} rows=${3:-25}
    E2E_TERM=xterm-256color
    infocmp tmux-256color >/dev/null 2>&1 && E2E_TERM=tmux-256color
    cat >"$E2E_DIR/tmux.conf" <<EOF
set -g status off
set -g default-terminal "$E2E_TERM"
set -g history-limit 1000
EOF
    e2e_open_pane e2e "$E2E_DIR" "$binary" "$columns" "$rows"
}

# e2e_start_second BINARY: after e2e_start, a second copy of the program in an 80 x 25 pane of
# its own (session "e2e2"), in the same working directory. The helpers talk to one pane at a
# time: `use_pane second` and `use_pane first` switch between them.
e2e_start_second() {
    local target=$E2E_TARGET state=$E2E_STATE
    mkdir -p "$E2E_DIR/second"
    use_pane second
    e2e_open_pane e2e2 "$E2E_DIR/second" "$1" 80 25
    E2E_TARGET=$target E2E_STATE=$state
}

# use_pane first|second: the pane that the helpers below send to, read and wait for.
use_pane() {
    case $1 in
    first) E2E_TARGET="e2e:0.0" E2E_STATE="$E2E_DIR" ;;
    second) E2E_TARGET="e2e2:0.0" E2E_STATE="$E2E_DIR/second" ;;
    *) e2e_fail "no pane $1" ;;
    esac
}

# e2e_open_pane SESSION STATE BINARY COLUMNS ROWS: the shell of one pane. Its program leaves
# its pid and the terminal modes before and after it in the folder STATE.
e2e_open_pane() {
    local session=$1 state=$2 binary=$3 columns=$4 rows=$5
    [ -x "$binary" ] || e2e_fail "no program at $binary"
    binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
    # The program's pid, its exit status and the terminal modes after it come from a small
    # script around it, so that a stopped (Ctrl+Z) and resumed program is still followed.
    cat >"$state/run" <<EOF
#!/bin/sh
sh -c 'echo \$\$ >"$state/pid"; exec "\$0"' "$binary"
status=\$?
echo "[exit \$status]"
stty -g >"$state/stty.after"
EOF
    chmod +x "$state/run"
    cat >"$state/bashrc" <<EOF
PS1='e2e\$ '
unset HISTFILE
cd "$E2E_WORKDIR"
stty -g >"$state/stty.before"
run_program() { "$state/run"; }
EOF
    e2e_tmux new-session -d -s "$session" -x "$columns" -y "$rows" \
        env -u TMUX TERM="$E2E_TERM" LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$E2E_DIR" \
        bash --noprofile --rcfile "$state/bashrc" -i ||
        e2e_fail "tmux did not start"
    wait_for_text 'e2e$' 10
    send_keys run_program Enter
}

# send_keys KEY...: tmux key names (Enter, Escape, Up, PageDown, F1, C-c, ...) and words.
send_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

# type_text TEXT: the text as it stands, each character one key.
type_text() { e2e_tmux send-keys -t "$E2E_TARGET" -l "$1"; }

# capture: the pane's text now; capture_colours: with the escape sequences of its colours.
capture() { e2e_tmux capture-pane -p -t "$E2E_TARGET"; }
capture_colours() { e2e_tmux capture-pane -p -e -t "$E2E_TARGET"; }

pane_contains() { capture | grep -qF -- "$1"; }

# wait_for_text TEXT [SECONDS]: polls the pane every 50 ms until TEXT shows (default 5 s).
wait_for_text() {
    local text=$1 timeout=${2:-5}
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        pane_contains "$text" && return 0
        sleep 0.05
    done
    e2e_fail "\"$text\" did not show within ${timeout} s"
}

# wait_for_gone TEXT [SECONDS]: polls until TEXT no longer shows.
wait_for_gone() {
    local text=$1 timeout=${2:-5}
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        pane_contains "$text" || return 0
        sleep 0.05
    done
    e2e_fail "\"$text\" still shows after ${timeout} s"
}

# wait_for_exit [SECONDS]: waits until the program has ended and sets E2E_EXIT_STATUS.
wait_for_exit() {
    wait_for_text '[exit ' "${1:-5}"
    E2E_EXIT_STATUS=$(capture | sed -n 's/^\[exit \([0-9]*\)\]$/\1/p' | tail -n 1)
}

# program_pid: the process id of the running program.
program_pid() {
    local tries=100
    while ((tries-- > 0)); do
        [ -s "$E2E_STATE/pid" ] && { cat "$E2E_STATE/pid"; return 0; }
        sleep 0.05
    done
    e2e_fail "the program did not start"
}

# restart_program [PRINTER]: after the program has ended, runs it again in its pane (with that
# KARTOLINO_PRINTER) and passes the title screen to the main screen.
restart_program() {
    rm -f "$E2E_STATE/pid" "$E2E_STATE/stty.after"
    send_keys clear Enter
    wait_for_gone '[exit '
    if (($# > 0)); then
        type_text "KARTOLINO_PRINTER='$1' run_program"
    else
        type_text run_program
    fi
    send_keys Enter
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
}

# open_address_file KEY NAME: from the main screen, the function KEY of the menu "Datei", NAME
# typed at its file prompt (either one); the Enter is left to the caller.
open_address_file() {
    local tries=100
    send_keys d
    wait_for_text "Eingeben Adressen"
    send_keys "$1"
    until capture | grep -qE 'Dateinamen eingeben|Datei\.{9}'; do
        ((--tries > 0)) || e2e_fail "no file prompt within 5 s"
        sleep 0.05
    done
    type_text "$2"
}

# choose_label_settings SIZE BORDER FONT: answers the three dialogs of label printing, e.g.
# 2 r n (size 2, framed, near-letter quality).
choose_label_settings() {
    wait_for_text "« Etikettengröße »"
    send_keys "$1"
    wait_for_text "« Etikettenrand »"
    send_keys "$2"
    wait_for_text "(N)LQ oder (D)raft"
    send_keys "$3"
}

# read_calls: how many read() calls the running program has made so far (its /proc io count).
read_calls() { sed -n 's/^syscr: //p' "/proc/$(program_pid)/io"; }

# wait_for_program_wait KERNEL_FUNCTION [READS [SECONDS]]: polls until the program sleeps in
# the kernel function that the pattern names (do_sys_poll: a key wait or a pause; do_wait: a
# command's end; '*pipe_write': a pipe nobody reads) after more than READS read() calls, i.e.
# once it has taken the keys sent after read_calls gave READS.
wait_for_program_wait() {
    local function=$1 reads=${2:--1} timeout=${3:-5} pid state taken
    local tries=$((timeout * 20))
    pid=$(program_pid)
    while ((tries-- > 0)); do
        # State S and the function: asleep there, not just passing through.
        state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)
        taken=$(read_calls 2>/dev/null)
        # shellcheck disable=SC2053 # the function is a pattern
        if [ "$state" = S ] && [[ $(cat "/proc/$pid/wchan" 2>/dev/null) == $function ]] &&
            ((${taken:-0} > reads)); then
            return 0
        fi
        sleep 0.05
    done
    e2e_fail "the program did not come to wait in $function within ${timeout} s"
}

# expect_terminal_restored: after the program has ended, the shell has the terminal as before
# it: the normal screen, the cursor shown, the same modes, and it reads and echoes a line.
# Before running the program again, remove "$E2E_STATE/stty.after" (and "$E2E_STATE/pid").
expect_terminal_restored() {
    local tries=100
    wait_for_text 'e2e$'
    # The modes after the program are taken once it has ended.
    until [ -s "$E2E_STATE/stty.after" ] || ((--tries == 0)); do sleep 0.05; done
    [ "$(pane_state '#{alternate_on}')" = 0 ] || e2e_fail "the alternate screen is still on"
    [ "$(pane_state '#{cursor_flag}')" = 1 ] || e2e_fail "the cursor is still hidden"
    cmp -s "$E2E_STATE/stty.before" "$E2E_STATE/stty.after" ||
        e2e_fail "terminal modes changed: $(cat "$E2E_STATE/stty.before") -> $(cat "$E2E_STATE/stty.after")"
    # shellcheck disable=SC2016 # the shell in the pane computes it
    type_text 'echo $((6 * 7))'
    send_keys Enter
    wait_for_text '42'
}

# resize_pane COLUMNS ROWS
resize_pane() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

# pane_state FORMAT: a tmux format of the pane, e.g. '#{cursor_flag} #{alternate_on}'.
pane_state() { e2e_tmux display-message -p -t "$E2E_TARGET" "$1"; }

# address_record FIELD...: one 295-byte address record, the eleven fields left-justified and
# blank-filled to their widths. Fields are code page 437 bytes (printf escapes such as '\x81'
# for "ü").
address_record() {
    local LC_ALL=C widths=(15 15 30 4 15 12 12 12 60 60 60) i text
    for i in "${!widths[@]}"; do
        text=$(printf '%b' "${1:-}")
        printf '%s%*s' "$text" $((widths[i] - ${#text})) ''
        shift || true
    done
}

# expect_same_bytes EXPECTED FOUND: fails, showing both, unless the two files are equal.
expect_same_bytes() {
    cmp -s "$1" "$2" && return 0
    echo "expected:" >&2; LC_ALL=C od -An -c "$1" >&2
    echo "found:" >&2; LC_ALL=C od -An -c "$2" >&2
    e2e_fail "$2 does not hold the expected bytes"
}

# start_at_file_menu PROGRAM: starts the program, passes the title screen and opens "Datei".
start_at_file_menu() {
    e2e_start "$1"
    wait_for_text "Weiter mit einer Taste"
    send_keys x
    wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
    send_keys d
    wait_for_text "Eingeben Adressen"
}
