#!/usr/bin/env bash
# The report a nightly job files, made without a display: a month of minute
# rows of an amine plant (a seawater leak, a meter drifting high over two
# weeks, an outage, state words, two malformed cells, the autumn change)
# gives two events and one outage; a night shift across the change is nine
# hours; a shift the file does not hold, or one given wrong, writes nothing.
# The pages are kept as pictures beside the other artifacts, to be looked at.
# Usage: report_end_to_end.sh KORVELA_CALC ARTIFACTS_DIR
set -uo pipefail
calc=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

/usr/bin/python3 "$here/month_fixture.py" "$calc" >"$work/month.csv" || exit 1
columns=(--agent ethanolamine=5,nh3=1 --column "sc_us_cm=LF [µS/cm]"
    --column "cc_us_cm=Kat. LF [µS/cm]" --column "dcc_us_cm=LF entgast [µS/cm]"
    --column "na_ppb=Natrium [ppb]" --column "ph=pH-Wert")

# The command's summary of the month: the leak as salt water, the drift as
# the meter, the malformed cells refused by the file's own header.
"$calc" check --csv "$work/month.csv" "${columns[@]}" >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "check: not exit 1 for the two malformed cells: $(cat "$work/err")"
grep -q 'Kat. LF \[µS/cm\] (cc_us_cm): "0,07,12" is not a number' "$work/err" ||
    fail "the malformed CC not named by its header: $(cat "$work/err")"
grep -q 'rows salt-water leak at action level 3' "$work/err" ||
    fail "the leak not found: $(cat "$work/err")"
grep -q 'rows pH meter high at action level 2' "$work/err" ||
    fail "the drift not found: $(cat "$work/err")"

# The command's logbook, the window's: the leak and the drift, the outage.
"$calc" check --csv "$work/month.csv" --events --zone Europe/Berlin "${columns[@]}" \
    >"$work/checked.csv" 2>"$work/err"
grep -q 'logbook: 2 events, 1 outage, 0 instrument entries (Europe/Berlin)' "$work/err" ||
    fail "the command's logbook: $(cat "$work/err")"
grep -qE '^korvela-calc:   salt-water leak, 2026-10-20 10:.. to 2026-10-20 15:.. .*action level 3, worst 12\.. ppb' \
    "$work/err" || fail "the leak in the command's logbook: $(cat "$work/err")"
grep -q '^korvela-calc:   outage: no rows, 2026-10-16 03:00 to 2026-10-16 06:00 (3 h 00 min)' \
    "$work/err" || fail "the outage in the command's logbook: $(cat "$work/err")"
"$calc" check --csv "$work/month.csv" "${columns[@]}" >"$work/plain.csv" 2>/dev/null
cmp -s "$work/plain.csv" "$work/checked.csv" ||
    fail "the table checked with --events differs from the one without"

# The month's report.
"$calc" report "$work/month.csv" --output "$work/month.pdf" --zone Europe/Berlin \
    "${columns[@]}" 2>"$work/err" || fail "report: $(cat "$work/err")"
pdftotext -layout "$work/month.pdf" "$work/month.txt" || fail "the report is no PDF"
# Its paragraphs as one line each, wherever the page wrapped them.
tr -s ' \n' ' ' <"$work/month.txt" >"$work/month.flat"
pages=$(pdfinfo "$work/month.pdf" | awk '/^Pages:/ {print $2}')
grep -q "page 1 of $pages" "$work/month.txt" || fail "no page numbers"
for said in "Readings over the period" "Alkalising agent: ethanolamine and NH3 5:1" \
    "2 excursions above normal" "1 outage: no rows" "Instruments and outages" \
    "outage: no rows" "Prepared by" "Reviewed by" "Tolerance: ±0.1 pH"; do
    grep -qF "$said" "$work/month.flat" || fail "the report does not say \"$said\""
done
events=$(sed -n '/^Events/,/^Instruments and outages/p' "$work/month.txt" |
    grep -cE '^(salt-water leak|pH meter high|strong)')
[ "$events" -eq 2 ] || fail "$events events in the report, not 2: $(cat "$work/month.txt")"
grep -qE '^salt-water leak .*12\.[0-9] ppb +3' "$work/month.txt" ||
    fail "the leak's worst is not its chloride at level 3"
grep -q '2026-10-12 16:40:00 CEST .*"0,07,12"' "$work/month.txt" ||
    fail "the refused row is not listed with its time"
grep -q 'View →' "$work/month.txt" && fail "the printed report names a menu"
mkdir -p "$artifacts"
pdftoppm -r 60 -png "$work/month.pdf" "$artifacts/report-month" || fail "pdftoppm"

# The night shift across the autumn change: 22:00 to 06:00, nine hours of rows.
"$calc" report "$work/month.csv" -o "$work/night.pdf" --zone Europe/Berlin \
    --shift 2026-10-24:22-06 "${columns[@]}" 2>"$work/err" || fail "shift: $(cat "$work/err")"
pdftotext -layout "$work/night.pdf" "$work/night.txt"
grep -q "2026-10-24 22:00 to 2026-10-25 06:00 Europe/Berlin" "$work/night.txt" ||
    fail "the shift's title: $(head -3 "$work/night.txt")"
grep -qE '^SC +[0-9.]+ +[0-9.]+ +[0-9.]+ +µS/cm +540$' "$work/night.txt" ||
    fail "the night shift's rows are not nine hours': $(grep '^SC' "$work/night.txt")"
# The shift is summed up on its own, before the file's whole summary: the
# leak of the 20th is no finding of that night.
tr -s ' \n' ' ' <"$work/night.txt" >"$work/night.flat"
# (pdftotext writes the "fi" of "findings" as its ligature.)
grep -qE "In the period, 2026-10-24 22:00 to 2026-10-25 06:00: 540 rows; worst (fi|ﬁ)ndings: none above" \
    "$work/night.flat" || fail "the shift's own summary: $(head -c 2000 "$work/night.flat")"
pdftoppm -r 60 -png "$work/night.pdf" "$artifacts/report-night"

# A shift the file does not hold, one given wrong: said, nothing written.
"$calc" report "$work/month.csv" -o "$work/none.pdf" --shift 2027-01-01:06-14 \
    "${columns[@]}" 2>"$work/err"
[ $? -eq 1 ] || fail "a shift without rows: not exit 1"
grep -q "holds no rows from 2027-01-01 06:00 to 2027-01-01 14:00" "$work/err" ||
    fail "a shift without rows not said: $(cat "$work/err")"
"$calc" report "$work/month.csv" -o "$work/none.pdf" --shift 2026-10-24:22 "${columns[@]}" \
    2>"$work/err"
[ $? -eq 2 ] || fail "a shift given wrong: not exit 2"
grep -q 'a date and the shift' "$work/err" || fail "a shift given wrong: $(cat "$work/err")"
[ -e "$work/none.pdf" ] && fail "a report was written for nothing"
"$calc" report "$work/month.csv" -o "$work/none.pdf" --shift 2026-10-24:22-06 \
    --period "2026-10-24 22:00/2026-10-25 06:00" 2>/dev/null
[ $? -eq 2 ] || fail "--shift with --period: not a usage error"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "report end to end: all passed"
