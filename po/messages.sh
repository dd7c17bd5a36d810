#!/usr/bin/env bash
# The messages of kartolino-pdf, kartolino-export and kartolino-import, as the sources mark them
# (_, N_, P_ and C_ in tools/*.cpp), against their German in po/de.po.
#   po/messages.sh          merges new messages into de.po (to be translated there) and drops
#                           those that the sources no longer have
#   po/messages.sh --check  fails unless de.po has the German of every message and of no other
set -euo pipefail
po=$(cd "$(dirname "$0")" && pwd)
template=$(mktemp --suffix=.pot)
trap 'rm -f "$template"' EXIT
(cd "$po/.." && xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ \
    --keyword=P_:1,2 --keyword=C_:1c,2 --flag=formatted:1:c-format --no-wrap --no-location --sort-output \
    --package-name=KARTOLINO -o "$template" tools/*.cpp)

if [ "${1:-}" != --check ]; then
    msgmerge --quiet --update --backup=none --no-wrap --no-location --sort-output \
        "$po/de.po" "$template"
    msgattrib --no-obsolete --no-wrap --sort-output -o "$po/de.po" "$po/de.po"
    exit 0
fi
failures=0
# Every message of the sources has its German.
msgcmp "$po/de.po" "$template" || failures=1
# No German of a message that the sources no longer have.
msgcmp --use-untranslated "$template" "$po/de.po" || failures=1
# Each German has the values of its English, in printf's terms.
msgfmt --check --output-file=/dev/null "$po/de.po" || failures=1
[ "$failures" = 0 ] && echo "po/de.po: the German of every message"
exit "$failures"
