# What the shell checks share, sourced by each: `fail MESSAGE` counts a failure and the check
# goes on; `finish SUMMARY` ends the script, with status 1 when anything failed, else with the
# summary line. `work` is a temporary folder, removed when the script ends.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/kartolino-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    [ "$failures" = 0 ] || exit 1
    echo "$*"
}
