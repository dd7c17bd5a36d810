#!/usr/bin/env bash
# The layering check on a small tree of its own: it passes the tree as it stands, and fails,
# naming the file and line, for each include planted against the layers.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree with one file per layer, each including what it may.
tree=$work/tree
mkdir -p "$tree"/{platform,screen,records,output,diskutil,app,tools,tests,fuzz}
printf '#include <cstdio>\n#include "platform/Failure.h"\n' >"$tree/platform/Files.cpp"
printf '#include "platform/Files.h"\n#include <curses.h>\n#include <pty.h>\n' \
    >"$tree/platform/Console.cpp"
printf '#include "platform/Console.h"\n' >"$tree/screen/Frame.cpp"
printf '#include "screen/Frame.h"\n#include "platform/Files.h"\n' >"$tree/records/Browser.cpp"
printf '#include "records/Browser.h"\n#include "Labels.h"\n' >"$tree/output/Labels.cpp"
printf '#include "screen/Frame.h"\n' >"$tree/diskutil/Dialogs.cpp"
printf '#include "output/Labels.h"\n#include "diskutil/Dialogs.h"\n' >"$tree/app/Menus.cpp"
printf '#include "platform/Files.h"\n#include "tools/Csv.h"\n' >"$tree/tools/Csv.cpp"
printf '#include "app/Menus.h"\n#include <curses.h>\n' >"$tree/tests/MenusTest.cpp"
printf '#include "support/Rig.h"\n#include "tools/Csv.h"\n' >"$tree/fuzz/fuzz_csv.cpp"
filePart=(Failure Files)

failed=0
if ! out=$(bash "$check" "$tree" "${filePart[@]}" 2>&1); then
    echo "FAIL: the allowed tree was refused:"$'\n'"$out"
    failed=1
fi

# file|included line: each must be refused.
plants=(
    'records/Browser.cpp|#include "app/Menus.h"'
    'records/Browser.cpp|#include "output/Labels.h"'
    'diskutil/Dialogs.cpp|#include "records/Browser.h"'
    'screen/Frame.cpp|#include "records/Browser.h"'
    'platform/Console.cpp|#include "screen/Frame.h"'
    'platform/Files.cpp|#include "platform/Console.h"'
    'platform/Files.cpp|#  include <curses.h>'
    'tools/Csv.cpp|#include "platform/Console.h"'
    'tools/Csv.cpp|#include "screen/Frame.h"'
    'output/Labels.cpp|#include <ncursesw/curses.h>'
    'app/Menus.cpp|#include "support/Rig.h"'
    'app/Menus.cpp|#include "tools/Csv.h"'
)
for plant in "${plants[@]}"; do
    file=${plant%%|*}
    line=${plant#*|}
    rm -rf "$work/planted"
    cp -r "$tree" "$work/planted"
    printf '%s\n' "$line" >>"$work/planted/$file"
    lines=$(wc -l <"$work/planted/$file")
    if out=$(bash "$check" "$work/planted" "${filePart[@]}" 2>&1); then
        echo "FAIL: $file: '$line' was taken"
        failed=1
    elif [[ $out != "$file:$lines: "* ]]; then
        echo "FAIL: $file: '$line' was refused with: $out"
        failed=1
    fi
done
exit $failed
