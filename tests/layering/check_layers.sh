#!/usr/bin/env bash
# Checks that every include of the program's folders points down the layers:
#
#   app                          the program: may include every layer below
#   records  output  diskutil    the functions; output prints records, so it may include them;
#                                records know nothing of printing, diskutil nothing of records
#   screen                       the screen kit
#   platform                     the machine; its file and record part includes nothing else of
#                                the platform
#   tools                        the companion tools: the platform's file and record part only
#
# Only the platform's terminal part includes the terminal's and the pseudo-terminal's system
# headers. Tests, fuzz targets and benchmarks may include anything and are not read.
#
# Usage: check_layers.sh ROOT NAME...   (NAME: the platform's file and record part, as "Files"
# for platform/Files.h). Prints each include that points the wrong way; exit status 1 if any.
set -euo pipefail
root=$1
shift
declare -A filePart=()
for name in "$@"; do filePart[$name]=1; done

declare -A allowed=(
    [platform]="platform"
    [screen]="platform screen"
    [records]="platform screen records"
    [output]="platform screen records output"
    [diskutil]="platform screen diskutil"
    [app]="platform screen records output diskutil app"
    [tools]="platform tools"
)
includeLine='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
terminalHeaders='^(curses\.h|ncurses\.h|ncursesw/.*|term\.h|pty\.h)$'

# The part of the platform a header belongs to: "files" or "terminal".
partOf() {
    local base=${1##*/}
    base=${base%.*}
    if [ -n "${filePart[$base]:-}" ]; then echo files; else echo terminal; fi
}

wrong=0
report() {
    local where=$1
    shift
    echo "$where: $*" >&2
    wrong=1
}

for layer in "${!allowed[@]}"; do
    [ -d "$root/$layer" ] || continue
    while IFS= read -r -d '' file; do
        relative=${file#"$root"/}
        part=
        [ "$layer" = platform ] && part=$(partOf "$relative")
        lineNumber=0
        while IFS= read -r line; do
            lineNumber=$((lineNumber + 1))
            [[ $line =~ $includeLine ]] || continue
            kind=${BASH_REMATCH[1]}
            target=${BASH_REMATCH[2]}
            where="$relative:$lineNumber"
            if [ "$kind" = "<" ]; then
                if [[ $target =~ $terminalHeaders ]] && [ "$part" != terminal ]; then
                    report "$where" "includes <$target>: only the platform's terminal part may"
                fi
                continue
            fi
            # A quoted include without a folder is a file beside this one.
            [[ $target == */* ]] || target="$layer/$target"
            folder=${target%%/*}
            if [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
                report "$where" "includes \"$target\": $layer may include ${allowed[$layer]// /, }"
            elif [ "$folder" = platform ] && [ "$(partOf "$target")" = terminal ] &&
                { [ "$layer" = tools ] || [ "$part" = files ]; }; then
                who=tools
                [ "$part" = files ] && who="the platform's file and record part"
                report "$where" "includes \"$target\" of the platform's terminal part: $who may" \
                    "include only the file and record part"
            fi
        done <"$file"
    done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
exit $wrong
