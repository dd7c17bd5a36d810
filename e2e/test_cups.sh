#!/usr/bin/env bash
# Printing on "any printer" through a real print system: a CUPS server of the test's own
# (cupsd with its own configuration folder, listening on a socket in the test's folder only,
# CUPS_SERVER pointing there, stopped at the end) with a cups-pdf queue whose PDF files land
# in the test's folder. The program prints through KARTOLINO_PRINTER='|kartolino-pdf … | lp':
# a list on continuous paper, then labels onto a sheet of 3 x 8 from cell 5. The files that
# come out of the queue are read back with pdftotext: the addresses are there, in order.
#
# cups-pdf reads its settings from /etc/cups only: the queue's own cups-pdf-QUEUE.conf, named
# after this test's queue and removed at its end, sets the output folder. cups-pdf needs root.
# Without what it needs the test is skipped (status 77) and says why.
#   test_cups.sh KARTOLINO
source "$(dirname "$0")/lib.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "cups-pdf writes its files only when the print server runs as root"
for command in cupsd lpadmin lp lpstat pdftotext; do
    command -v "$command" >/dev/null || skip "$command is missing (Debian packages cups, poppler-utils)"
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
    skip "the cups-pdf queue is missing (Debian package printer-driver-cups-pdf)"
fi
[ -w /etc/cups ] || skip "cups-pdf reads its settings from /etc/cups, which cannot be written"
[ -d /usr/share/libglabels-3.0/templates ] || skip "the label sheets are missing (glabels-data)"
pdf_tool=$(cd "$(dirname "$1")" && pwd)/kartolino-pdf
[ -x "$pdf_tool" ] || e2e_fail "no kartolino-pdf beside $1"

# The server's folder: its filters run as the user lp, which must reach the spool in it.
cups=$(mktemp -d "${TMPDIR:-/tmp}/kartolino-cups.XXXXXX")
chmod 755 "$cups"
mkdir -p "$cups"/{conf/ppd,conf/ssl,spool,cache,state,log,pdf}
mkdir -m 1777 "$cups/tmp"
queue=KARTOLINO_E2E
device=kartolino-e2e-$$-$RANDOM
pdf_settings=/etc/cups/cups-pdf-$device.conf
cupsd_pid=""

stop_cups() {
    if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
        kill "$cupsd_pid"
        local tries=100
        while kill -0 "$cupsd_pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
        kill -0 "$cupsd_pid" 2>/dev/null && kill -KILL "$cupsd_pid"
        wait "$cupsd_pid" 2>/dev/null
    fi
    rm -f "$pdf_settings"
    rm -rf "$cups"
}
trap 'stop_cups; e2e_cleanup' EXIT

cups_fail() {
    echo "---- the print server's log ----" >&2
    tail -n 30 "$cups/log/error_log" >&2 2>/dev/null
    tail -n 30 "$cups"/log/cups-pdf-*_log >&2 2>/dev/null
    e2e_fail "$@"
}

# Everything the server keeps, its logs and its printcap go into its folder.
cat >"$cups/conf/cups-files.conf" <<EOF
ServerRoot $cups/conf
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/printcap
User lp
Group lp
SystemGroup root
FileDevice No
EOF
# Only the socket: nothing on the network, no browsing, everyone on the socket may print and
# add the queue.
cat >"$cups/conf/cupsd.conf" <<EOF
LogLevel info
Listen $cups/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
cat >"$pdf_settings" <<EOF
Out $cups/pdf
AnonDirName $cups/pdf
Spool $cups/cups-pdf-spool
Log $cups/log
Grp root
EOF

export CUPS_SERVER=$cups/cups.sock
cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!
tries=100  # 10 s
until [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; do
    kill -0 "$cupsd_pid" 2>/dev/null || cups_fail "cupsd ended at its start: $(cat "$cups/log/cupsd.out")"
    ((tries-- > 0)) || cups_fail "cupsd did not answer on $CUPS_SERVER within 10 s"
    sleep 0.1
done
# Poppler's pdftops keeps the fonts of the PDF in the PostScript that cups-pdf turns back into
# PDF; through ghostscript's the text would come back as outlines that no reader can read.
lpadmin -p "$queue" -E -v "cups-pdf:/$device" -P "$ppd" -o pdftops-renderer-default=pdftops \
    >"$cups/log/lpadmin.out" 2>&1 || cups_fail "lpadmin: $(cat "$cups/log/lpadmin.out")"
lpstat -p "$queue" >/dev/null 2>&1 || cups_fail "the queue $queue is not there"

# wait_for_pdf COUNT: until the queue has printed everything and COUNT files came out (60 s).
wait_for_pdf() {
    local tries=600 files
    while ((tries-- > 0)); do
        files=("$cups"/pdf/*.pdf)
        if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ -e "${files[0]}" ] &&
            [ ${#files[@]} -ge "$1" ]; then
            return 0
        fi
        sleep 0.1
    done
    cups_fail "the queue did not deliver PDF file $1 within 60 s"
}
# new_pdf [OLD]: the file the queue delivered that is not OLD.
new_pdf() {
    local file
    for file in "$cups"/pdf/*.pdf; do [ "$file" = "${1:-}" ] || echo "$file"; done
}
# names_in PDF PATTERN: the words matching PATTERN in the PDF's reading order, one line.
names_in() { pdftotext -layout "$1" - | grep -oE "$2" | tr '\n' ' '; }

count=6
for ((n = 1; n <= count; n++)); do
    address_record "Person$n" 'M\x81ller' "Stra\\xe1e $n" 5000 'K\x94ln'
done >"$E2E_WORKDIR/KUNDEN.ETT"
expected=$(for ((n = 1; n <= count; n++)); do printf 'Person%d ' "$n"; done)

# The list, on continuous paper.
export KARTOLINO_PRINTER="|\"$pdf_tool\" | lp -d $queue -t liste"
start_at_file_menu "$1"
send_keys l
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter
wait_for_text "Person6 "
type_text D
wait_for_text "<  E  >  Endlos - Blatt"
type_text e
wait_for_gone "L I S T E   D R U C K E N"
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
wait_for_pdf 1
list_pdf=$(new_pdf)
[ "$(names_in "$list_pdf" 'Person[0-9]+')" = "$expected" ] ||
    e2e_fail "the list from the queue holds: $(pdftotext -layout "$list_pdf" - | head -n 20)"
pdftotext -layout "$list_pdf" - | grep -q "Person3 *Müller *Straße 3 *5000 *Köln" ||
    e2e_fail "the list's line of Person3 is not whole: $(pdftotext -layout "$list_pdf" - | head -n 20)"
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit

# Labels of size 2, framed, near-letter quality, onto Zweckform 3474 from cell 5.
restart_program "|\"$pdf_tool\" --sheet \"Zweckform 3474\" --start 5 | lp -d $queue -t etiketten"
send_keys d
wait_for_text "Eingeben Adressen"
send_keys d
wait_for_text "Dateinamen eingeben"
type_text kunden
send_keys Enter
choose_label_settings 2 r n
for ((n = 1; n <= count; n++)); do
    wait_for_text "Adress - Nr.:   $n"
    wait_for_text "Person$n Müller"
    send_keys d
done
wait_for_text "Letze Adresse"
send_keys Escape
wait_for_text "Wählen Sie mit den Anfangsbuchstaben"
wait_for_pdf 2
labels_pdf=$(new_pdf "$list_pdf")
pdfinfo "$labels_pdf" | grep -qE '^Page size: +595(\.[0-9]+)? x 842' ||
    e2e_fail "the labels are not on A4: $(pdfinfo "$labels_pdf")"
[ "$(names_in "$labels_pdf" 'Person[0-9]+')" = "$expected" ] ||
    e2e_fail "the labels from the queue hold: $(pdftotext -layout "$labels_pdf" - | head -n 30)"
# word_cell PDF WORD: the cell of 70 x 37 mm (1 = top left, 3 in a row) where WORD begins.
word_cell() {
    pdftotext -bbox "$1" - | awk -v word="$2" '
        index($0, ">" word "</word>") {
            match($0, /xMin="[0-9.]+"/); x = substr($0, RSTART + 6, RLENGTH - 7)
            match($0, /yMin="[0-9.]+"/); y = substr($0, RSTART + 6, RLENGTH - 7)
            mm = 72 / 25.4
            print int(y / (37 * mm)) * 3 + int(x / (70 * mm)) + 1; exit
        }'
}
# Cells 1 to 4 stay empty.
for ((n = 1; n <= count; n++)); do
    [ "$(word_cell "$labels_pdf" "Person$n")" = $((n + 4)) ] ||
        e2e_fail "Person$n is in cell $(word_cell "$labels_pdf" "Person$n"), not $((n + 4))"
done
send_keys q
wait_for_text "Sind Sie sicher?"
send_keys j
wait_for_exit
echo "PASS"
