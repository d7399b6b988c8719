#!/usr/bin/env bash
# korvela-calc as a script would run it: each subcommand for one sample, the
# CSV form with ";" and decimal commas, quoted fields and a bad row among good
# ones, and the exit statuses of usage errors, --help and --version.
# Usage: calc_cli_end_to_end.sh KORVELA_CALC
set -uo pipefail
calc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect STATUS EXPECTED_STDOUT_FILE_OR_- STDERR_PATTERN -- ARGS...
# Runs the command and compares its exit status, its whole standard output
# (unless -) and whether its standard error matches the pattern.
expect() {
    local status=$1 stdout=$2 pattern=$3
    shift 4
    "$calc" "$@" >"$work/out" 2>"$work/err" <"${STDIN:-/dev/null}"
    local got=$?
    [ "$got" -eq "$status" ] || fail "$*: exit $got, wanted $status; stderr: $(cat "$work/err")"
    if [ "$stdout" != - ] && ! diff -u "$stdout" "$work/out" >&2; then
        fail "$*: standard output differs"
    fi
    if [ -n "$pattern" ] && ! grep -qE -- "$pattern" "$work/err"; then
        fail "$*: standard error does not match '$pattern': $(cat "$work/err")"
    fi
    if [ -z "$pattern" ] && [ -s "$work/err" ]; then
        fail "$*: unexpected standard error: $(cat "$work/err")"
    fi
}

cat >"$work/sample.txt" <<'EOF'
NH3 1000 ppb, N2H4 50 ppb, CO2 200 ppb at 60 °C
  pH at 60 °C   8.3642
  pH at 25 °C   9.3295
  SC at 25 °C   6.449 µS/cm
  CC at 25 °C   0.4829 µS/cm
EOF
expect 0 "$work/sample.txt" "" -- sample --nh3 1000 --n2h4 50 --co2 200 --temperature 60

cat >"$work/dose.txt" <<'EOF'
pH 9,2 at 25 °C with N2H4 50 ppb, CO2 200 ppb
  NH3 dose      673.8 ppb
  SC at 25 °C   4.925 µS/cm
  CC at 25 °C   0.4829 µS/cm
EOF
# The decimal comma is accepted on the command line too, and shown as typed.
sed -i 's/pH 9,2/pH 9.2/' "$work/dose.txt"
expect 0 "$work/dose.txt" "" -- dose --ph 9,2 --n2h4 50 --co2 200

cat >"$work/from.txt" <<'EOF'
SC 6.449 µS/cm, CC 0.4829 µS/cm at 25 °C, N2H4 50 ppb
  NH3           1000 ppb
  CO2           200.0 ppb
  pH at 25 °C   9.3295
EOF
expect 0 "$work/from.txt" "" -- from-conductivity --sc 6.449 --cc 0.4829 --n2h4 50

# A refused value: exit 1 with the reason, nothing on standard output.
: >"$work/empty"
expect 1 "$work/empty" "temperature 120 °C is outside 0 to 100 °C" -- sample --nh3 1 --temperature 120
expect 1 "$work/empty" "pH 14 is not reached with up to 2.5E8 ppb NH3" -- dose --ph 14

# Usage errors: exit 2 with a message.
expect 2 - "--nh3" -- sample --co2 5
expect 2 - "not a number" -- sample --nh3 lots
expect 2 - "ambiguous" -- sample --nh3 1,000
expect 2 - "excludes|Excludes" -- sample --nh3 5 --csv -
expect 2 - "subcommand|not expected" -- frobnicate
expect 2 - "subcommand" --
expect 2 - "cannot open" -- sample --csv "$work/missing.csv"

# --help and --version answer on standard output and succeed.
expect 0 - "" -- --help
grep -q "from-conductivity" "$work/out" || fail "--help does not list the subcommands"
expect 0 - "" -- dose --help
grep -q -- "--ph" "$work/out" || fail "dose --help does not show --ph"
expect 0 - "" -- --version
grep -qE '^korvela-calc [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "--version: $(cat "$work/out")"

# A ";" file from a spreadsheet: decimal commas, a quoted field holding the
# delimiter and a quote, CRLF line ends, and one bad row among good ones.
printf '%s\r\n' 'Probe;nh3_ppb;n2h4_ppb;co2_ppb;temperature_c' \
    '"Economiser; inlet";1000;50;200;25' \
    '"Drum ""B""";1000;50;200;60,0' \
    'Condensate;oops;0;0;25' \
    'Feedwater;2500,5;20;;35' >"$work/plant.csv"
printf '%s\r\n' 'Probe;nh3_ppb;n2h4_ppb;co2_ppb;temperature_c;ph;sc_us_cm;cc_us_cm;error' \
    '"Economiser; inlet";1000;50;200;25;9,3295;6,44879;0,482865;' \
    '"Drum ""B""";1000;50;200;60,0;8,3642;6,44879;0,482865;' \
    'Condensate;oops;0;0;25;;;;nh3_ppb: not a number' \
    'Feedwater;2500,5;20;;35;9,3206;11,6197;0,0549836;' >"$work/plant.expected"
expect 1 "$work/plant.expected" "plant.csv:4: nh3_ppb: not a number" -- sample --csv "$work/plant.csv"
grep -q "1 of 4 rows not computed" "$work/err" || fail "no summary of the failed rows"

# Standard input, a comma file, the dose and from-conductivity columns.
printf 'ph,co2_ppb\n9.4,200\n' >"$work/dose.csv"
printf 'ph,co2_ppb,nh3_ppb,sc_us_cm,cc_us_cm,error\n9.4,200,1260.05,7.49062,0.482865,\n' \
    >"$work/dose.expected"
STDIN="$work/dose.csv" expect 0 "$work/dose.expected" "" -- dose --csv -
printf 'sc_us_cm,cc_us_cm\n6.66007,0.0549836\n' >"$work/from.csv"
printf 'sc_us_cm,cc_us_cm,nh3_ppb,co2_ppb,ph,error\n6.66007,0.0549836,1000,0,9.3862,\n' \
    >"$work/from.expected"
expect 0 "$work/from.expected" "" -- from-conductivity --csv "$work/from.csv"
printf 'sc_us_cm\n1\n' >"$work/nocc.csv"
expect 2 "$work/empty" "needs a column cc_us_cm" -- from-conductivity --csv "$work/nocc.csv"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "korvela-calc end to end: all passed"
