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
  pH at 60 °C   8.3653
  pH at 25 °C   9.3277
  SC at 25 °C   6.453 µS/cm
  CC at 25 °C   0.4818 µS/cm
  DCC at 25 °C  0.05496 µS/cm
  SC at 60 °C   11.16 µS/cm
  CC at 60 °C   0.8403 µS/cm
  DCC at 60 °C  0.2593 µS/cm
EOF
expect 0 "$work/sample.txt" "" -- sample --nh3 1000 --n2h4 50 --co2 200 --temperature 60

# In the drum: the pH at 250 °C with neutral water's beside it, no
# conductivity where no cell measures; a fit beyond its range says so.
cat >"$work/hot.txt" <<'EOF'
NH3 1000 ppb, N2H4 0 ppb, CO2 20 ppb at 250 °C
  pH at 250 °C  6.0844, neutral 5.6025
  pH at 25 °C   9.3787
  SC at 25 °C   6.641 µS/cm
  CC at 25 °C   0.1245 µS/cm
  DCC at 25 °C  0.05496 µS/cm
EOF
expect 0 "$work/hot.txt" "" -- sample --nh3 1000 --co2 20 --temperature 250
expect 0 - "" -- sample --ethanolamine 2000 --temperature 300
grep -q "^  extrapolated above 50 °C$" "$work/out" || fail "ethanolamine at 300 °C: $(cat "$work/out")"
expect 0 - "" -- sample --nh3 1000 --temperature 330
grep -q "^  extrapolated above 300 °C, where pKw is uncertain by 0.1 to 0.4$" "$work/out" ||
    fail "330 °C: $(cat "$work/out")"
# Above 300 °C pKw's doubt is said even where another fit ends first.
expect 0 - "" -- sample --ethanolamine 2000 --temperature 330
grep -q "^  extrapolated above 50 °C, where pKw is uncertain by 0.1 to 0.4$" "$work/out" ||
    fail "ethanolamine at 330 °C: $(cat "$work/out")"
printf 'nh3_ppb,temperature_c\n1000,250\n' | "$calc" sample --csv - 2>/dev/null >"$work/out"
grep -q '^1000,250,6.0847,5.6025,6.66536,0.0549645,0.0549645,,,,9.3843,,$' "$work/out" || fail "a hot row's neutral pH: $(cat "$work/out")"

# Salts in the sample: chloride shows in CC and DCC, sodium in SC alone.
cat >"$work/salty.txt" <<'EOF'
NH3 1000 ppb, N2H4 50 ppb, CO2 200 ppb, Na 20 ppb, Cl 30 ppb, SO4 10 ppb at 25 °C
  pH at 25 °C   9.3255
  SC at 25 °C   6.561 µS/cm
  CC at 25 °C   0.7884 µS/cm
  DCC at 25 °C  0.4536 µS/cm
EOF
expect 0 "$work/salty.txt" "" -- sample --nh3 1000 --n2h4 50 --co2 200 --na 20 --cl 30 --so4 10

cat >"$work/dose.txt" <<'EOF'
pH 9.2 at 25 °C with N2H4 50 ppb, CO2 200 ppb
  NH3 dose      677.4 ppb
  SC at 25 °C   4.944 µS/cm
  CC at 25 °C   0.4818 µS/cm
  DCC at 25 °C  0.05496 µS/cm
EOF
# The decimal comma is accepted on the command line too, and shown as typed.
sed -i 's/pH 9,2/pH 9.2/' "$work/dose.txt"
expect 0 "$work/dose.txt" "" -- dose --ph 9,2 --n2h4 50 --co2 200

# A guideline's target at 25 °C for a sample at 60 °C: not fifty times the dose.
cat >"$work/dose25.txt" <<'EOF'
pH 9.4 at 25 °C with N2H4 0 ppb, CO2 200 ppb, sample at 60 °C
  NH3 dose      1267 ppb
  pH at 60 °C   8.4371
  SC at 25 °C   7.527 µS/cm
  CC at 25 °C   0.4818 µS/cm
  DCC at 25 °C  0.05496 µS/cm
  SC at 60 °C   13.00 µS/cm
  CC at 60 °C   0.8403 µS/cm
  DCC at 60 °C  0.2593 µS/cm
EOF
expect 0 "$work/dose25.txt" "" -- dose --ph25 9.4 --co2 200 --temperature 60
expect 2 - "excludes" -- dose --ph 9.4 --ph25 9.4
expect 2 - "--ph or --ph25 is required" -- dose --co2 200

cat >"$work/from.txt" <<'EOF'
SC 6.449 µS/cm, CC 0.4829 µS/cm at 25 °C, N2H4 50 ppb
  NH3           999.2 ppb
  CO2           200.8 ppb
  pH at 25 °C   9.3272
  pH, shortcut  9.3624
EOF
expect 0 "$work/from.txt" "" -- from-conductivity --sc 6.449 --cc 0.4829 --n2h4 50

cat >"$work/from-dcc.txt" <<'EOF'
SC 6.4455 µS/cm, CC 0.5584 µS/cm, DCC 0.1377 µS/cm at 25 °C, N2H4 50 ppb
  NH3           999.1 ppb
  CO2           200.8 ppb
  Cl            10.03 ppb
  pH at 25 °C   9.3239
  pH, shortcut  9.3604
EOF
expect 0 "$work/from-dcc.txt" "" -- from-conductivity --sc 6.4455 --cc 0.5584 --dcc 0.1377 --n2h4 50

# A refused value: exit 1 with the reason, nothing on standard output.
: >"$work/empty"
expect 1 "$work/empty" "temperature 400 °C is outside 0 to 350 °C" -- sample --nh3 1 --temperature 400
expect 1 "$work/empty" "pH 14 is not reached with up to 2.5E8 ppb NH3" -- dose --ph 14
expect 1 "$work/empty" "DCC 0.6 µS/cm is above the CC 0.5 µS/cm" -- \
    from-conductivity --sc 6 --cc 0.5 --dcc 0.6
expect 1 "$work/empty" "DCC 0.05 µS/cm is below the 0.0549645 µS/cm of pure water" -- \
    from-conductivity --sc 6 --cc 0.5 --dcc 0.05
expect 1 "$work/empty" "CC 0.01 µS/cm is below the 0.0549645 µS/cm of pure water by more than 2 %" \
    -- from-conductivity --sc 6 --cc 0.01
expect 1 "$work/empty" "SO4 -1 ppb is outside 0 to 1E9 ppb" -- sample --nh3 1 --so4 -1

# Usage errors: exit 2 with a message.
expect 2 - "--nh3" -- sample --co2 5
expect 2 - "not a number" -- sample --nh3 lots
expect 2 - "ambiguous: write 1000 for one thousand" -- sample --nh3 1,000
expect 2 - "--decimal" -- sample --nh3 1 --decimal semicolon
expect 2 - "--cl.*ambiguous" -- dose --ph 9 --cl 2,500
expect 2 - "--dcc.*not a number" -- from-conductivity --sc 6 --cc 0.5 --dcc high
expect 2 - "excludes|Excludes" -- sample --nh3 5 --csv -
expect 2 - "subcommand|not expected" -- frobnicate
expect 2 - "subcommand" --
expect 2 - "cannot open" -- sample --csv "$work/missing.csv"

# The decimal sign a file's numbers decide. "0,5584" settles a tab file's
# commas, so "6,449" is six and a half; where every comma stands before three
# digits nothing does, and --decimal says which.
printf 'sc_us_cm\tcc_us_cm\tdcc_us_cm\n6,449\t0,5584\t0,1377\n' >"$work/tab.csv"
expect 0 - "1 row: 1 computed" -- check --csv "$work/tab.csv"
grep -q $'^6,449\t0,5584\t0,1377\t1002,31\t200,818\t10,0303\t9,3240' "$work/out" || fail "tab file: $(cat "$work/out")"
printf 'sc_us_cm\tcc_us_cm\n6,449\t0,558\n' >"$work/undecided.csv"
expect 2 "$work/empty" '"6,449" \(sc_us_cm, line 2\).*--decimal , or --decimal \.' -- \
    check --csv "$work/undecided.csv"
expect 0 - "1 row: 1 computed" -- check --csv "$work/undecided.csv" --decimal ,
grep -q $'^6,449\t0,558\t1014,52\t259,231\t\t9,3141' "$work/out" || fail "--decimal ,: $(cat "$work/out")"
# With a decimal point a comma before three digits can only separate thousands.
expect 1 - "csv:2: sc_us_cm: ambiguous" -- check --csv "$work/undecided.csv" --decimal .
printf 'sc_us_cm;cc_us_cm\n6,4455;0,5584\n6.4;0.5\n' >"$work/both.csv"
expect 2 "$work/empty" '"6,4455" \(sc_us_cm, line 2\) and "6.4" \(sc_us_cm, line 3\)' -- \
    check --csv "$work/both.csv"

# --help and --version answer on standard output and succeed.
expect 0 - "" -- --help
grep -q "from-conductivity" "$work/out" || fail "--help does not list the subcommands"
expect 0 - "" -- dose --help
grep -q -- "--ph" "$work/out" || fail "dose --help does not show --ph"
expect 0 - "" -- --version
# The version, with the commit where it is built from git.
grep -qE '^korvela-calc [0-9]+\.[0-9]+\.[0-9]+(\+g[0-9a-f]{7})?$' "$work/out" ||
    fail "--version: $(cat "$work/out")"

# A ";" file from a spreadsheet: decimal commas, a quoted field holding the
# delimiter and a quote, CRLF line ends, one bad row and one without a value
# among good ones.
printf '%s\r\n' 'Probe;nh3_ppb;n2h4_ppb;co2_ppb;temperature_c' \
    '"Economiser; inlet";1000;50;200;25' \
    '"Drum ""B""";1000;50;200;60,0' \
    'Condensate;1O00;0;0;25' \
    'Blowdown;No Data;0;0;25' \
    'Feedwater;2500,5;20;;35' >"$work/plant.csv"
# The pH at the sample's temperature and at 25 °C, side by side.
printf '%s\r\n' 'Probe;nh3_ppb;n2h4_ppb;co2_ppb;temperature_c;ph;ph_neutral;sc_us_cm;cc_us_cm;dcc_us_cm;sc_t_us_cm;cc_t_us_cm;dcc_t_us_cm;ph25;extrapolated_above_c;error' \
    '"Economiser; inlet";1000;50;200;25;9,3277;6,9973;6,45344;0,481779;0,0549645;6,45344;0,481779;0,0549645;9,3277;;' \
    '"Drum ""B""";1000;50;200;60,0;8,3653;6,5100;6,45344;0,481779;0,0549645;11,164;0,840296;0,259312;9,3277;;' \
    'Condensate;1O00;0;0;25;;;;;;;;;;;"nh3_ppb: ""1O00"" is not a number (write a number such as 6,4 or 2,5E3)"' \
    'Blowdown;No Data;0;0;25;;;;;;;;;;;missing: nh3_ppb (No Data)' \
    'Feedwater;2500,5;20;;35;9,3198;6,8399;11,6474;0,0549645;0,0549645;14,32;0,0928953;0,0928953;9,6262;;' >"$work/plant.expected"
expect 1 "$work/plant.expected" "plant.csv:4: nh3_ppb: \"1O00\" is not a number \(write a number such as 6,4 or 2,5E3\)" -- sample --csv "$work/plant.csv"
grep -q "5 rows: 3 computed, 1 missing, 1 refused" "$work/err" || fail "no summary of the rows"
! grep -q "plant.csv:5" "$work/err" || fail "a missing value is named as a fault"

# Standard input, a comma file, the dose and from-conductivity columns.
printf 'ph,co2_ppb\n9.4,200\n' >"$work/dose.csv"
printf 'ph,co2_ppb,nh3_ppb,sc_us_cm,cc_us_cm,dcc_us_cm,sc_t_us_cm,cc_t_us_cm,dcc_t_us_cm,ph25,ph_neutral,extrapolated_above_c,error\n%s\n' \
    '9.4,200,1267.36,7.52714,0.481779,0.0549645,7.52714,0.481779,0.0549645,9.4000,6.9973,,' >"$work/dose.expected"
STDIN="$work/dose.csv" expect 0 "$work/dose.expected" "1 row: 1 computed" -- dose --csv -
# Targets at 25 °C with salts: the pH at the temperature comes last.
printf 'ph25,co2_ppb,cl_ppb,temperature_c\n9.4,200,10,25\n9.4,200,0,60\n' >"$work/dose25.csv"
printf '%s\n' 'ph25,co2_ppb,cl_ppb,temperature_c,nh3_ppb,sc_us_cm,cc_us_cm,dcc_us_cm,sc_t_us_cm,cc_t_us_cm,dcc_t_us_cm,ph,ph_neutral,extrapolated_above_c,error' \
    '9.4,200,10,25,1279.04,7.56924,0.557063,0.137381,7.56924,0.557063,0.137381,9.4000,6.9973,,' \
    '9.4,200,0,60,1267.36,7.52714,0.481779,0.0549645,12.9992,0.840296,0.259312,8.4371,6.5100,,' >"$work/dose25.expected"
expect 0 "$work/dose25.expected" "2 rows: 2 computed" -- dose --csv "$work/dose25.csv"
# DCC where it was measured, none where the cell is empty; a DCC above the CC
# is the row's error.
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,na_ppb' '6.66536,0.0549644,,0,0' \
    '6.4455,0.5584,0.1377,50,0' '6.4455,0.5584,0.6,50,0' '0.01,0.5,,0,0' >"$work/from.csv"
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,na_ppb,nh3_ppb,co2_ppb,cl_ppb,ph,ph_shortcut,extrapolated_above_c,error' \
    '6.66536,0.0549644,,0,0,999.999,0,,9.3843,9.3865,,' \
    '6.4455,0.5584,0.1377,50,0,999.137,200.818,10.0303,9.3239,9.3604,,' \
    '6.4455,0.5584,0.6,50,0,,,,,,,DCC 0.6 µS/cm is above the CC 0.5584 µS/cm: stripping the carbon dioxide cannot raise it' \
    '0.01,0.5,,0,0,,,,,,,SC 0.01 µS/cm is below the 0.5 µS/cm of the sample without ammonia: not ammonia-conditioned water' \
    >"$work/from.expected"
expect 1 "$work/from.expected" "from.csv:4: DCC 0.6" -- from-conductivity --csv "$work/from.csv"
printf 'sc_us_cm\n1\n' >"$work/nocc.csv"
expect 2 "$work/empty" "needs a column cc_us_cm" -- from-conductivity --csv "$work/nocc.csv"

# The analyser check, on one sample and on a historian's export read by its
# tags, with its gaps.
cat >"$work/check.txt" <<'TEXT'
SC 6.4455 µS/cm, CC 0.5584 µS/cm, DCC 0.1377 µS/cm at 25 °C, N2H4 50 ppb
  NH3           999.1 ppb
  CO2           200.8 ppb
  Cl            10.03 ppb
  pH at 25 °C   9.3239
  pH, shortcut  9.3604
  pH measured   9.4500 at 25 °C
  deviation     +0.1261 high
Action level 3: strong or organic acids, 10.0 ppb as chloride (DCC 0.138 µS/cm): no organic acids are measured; measure acetate, formate and glycolate (ion chromatography) and look at the sodium; what they do not account for points at a condenser leak or regenerant.
Action level 2: CO2, 201 ppb from CC − DCC: look for air in-leakage.
Action level 1: the pH meter reads +0.13 above the conductivities' pH: check the pH meter, or look for an alkali not in the figures.
TEXT
expect 0 "$work/check.txt" "" -- check --sc 6.4455 --cc 0.5584 --dcc 0.1377 --n2h4 50 --ph 9.45
# Sodium the SC cannot hold is the sodium analyser's doubt, not the SC's.
expect 0 - "" -- check --sc 6 --cc 0.5 --na 5000
grep -q "check the sodium analyser" "$work/out" || fail "sodium 5000: $(cat "$work/out")"
# A meter read at the sample's temperature is compared with the pH there.
expect 0 - "" -- check --sc 6.4455 --cc 0.5584 --dcc 0.1377 --n2h4 50 --ph 8.77 \
    --temperature 45 --ph-at temperature
grep -q "^  pH measured   8.7700 at 45 °C" "$work/out" || fail "ph-at: $(cat "$work/out")"
grep -q "^  pH at 45 °C   8.7" "$work/out" || fail "ph-at, the pH there: $(cat "$work/out")"
grep -q "^  deviation .* ok$" "$work/out" || fail "ph-at: $(cat "$work/out")"
# The plant's own limits; a bad file is refused by its line, and nothing is
# written.
printf 'cc_us_cm 1\ncl_ppb 20 40 80\nco2_ppb 300\nph_deviation 0.2\n' >"$work/limits.conf"
expect 0 - "" -- check --sc 6.4455 --cc 0.5584 --dcc 0.1377 --n2h4 50 --ph 9.45 \
    --limits "$work/limits.conf"
grep -q "^Everything is within its normal value." "$work/out" || fail "limits: $(cat "$work/out")"
printf 'cl_ppb 20 40 80\nsilica_ppb 5\n' >"$work/bad-limits.conf"
expect 2 "$work/empty" "bad-limits.conf: line 2: \"silica_ppb\" is not a quantity; accepted: cc_us_cm" \
    -- check --csv "$work/historian.csv" --limits "$work/bad-limits.conf"
expect 2 "$work/empty" "nowhere.conf: cannot be read" -- check --sc 6 --cc 0.5 \
    --limits "$work/nowhere.conf"
printf '%s\r\n' 'Zeit;10LAB01CQ001;10LAB01CQ002;10LAB01CQ003;n2h4_ppb;10LAB01CY001' \
    '15.12.2026 08:00;6,4455;0,5584;0,1377;50;9,45' \
    '15.12.2026 08:01;Bad Input;0,5584;0,1377;50;9,45' \
    '15.12.2026 08:02;6,4455;0,5584;#NV;50;I/O Timeout' >"$work/historian.csv"
{
    printf '%s;' Zeit 10LAB01CQ001 10LAB01CQ002 10LAB01CQ003 n2h4_ppb 10LAB01CY001 nh3_ppb \
        co2_ppb cl_ppb ph_calc ph_shortcut ph_deviation ph_check finding action_level instrument \
        extrapolated_above_c
    printf 'error\r\n'
    printf '%s\r\n' \
        '15.12.2026 08:00;6,4455;0,5584;0,1377;50;9,45;999,137;200,818;10,0303;9,3239;9,3604;0,1261;high;strong_or_organic_acids;3;none;;' \
        '15.12.2026 08:01;Bad Input;0,5584;0,1377;50;9,45;;;;;;;;;;;;missing: sc_us_cm (Bad Input)' \
        '15.12.2026 08:02;6,4455;0,5584;#NV;50;I/O Timeout;1011,39;259,561;;9,3138;9,3604;;;cation_conductivity;2;none;;"not measured: dcc_us_cm (#NV), ph (I/O Timeout)"'
} >"$work/historian.expected"
expect 0 "$work/historian.expected" "3 rows: 2 computed, 1 missing, 0 refused" -- check \
    --csv "$work/historian.csv" --column sc_us_cm=10LAB01CQ001 --column cc_us_cm=10LAB01CQ002 \
    --column dcc_us_cm=10LAB01CQ003 --column ph=10LAB01CY001 --tolerance 0.1
grep -q "median +0.1261, 95th percentile +0.1261; 1 high, 0 low" "$work/err" ||
    fail "no deviation summary: $(cat "$work/err")"
grep -q "worst findings: 1 row strong or organic acids at action level 3, 1 row cation conductivity at action level 2" \
    "$work/err" || fail "no findings summary: $(cat "$work/err")"
# A reading over its range stands at its highest level: the summary says so.
printf '%s\n' sc_us_cm,cc_us_cm,dcc_us_cm 6.4455,"Over Range",0.0549 6.4455,0.0549,0.0549 \
    >"$work/over.csv"
"$calc" check --csv "$work/over.csv" >"$work/out" 2>"$work/err"
grep -q "worst findings: 1 row CC beyond the range at action level 3" \
    "$work/err" || fail "an analyser beyond its range passed over: $(cat "$work/err")"
grep -q '0.0549,,,,,,,,cc_beyond_range,3,none,,out of range: cc_us_cm (Over Range)' "$work/out" ||
    fail "the row beyond its range not judged: $(cat "$work/out")"
# Under its range an analyser says nothing of the water: its row is an
# instrument's finding.
printf '%s\n' sc_us_cm,cc_us_cm,dcc_us_cm 6.4455,0.0549,"Under Range" >"$work/under.csv"
"$calc" check --csv "$work/under.csv" >"$work/out" 2>"$work/err"
grep -q "worst findings: none among the rows judged; 1 row out of an analyser's range not judged" \
    "$work/err" && grep -q "instruments, apart from the water: 1 row analyser out of range" \
    "$work/err" || fail "an analyser under its range: $(cat "$work/err")"
expect 1 "$work/empty" "measured pH 15 is outside 0 to 14" -- check --sc 6.4455 --cc 0.5584 --ph 15
expect 2 - "check reads no column nh3_ppb" -- check --csv "$work/historian.csv" --column nh3_ppb=X
expect 2 - "requires --csv|needs --csv" -- check --sc 1 --cc 1 --column sc_us_cm=X
expect 2 - "a pH difference of 0 or more" -- check --csv "$work/historian.csv" --tolerance -1

# Readings taken warm: each analyser algorithm's figure for one raw reading,
# and a file of them.
cat >"$work/compensate.txt" <<'EOT'
Raw reading 3 µS/cm at 45 °C, as each compensation shows it at 25 °C
  NaCl          2.044 µS/cm
  HCl           2.269 µS/cm
  NH3           2.100 µS/cm
  linear 2 %/°C 2.143 µS/cm
EOT
expect 0 "$work/compensate.txt" "" -- compensate --reading 3 --temperature 45
# A coefficient that widens the label past its column still leaves a blank.
expect 0 - "" -- compensate --reading 3 --temperature 45 --alpha 1.75
grep -q "^  linear 1.75 %/°C 2.2" "$work/out" || fail "compensate --alpha 1.75: $(cat "$work/out")"
printf 'reading_us_cm,temperature_c\n3,45\n0.01,45\n2,\n' >"$work/warm.csv"
printf '%s\n' 'reading_us_cm,temperature_c,nacl_us_cm,hcl_us_cm,nh3_us_cm,linear_us_cm,error' \
    '3,45,2.04423,2.26907,2.1001,2.20588,' \
    '0.01,45,,,,,reading 0.01 µS/cm is below the 0.146254 µS/cm of pure water at 45 °C' \
    '2,,,,,,missing: temperature_c' >"$work/warm.expected"
expect 1 "$work/warm.expected" "3 rows: 1 computed, 1 missing, 1 refused" -- compensate \
    --csv "$work/warm.csv" --alpha 1.8

# The check undoes the analysers' NaCl compensation at each row's
# temperature; a temperature left unused is said, never passed over.
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,temperature_c,ph' \
    '6.4455,0.5584,0.1377,50,45,9.33' '6.4455,0.5584,0.1377,50,,9.33' \
    '6.4455,0.5584,0.1377,50,140,9.33' >"$work/warm-check.csv"
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,n2h4_ppb,temperature_c,ph,nh3_ppb,co2_ppb,cl_ppb,ph_calc,ph_shortcut,ph_deviation,ph_check,finding,action_level,instrument,extrapolated_above_c,error' \
    '6.4455,0.5584,0.1377,50,45,9.33,1002.83,223.559,12.5886,9.3174,9.3604,0.0126,ok,strong_or_organic_acids,3,none,,' \
    '6.4455,0.5584,0.1377,50,,9.33,,,,,,,,,,,,missing: temperature_c' \
    '6.4455,0.5584,0.1377,50,140,9.33,,,,,,,,,,,,"SC temperature 140 °C is outside 0 to 100 °C, where analyser cells measure"' \
    >"$work/warm-check.expected"
expect 1 "$work/warm-check.expected" "3 rows: 1 computed, 1 missing, 1 refused" -- check \
    --csv "$work/warm-check.csv" --compensation nacl
# A fit used beyond its range is said in the readings' files too: formic
# acid's holds to 60 °C.
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,temperature_c,formate_ppb,ph' '15.1,1.5,0.9,70,20,9.3' \
    >"$work/warm-acid.csv"
for sub in from-conductivity check; do
    "$calc" "$sub" --compensation none --csv "$work/warm-acid.csv" >"$work/out" 2>"$work/err" || true
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "extrapolated_above_c") c = i }
             NR == 2 { bad = !c || $c != 60 } END { exit bad }' "$work/out" ||
        fail "$sub, formate read at 70 °C: $(cat "$work/out")"
done
expect 0 - "temperature_c is not used: the readings are taken as 25 °C values" -- check \
    --csv "$work/warm-check.csv"
expect 2 - "needs a column temperature_c" -- check --csv "$work/from.csv" --compensation hcl
expect 2 - "is none of 25, none, nacl" -- check --sc 6.4 --cc 0.5 --compensation brine \
    --temperature 40
expect 2 - "--temperature is needed" -- from-conductivity --sc 6.4 --cc 0.5 --compensation nacl

# --output writes the file whole and names nothing on standard output; an
# existing file stands until the new one is whole.
printf 'old\n' >"$work/checked.csv"
expect 1 /dev/null "3 rows: 1 computed, 1 missing, 1 refused" -- check \
    --csv "$work/warm-check.csv" --compensation nacl --output "$work/checked.csv"
diff -u "$work/warm-check.expected" "$work/checked.csv" >&2 || fail "--output: the file differs"
expect 2 - "cannot write $work/none/checked.csv" -- check --csv "$work/warm-check.csv" \
    --output "$work/none/checked.csv"
expect 2 - "--output requires --csv" -- check --sc 6.4 --cc 0.5 --output "$work/x.csv"
# --summary-json: the summary for pipelines, whole or not at all.
expect 1 - "3 rows: 1 computed, 1 missing, 1 refused" -- check \
    --csv "$work/warm-check.csv" --compensation nacl --summary-json "$work/summary.json"
/usr/bin/python3 - "$work/summary.json" <<'PYEOF' || fail "--summary-json: $(cat "$work/summary.json")"
import json, sys
said = json.load(open(sys.argv[1], encoding="utf-8"))
assert said["calculation"] == "check" and said["rows"] == 3, said
assert (said["computed"], said["missing"], said["refused"]) == (1, 1, 1), said
assert said["tolerance"] == 0.1 and said["agent"] == "nh3", said
PYEOF
expect 2 - "cannot write $work/none/summary.json" -- check --csv "$work/warm-check.csv" \
    --summary-json "$work/none/summary.json"

# Interrupted while the input still comes: no file with --output, and
# without it the rows written and a status that says the run was cut short.
interrupted() {
    local signal=$1 status=$2 pattern=$3
    shift 3
    rm -f "$work/out" "$work/err" "$work/feed"
    mkfifo "$work/feed"
    # Three rows, then an input that stays open, as a historian's pipe does.
    { printf 'sc_us_cm,cc_us_cm,ph\n'; for _ in 1 2 3; do printf '6.4455,0.5584,9.33\n'; done
      exec sleep 30; } >"$work/feed" 2>/dev/null &
    local feeder=$!
    "$calc" check --csv "$work/feed" "$@" >"$work/out" 2>"$work/err" &
    local pid=$!
    sleep 1
    # A read waiting on the pipe goes on when the signal comes; the feeder's
    # end lets it return.
    kill -"$signal" "$pid"
    kill "$feeder"
    wait "$pid"
    local got=$?
    [ "$got" -eq "$status" ] || fail "$signal: exit $got, wanted $status: $(cat "$work/err")"
    grep -qE -- "$pattern" "$work/err" || fail "$signal: standard error: $(cat "$work/err")"
}
interrupted INT 130 "interrupted after 3 rows; nothing written to $work/cut.csv" \
    --output "$work/cut.csv" --summary-json "$work/cut.json"
[ ! -e "$work/cut.csv" ] && [ -z "$(ls -A "$work" | grep -F .cut.csv)" ] ||
    fail "an interrupted --output left a file"
[ ! -e "$work/cut.json" ] || fail "an interrupted run left its summary"
interrupted TERM 143 "interrupted after 3 rows; the output is incomplete"
[ "$(wc -l <"$work/out")" -eq 4 ] || fail "the interrupted output lacks its rows: $(cat "$work/out")"

# An amine plant: the sample of its own agent, the readings read with it, a
# blend dosed, and what --agent refuses.
cat >"$work/eta.txt" <<'TEXT'
NH3 0 ppb, N2H4 0 ppb, CO2 20 ppb, ethanolamine 2000 ppb, acetate 10 ppb at 25 °C
  pH at 25 °C   9.2855
  SC at 25 °C   4.763 µS/cm
  CC at 25 °C   0.1692 µS/cm
  DCC at 25 °C  0.09094 µS/cm
TEXT
expect 0 "$work/eta.txt" "" -- sample --ethanolamine 2000 --co2 20 --acetate 10
# A correct meter on an ETA plant is ok with its agent, and 0.05 high when
# the water is taken for ammonia's; the acetate is no strong acid.
cat >"$work/eta-check.txt" <<'TEXT'
SC 4.763 µS/cm, CC 0.1692 µS/cm, DCC 0.09094 µS/cm at 25 °C, N2H4 0 ppb, acetate 10 ppb
  ethanolamine  2000 ppb
  CO2           20.01 ppb
  Cl            0 ppb
  pH at 25 °C   9.2855
  pH, shortcut  none (an ammonia formula; the agent is ethanolamine)
  pH measured   9.2855 at 25 °C
  deviation     +0.0000 ok
Everything is within its normal value.
TEXT
expect 0 "$work/eta-check.txt" "" -- check --sc 4.763 --cc 0.1692 --dcc 0.09094 --acetate 10 \
    --ph 9.2855 --agent ethanolamine
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,acetate_ppb,ph' '4.763,0.1692,0.09094,10,9.2855' \
    >"$work/eta.csv"
printf '%s\n' 'sc_us_cm,cc_us_cm,dcc_us_cm,acetate_ppb,ph,ethanolamine_ppb,nh3_ppb,co2_ppb,cl_ppb,ph_calc,ph_shortcut,ph_deviation,ph_check,finding,action_level,instrument,extrapolated_above_c,error' \
    '4.763,0.1692,0.09094,10,9.2855,1209.04,241.809,20.0117,0,9.2654,,0.0201,ok,none,0,none,,' \
    >"$work/eta-blend.expected"
expect 0 "$work/eta-blend.expected" "alkalising agent: ethanolamine and NH3 5:1; ph_shortcut is left empty" \
    -- check --csv "$work/eta.csv" --agent ethanolamine=5,nh3=1
expect 0 - "alkalising agent: NH3$" -- check --csv "$work/eta.csv"
grep -q ',604.028,20.0117,0,9.2314,9.2365,0.0541,ok,' "$work/out" ||
    fail "an ETA plant's water read as ammonia's: $(cat "$work/out")"
STDIN="$work/eta.csv" expect 0 - "alkalising agent: ethanolamine; ph_shortcut" -- \
    from-conductivity --csv - --agent ethanolamine
grep -q '^sc_us_cm,cc_us_cm,dcc_us_cm,acetate_ppb,ph,ethanolamine_ppb,co2_ppb,' "$work/out" ||
    fail "from-conductivity --agent ethanolamine: $(head -1 "$work/out")"
expect 0 - "" -- dose --ph25 9.3 --co2 20 --agent ethanolamine=5,nh3=1
grep -qE '^  ethanolamine dose [0-9]+ ppb$' "$work/out" && grep -qE '^  NH3 dose +[0-9.]+ ppb$' "$work/out" ||
    fail "dose of a blend: $(cat "$work/out")"
expect 2 - "--nh3 is required, or an amine \(--morpholine, --ethanolamine, --dimethylamine\)" -- \
    sample --co2 5
agent_forms="nh3, morpholine, ethanolamine, dimethylamine, or a blend by mass is written ethanolamine=5,nh3=1"
expect 2 - "agent 'ammonia' is not known; the agent is one of $agent_forms" -- \
    dose --ph 9.4 --agent ammonia
expect 2 - "part 'nh3=0' is not a number above 0" -- dose --ph 9.4 --agent ethanolamine=5,nh3=0
expect 2 - "agent nh3 is named twice" -- check --sc 5 --cc 0.2 --agent nh3=1,nh3=2
expect 2 - "ethanolamine is part of the agent ethanolamine" -- \
    dose --ph 9.4 --agent ethanolamine --ethanolamine 5
printf 'ph,ethanolamine_ppb\n9.4,5\n' >"$work/eta-dose.csv"
expect 2 "$work/empty" "ethanolamine_ppb is an input column, and ethanolamine is part of the agent" -- \
    dose --csv "$work/eta-dose.csv" --agent ethanolamine

# The pH's own temperature is where the meter was: it undoes no reading's
# compensation, so a file with only that one is a usage error before any row.
printf 'sc_us_cm,cc_us_cm,ph,ph_temperature_c\n6.4455,0.5584,8.7,45\n' >"$work/ph-temperature.csv"
expect 2 "$work/empty" "check undoes the readings' compensation at their temperature: it needs a column temperature_c" -- \
    check --csv "$work/ph-temperature.csv" --compensation nacl
# A --temperature the readings taken as 25 °C values leave unused is said too.
printf 'sc_us_cm,cc_us_cm\n6.4455,0.5584\n' >"$work/readings.csv"
expect 0 - "--temperature is not used: the readings are taken as 25 °C values" -- \
    from-conductivity --csv "$work/readings.csv" --temperature 45

# An old spreadsheet's lines end in a carriage return alone: its rows are read.
printf 'nh3_ppb,co2_ppb\r1000,200\r2000,100\r' >"$work/cr.csv"
expect 0 - "2 rows: 2 computed, 0 missing, 0 refused" -- sample --csv "$work/cr.csv"

# The linear coefficient has its range, as given and in a file run alike.
for alpha in -5 -100 1e308 10.5; do
    expect 2 - "--alpha: the linear compensation's coefficient .* %/°C is outside 0 to 10 %/°C" -- \
        compensate --reading 3 --temperature 45 --alpha "$alpha"
done
expect 2 - "--alpha: .* is outside 0 to 10" -- compensate --csv "$work/warm.csv" --alpha -5

# A full disk takes what a single calculation prints: exit 1, said.
if [ -w /dev/full ]; then
    "$calc" sample --nh3 1000 >/dev/full 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && grep -q "could not write the results: No space left on device" \
        "$work/err" || fail "a full disk: exit $status, $(cat "$work/err")"
    # A file run too, which a full disk stops before its end: the write is
    # what failed, not the file.
    for i in $(seq 20000); do echo "1000,50,200"; done | sed '1i nh3_ppb,n2h4_ppb,co2_ppb' \
        >"$work/long.csv"
    "$calc" sample --csv "$work/long.csv" >/dev/full 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && grep -q "could not write the results: No space left on device" \
        "$work/err" && ! grep -q "cut short" "$work/err" ||
        fail "a file run onto a full disk: exit $status, $(cat "$work/err")"
fi
# Two outputs into one file are refused; --output - is standard output.
expect 2 - "--output and --summary-json name the same file" -- \
    sample --csv "$work/cr.csv" --output "$work/both" --summary-json "$work/./both"
[ -e "$work/both" ] && fail "outputs into one file left a file"
expect 0 - "2 rows" -- sample --csv "$work/cr.csv" --output -
grep -q "^nh3_ppb,co2_ppb,ph" "$work/out" || fail "--output - wrote no table to standard output"
[ -e ./- ] && fail "--output - made a file named -"

# Input without a line feed stops on the first SIGTERM, as any input does.
status=$( (cat /dev/zero | timeout --preserve-status -k 5 -s TERM 2 "$calc" check --csv - \
    >/dev/null 2>"$work/err"; echo $?) )
[ "$status" -eq 143 ] && grep -q "interrupted before the first row" "$work/err" ||
    fail "endless input without a line feed: exit $status, $(cat "$work/err")"

# A value refused for its range is shown with the digits that put it out.
expect 1 "$work/empty" "NH3 250000000.001 ppb is outside 0 to 2.5E8 ppb" -- sample --nh3 2.50000000001e8
expect 1 "$work/empty" "temperature 350.0000001 °C is outside 0 to 350 °C" -- \
    sample --nh3 1 --temperature 350.0000001

# A folder is no table: said so, not "no header line".
expect 2 - "is a folder: --csv takes a file" -- sample --csv "$work"

# A limits file is a few lines of a regular file: a FIFO (given, or as the
# user's own) is refused at once rather than waited on, a huge file unread.
mkfifo "$work/limits.fifo"
mkdir -p "$work/xdg/korvela" && mkfifo "$work/xdg/korvela/limits.conf"
truncate -s 2G "$work/huge.conf"
for limits in "--limits $work/limits.fifo" "--limits $work/huge.conf"; do
    # shellcheck disable=SC2086
    status=$( (timeout 10 "$calc" check --sc 6.4 --cc 0.5 $limits >/dev/null 2>"$work/err"; echo $?) )
    [ "$status" -eq 2 ] && grep -q "which no limits file is\|more than a limits file" "$work/err" ||
        fail "$limits: exit $status, $(cat "$work/err")"
done
status=$( (XDG_CONFIG_HOME="$work/xdg" timeout 10 "$calc" check --sc 6.4 --cc 0.5 >/dev/null \
    2>"$work/err"; echo $?) )
[ "$status" -eq 2 ] || fail "the user's limits a FIFO: exit $status, $(cat "$work/err")"
rm -f "$work/huge.conf"

# An output that is no regular file is written in place, never replaced: a
# device stays a device, standard output takes the JSON.
expect 0 - "2 rows" -- sample --csv "$work/cr.csv" --output /dev/null --summary-json /dev/stdout
grep -q '"calculation": "sample"' "$work/out" || fail "--summary-json /dev/stdout wrote no JSON there"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
# A link's target is written, and a private result stays private.
printf 'old\n' >"$work/private.csv" && chmod 600 "$work/private.csv"
ln -sf "$work/private.csv" "$work/link.csv"
expect 0 - "2 rows" -- sample --csv "$work/cr.csv" --output "$work/link.csv"
[ -L "$work/link.csv" ] || fail "--output replaced a link with a file"
[ "$(stat -c %a "$work/private.csv")" = 600 ] || fail "--output made a private file readable"
grep -q "^nh3_ppb" "$work/private.csv" || fail "--output did not write the link's target"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "korvela-calc end to end: all passed"
