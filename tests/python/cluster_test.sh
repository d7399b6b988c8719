#!/usr/bin/env bash
# The README's Dask recipe on a cluster as a data team sets one up: a
# scheduler and two worker processes on the loopback address, each worker in
# a fresh virtual environment with the wheel installed and a working folder
# of its own, the client a third; the recipe's text run as written, with its
# scheduler, exports and results named, and its cells and summary the
# command's. The README names the Debian packages the wheel links.
# Usage: cluster_test.sh SOURCE_DIR KORVELA_CALC WHEEL CLIENT_VENV
set -euo pipefail
source=$1
calc=$2
wheel=$3
client=$4
python=/usr/bin/python3
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Every library the compiled module needs beyond the C and C++ runtimes is
# named in the README by its Debian package.
module=$(env -u PYTHONPATH "$client/bin/python" -c 'import korvela._korvela as k; print(k.__file__)')
for library in $(objdump -p "$module" | awk '$1 == "NEEDED" {print $2}'); do
    case $library in libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux*) continue ;; esac
    package=$(dpkg -S "*/$library" | head -1 | cut -d: -f1)
    grep -q "\`$package\`" "$source/README.md" ||
        { echo "the README does not name $package, which has $library"; exit 1; }
done

for worker in 1 2; do
    "$python" -m venv --system-site-packages "$work/venv$worker"
    env -u PYTHONPATH "$work/venv$worker/bin/python" -m pip install -q --no-index "$wheel"
    mkdir "$work/folder$worker"
done
mkdir "$work/data" "$work/checked"
"$python" - "$calc" "$source" "$work/data" <<'PYEOF'
import os, subprocess, sys
calc, source, folder = sys.argv[1:]
script = os.path.join(source, "scripts", "historian-export")
text = subprocess.run([script, calc, "120000"], capture_output=True, text=True, check=True).stdout
header, *rows = [line for line in text.split("\n") if line]
months = {}
for row in rows:
    months.setdefault(row[3:5], []).append(row)
for month, kept in months.items():
    with open(os.path.join(folder, f"h2026-{month}.csv"), "w", encoding="utf-8") as file:
        file.write("\n".join([header] + kept) + "\n")
with open(os.path.join(folder, "..", "year.csv"), "w", encoding="utf-8") as file:
    file.write("\n".join([header] + rows) + "\n")
PYEOF

cd "$work"
env -u PYTHONPATH "$python" -m distributed.cli.dask_scheduler --host 127.0.0.1 --port 0 \
    --no-dashboard --scheduler-file "$work/scheduler.json" >"$work/scheduler.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/scheduler.json" ] && break; sleep 0.1; done
address=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["address"])' \
    "$work/scheduler.json")
for worker in 1 2; do
    (cd "$work/folder$worker" && exec env -u PYTHONPATH "$work/venv$worker/bin/python" \
        -m distributed.cli.dask_worker "$address" --nworkers 1 --nthreads 1 --no-dashboard \
        --local-directory "$work/folder$worker" --name "worker$worker" \
        >"$work/worker$worker.log" 2>&1) &
    pids+=($!)
done

# The recipe as the README writes it, its three names pointed at this cluster.
"$python" - "$source/README.md" "$address" "$work" >recipe.py <<'PYEOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
recipe = re.search(r"### Dask\n.*?```python\n(.*?)```", text, re.S).group(1)
for name, value in (("scheduler", sys.argv[2]), ("exports", f"{sys.argv[3]}/data/h2026-*.csv"),
                    ("results", f"{sys.argv[3]}/checked/checked-*.csv")):
    recipe, found = re.subn(rf'^{name} = "[^"]*"', f'{name} = "{value}"', recipe, flags=re.M)
    assert found == 1, f"the recipe names no {name}"
recipe = recipe.replace("    client = Client(scheduler)\n",
                        "    client = Client(scheduler)\n    client.wait_for_workers(2, timeout=60)\n")
print(recipe + """
    import json, os
    workers = client.run(lambda: (__import__("korvela").__file__, os.getcwd()))
    json.dump({"summary": summary, "written": written, "workers": list(workers.values())},
              open("outcome.json", "w"))
""")
PYEOF
env -u PYTHONPATH "$client/bin/python" recipe.py >recipe.log 2>&1 ||
    { cat recipe.log "$work"/worker*.log; exit 1; }
"$calc" check --csv year.csv --column=sc_us_cm=10LAB01CQ001 --column=cc_us_cm=10LAB01CQ002 \
    --column=dcc_us_cm=10LAB01CQ003 --column=n2h4_ppb=10LAB01CQ010 --column=ph=10LAB01CQ005 \
    --output theirs.csv --summary-json theirs.json 2>/dev/null
"$python" - "$work" <<'PYEOF'
import json, sys
import pandas as pd
work = sys.argv[1]
outcome = json.load(open(f"{work}/outcome.json"))
# Each worker imported its own environment's korvela, in its own folder.
places = sorted(outcome["workers"], key=lambda w: w[1])
for k, (module, folder) in enumerate(places, 1):
    assert module.startswith(f"{work}/venv{k}/"), module
    assert folder == f"{work}/folder{k}", folder
assert outcome["summary"] == json.load(open(f"{work}/theirs.json")), outcome["summary"]
theirs = pd.read_csv(f"{work}/theirs.csv", sep=";", dtype=str, keep_default_na=False)
ours = pd.concat([pd.read_csv(p, sep=";", dtype=str, keep_default_na=False)
                  for p in outcome["written"]], ignore_index=True)
assert all(p.startswith(f"{work}/checked/") for p in outcome["written"])
for column in ("nh3_ppb", "ph_calc", "ph_deviation", "ph_check", "finding", "error"):
    assert ours[column].tolist() == theirs[column].tolist(), column
print(f"cluster: {len(ours)} rows on 2 workers, the command's cells and summary")
PYEOF
