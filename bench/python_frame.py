"""korvela.frame.check against korvela-calc check on the same historian export
(scripts/historian-export: German, ";" and decimal commas, state words):
the command reads and writes the whole file; frame.check gets the file read
with pandas as text (dtype=str), as a data team reads such an export. Runs
alternate, so that the machine's noise falls on both alike; the medians and
their ratio are printed, and the peak memory of each in a process of its
own. With --dask, also the whole Dask recipe (reading included) on a
LocalCluster of two worker processes.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_frame.py
           [BUILD_DIR] [ROWS] [RUNS] [--dask]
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
runs = int(args[2]) if len(args) > 2 else 5
dask = "--dask" in sys.argv
here = os.path.dirname(os.path.abspath(__file__))
calc = os.path.join(build, "cli", "korvela-calc")
python = sys.executable

TAGS = {"sc_us_cm": "10LAB01CQ001", "cc_us_cm": "10LAB01CQ002", "dcc_us_cm": "10LAB01CQ003",
        "n2h4_ppb": "10LAB01CQ010", "ph": "10LAB01CQ005"}
MAPPED = [f"--column={name}={tag}" for name, tag in TAGS.items()]

# One process: read the export as text once, then time frame.check RUNS
# times, one run each time this process is told to go on.
FRAME = f"""
import sys, time, pandas as pd, korvela.frame
frame = pd.read_csv(sys.argv[1], sep=";", dtype=str, keep_default_na=False)
for line in sys.stdin:
    start = time.perf_counter()
    korvela.frame.check(frame, {TAGS!r}, decimal=",")
    print(time.perf_counter() - start, flush=True)
"""

PEAK = f"""
import resource, sys, pandas as pd, korvela.frame
frame = pd.read_csv(sys.argv[1], sep=";", dtype=str, keep_default_na=False)
korvela.frame.check(frame, {TAGS!r}, decimal=",")
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
"""

DASK = f"""
import sys, time, os
import dask.dataframe as dd
from dask.distributed import Client, LocalCluster
import korvela.frame
with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                  dashboard_address=None) as cluster, Client(cluster):
    times = []
    for _ in range({runs}):
        start = time.perf_counter()
        ddf = dd.read_csv(sys.argv[1], sep=";", dtype=str, keep_default_na=False,
                          blocksize=os.path.getsize(sys.argv[1]) // 2)
        checked = korvela.frame.map_partitions(korvela.frame.check, ddf, columns={TAGS!r},
                                               decimal=",")
        counts = checked["ph_check"].value_counts().compute()
        times.append(time.perf_counter() - start)
    print(sorted(times)[len(times) // 2])
"""


def command_seconds(path, out):
    start = time.perf_counter()
    subprocess.run([calc, "check", "--csv", path, *MAPPED], stdout=out, stderr=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - start


def peak_mb(argv):
    """The peak resident memory of a process's children, after running argv."""
    script = ("import resource, subprocess, sys; "
              "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, "
              "check=True); print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)")
    return subprocess.run([python, "-c", script, *argv], capture_output=True, text=True,
                          check=True).stdout.strip()


with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "export.csv")
    with open(path, "w") as export:
        subprocess.run([os.path.join(here, "..", "scripts", "historian-export"), calc, str(rows)],
                       stdout=export, stderr=subprocess.DEVNULL, check=True)
    print(f"{rows} rows, {os.path.getsize(path) / 1e6:.0f} MB, {os.cpu_count()} cores")
    frame = subprocess.Popen([python, "-c", FRAME, path], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
    ours, theirs = [], []
    with open(os.devnull, "w") as sink:
        for _ in range(runs):
            theirs.append(command_seconds(path, sink))
            frame.stdin.write("go\n")
            frame.stdin.flush()
            ours.append(float(frame.stdout.readline()))
    frame.stdin.close()
    frame.wait()
    command, checked = statistics.median(theirs), statistics.median(ours)
    print(f"korvela-calc check (reading and writing): median {command:.2f} s")
    print(f"korvela.frame.check (dtype=str frame):     median {checked:.2f} s, "
          f"{checked / command:.2f} x the command")
    frame_peak = subprocess.run([python, "-c", PEAK, path], capture_output=True, text=True,
                                check=True).stdout.strip()
    print(f"peak memory: command {peak_mb([calc, 'check', '--csv', path, *MAPPED])} MB; "
          f"frame.check with its frame {frame_peak} MB")
    if dask:
        seconds = float(subprocess.run([python, "-c", DASK, path], capture_output=True, text=True,
                                       check=True).stdout.strip())
        print(f"Dask, 2 worker processes, reading included: median {seconds:.2f} s, "
              f"{seconds / command:.2f} x the command")
