"""The README's Python recipes against korvela-calc check on the same
historian export (scripts/historian-export: German, ";" and decimal commas,
state words, its clock on standard time all year), each reading the file and writing the checked table:

- the command: ``korvela-calc check --csv export.csv --output checked.csv``;
- pandas: ``korvela.frame.read``, ``check(..., keep_input=False)``,
  ``korvela.frame.to_csv``;
- with --dask, the Dask recipe on a LocalCluster of two worker processes of
  one thread each: ``korvela.dask.read``, ``korvela.dask.check(...,
  threads=1)``, ``korvela.dask.to_csv``; alone, with the summary computed
  after the write, and with the write and the summary in one
  ``dask.compute``, each on a cluster of its own started once (so that
  each one's workers' peak memory is its own), as a data team's runs
  beside it.

Runs alternate, so that the machine's noise falls on all alike; medians and
ratios to the command are printed, with the peak memory of each (for Dask,
of each worker). Pin it to cores with taskset to compare on a machine's
size: every recipe then has those cores.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_frame.py
           [BUILD_DIR] [ROWS] [RUNS] [--dask] [--blocksize=64MB]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = args[0] if len(args) > 0 else "build"
rows = int(args[1]) if len(args) > 1 else 1_000_000
runs = int(args[2]) if len(args) > 2 else 3
dask = "--dask" in sys.argv
blocksize = next((a.split("=", 1)[1] for a in sys.argv if a.startswith("--blocksize=")), "64MB")
here = os.path.dirname(os.path.abspath(__file__))
calc = os.path.join(build, "cli", "korvela-calc")
python = sys.executable

TAGS = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002", "dcc_us_cm": "10LAB01CQ003",
        "n2h4_ppb": "10LAB01CQ010", "ph": "10LAB01CQ005"}
MAPPED = [f"--column={name}={tag}" for name, tag in TAGS.items()]

# The pandas recipe, once a line on standard input; its time, and at the
# end its peak memory.
PANDAS = f"""
import resource, sys, time, korvela.frame
for line in sys.stdin:
    start = time.perf_counter()
    frame = korvela.frame.read(sys.argv[1], {TAGS!r}, zone="UTC+01:00")
    checked = korvela.frame.check(frame, {TAGS!r}, keep_input=False)
    korvela.frame.to_csv(checked, sys.argv[2], sep=";", decimal=",")
    del frame, checked
    print(time.perf_counter() - start, flush=True)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024, flush=True)
"""

# The Dask recipe on a cluster of two worker processes started once.
DASK = f"""
import resource, sys, time, warnings
import dask
from dask.distributed import Client, LocalCluster
import korvela.dask, korvela.frame

def peak():
    import resource
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024

if __name__ == "__main__":
    warnings.simplefilter("ignore")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        for line in sys.stdin:
            start = time.perf_counter()
            export = korvela.dask.read(sys.argv[1], {TAGS!r}, zone="UTC+01:00",
                                       blocksize={blocksize!r})
            checked = korvela.dask.check(export, columns={TAGS!r}, keep_input=False,
                                         threads=1)
            if sys.argv[3] == "write":
                korvela.dask.to_csv(checked, sys.argv[2], sep=";", decimal=",")
            elif sys.argv[3] == "after":
                korvela.dask.to_csv(checked, sys.argv[2], sep=";", decimal=",")
                korvela.dask.summary(checked)
            else:
                dask.compute(korvela.dask.to_csv(checked, sys.argv[2], sep=";", decimal=",",
                                                 compute=False),
                             korvela.dask.summary(checked, compute=False))
            print(time.perf_counter() - start, export.npartitions, flush=True)
        print(" ".join(str(v) for v in client.run(peak).values()), flush=True)
"""


def command_seconds(path, out):
    start = time.perf_counter()
    subprocess.run([calc, "check", "--csv", path, *MAPPED, "--output", out],
                   stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def command_peak_mb(path, out):
    script = ("import resource, subprocess, sys; "
              "subprocess.run(sys.argv[1:], stderr=subprocess.DEVNULL, check=True); "
              "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)")
    return subprocess.run([python, "-c", script, calc, "check", "--csv", path, *MAPPED,
                           "--output", out], capture_output=True, text=True,
                          check=True).stdout.strip()


def go(process):
    process.stdin.write("go\n")
    process.stdin.flush()
    return process.stdout.readline().split()


def finish(process):
    process.stdin.close()
    said = process.stdout.read().split()
    process.wait()
    return said


with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "export.csv")
    with open(path, "w") as export:
        subprocess.run([os.path.join(here, "..", "scripts", "historian-export"), calc, str(rows)],
                       stdout=export, stderr=subprocess.DEVNULL, check=True)
    cores = len(os.sched_getaffinity(0))
    print(f"{rows} rows, {os.path.getsize(path) / 1e6:.0f} MB, {cores} cores")
    pandas = subprocess.Popen([python, "-c", PANDAS, path, os.path.join(folder, "pandas.csv")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    modes = {"write": "the write alone", "after": "the summary after the write",
             "one-pass": "the write and the summary in one pass"} if dask else {}
    clusters = {mode: subprocess.Popen(
        [python, "-c", DASK, path, os.path.join(folder, f"{mode}-*.csv"), mode],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for mode in modes}
    theirs, ours, partitions = [], [], 0
    distributed: dict[str, list[float]] = {mode: [] for mode in modes}
    for _ in range(runs):
        theirs.append(command_seconds(path, os.path.join(folder, "command.csv")))
        ours.append(float(go(pandas)[0]))
        for mode, cluster in clusters.items():
            seconds, partitions = go(cluster)
            distributed[mode].append(float(seconds))
    pandas_peak = finish(pandas)[0]
    command = statistics.median(theirs)
    print(f"korvela-calc check --output:             median {command:6.2f} s, peak "
          f"{command_peak_mb(path, os.path.join(folder, 'command.csv'))} MB")
    seconds = statistics.median(ours)
    print(f"frame.read + check + frame.to_csv:       median {seconds:6.2f} s, "
          f"{seconds / command:.2f} x the command, peak {pandas_peak} MB")
    for mode, cluster in clusters.items():
        workers = finish(cluster)
        seconds = statistics.median(distributed[mode])
        print(f"Dask recipe, 2 workers, {partitions} partitions of {blocksize}, "
              f"{modes[mode]}: median {seconds:6.2f} s, {seconds / command:.2f} x the command, "
              f"peak a worker {' and '.join(workers)} MB")
