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

# Prints a message and the pane, and ends the test as failed.
e2e_fail() {
    echo "FAIL: $*" >&2
    echo "---- pane ----" >&2
    e2e_tmux capture-pane -p -t "$E2E_TARGET" >&2 2>/dev/null
    echo "--------------" >&2
    exit 1
}

# e2e_start BINARY [COLUMNS ROWS]: an interactive shell in a new pane of that size (80 x 25),
# which runs the binary in "$E2E_WORKDIR" and, when it ends, prints "[exit STATUS]" and its
# prompt "e2e$ " again.
e2e_start() {
    local binary=$1 columns=${2:-80} rows=${3:-25} term=xterm-256color
    [ -x "$binary" ] || e2e_fail "no program at $binary"
    binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
    infocmp tmux-256color >/dev/null 2>&1 && term=tmux-256color
    cat >"$E2E_DIR/tmux.conf" <<EOF
set -g status off
set -g default-terminal "$term"
set -g history-limit 1000
EOF
    # The program's pid, its exit status and the terminal modes after it come from a small
    # script around it, so that a stopped (Ctrl+Z) and resumed program is still followed.
    cat >"$E2E_DIR/run" <<EOF
#!/bin/sh
sh -c 'echo \$\$ >"$E2E_DIR/pid"; exec "\$0"' "$binary"
status=\$?
echo "[exit \$status]"
stty -g >"$E2E_DIR/stty.after"
EOF
    chmod +x "$E2E_DIR/run"
    cat >"$E2E_DIR/bashrc" <<EOF
PS1='e2e\$ '
unset HISTFILE
cd "$E2E_WORKDIR"
stty -g >"$E2E_DIR/stty.before"
run_program() { "$E2E_DIR/run"; }
EOF
    e2e_tmux new-session -d -s e2e -x "$columns" -y "$rows" \
        env -u TMUX TERM="$term" LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$E2E_DIR" \
        bash --noprofile --rcfile "$E2E_DIR/bashrc" -i ||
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
        [ -s "$E2E_DIR/pid" ] && { cat "$E2E_DIR/pid"; return 0; }
        sleep 0.05
    done
    e2e_fail "the program did not start"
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
