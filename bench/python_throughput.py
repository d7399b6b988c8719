"""korvela.sample over a million-element array against korvela-calc sample --csv
on the same samples: the median time of several runs, per element and per
row, and whether other Python threads run while the module computes.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py [BUILD_DIR] [ROWS] [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

import korvela

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
calc = os.path.join(build, "cli", "korvela-calc")

# The spread of bench/calc_throughput.sh: NH3 1 to 100,000 ppb, CO2 1 to about
# 3,000, salts 0.01 to 100, hydrazine 0 to 100 ppb, 5 to 95 °C.
rng = np.random.default_rng(20261215)
columns = {
    "nh3_ppb": np.round(10 ** rng.uniform(0, 5, rows), 1),
    "n2h4_ppb": np.round(rng.uniform(0, 100, rows), 2),
    "co2_ppb": np.round(10 ** rng.uniform(0, 3.5, rows), 1),
    "na_ppb": np.round(10 ** rng.uniform(-2, 2, rows), 3),
    "cl_ppb": np.round(10 ** rng.uniform(-2, 2, rows), 3),
    "so4_ppb": np.round(10 ** rng.uniform(-2, 2, rows), 3),
    "temperature_c": np.round(rng.uniform(5, 95, rows), 1),
}


def median_seconds(work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "rows.csv")
    np.savetxt(path, np.column_stack(list(columns.values())), delimiter=",", fmt="%.10g",
               header=",".join(columns), comments="")
    with open(os.devnull, "wb") as null:
        command = median_seconds(
            lambda: subprocess.run([calc, "sample", "--csv", path], stdout=null, stderr=null,
                                   check=True))

arrays = list(columns.values())
result = korvela.sample(*arrays)
assert (result.error == "").all(), "every sample should compute"
module = median_seconds(lambda: korvela.sample(*arrays))

# Another Python thread counts while the module computes: it can only if the
# module has let go of the GIL.
counted = 0
done = threading.Event()


def count():
    global counted
    while not done.is_set():
        counted += 1


counter = threading.Thread(target=count)
counter.start()
korvela.sample(*arrays)
done.set()
counter.join()

print(f"{rows} samples, median of {runs} runs")
print(f"korvela-calc sample --csv: {command * 1e3:.1f} ms, {command / rows * 1e6:.3f} us a row")
print(f"korvela.sample:            {module * 1e3:.1f} ms, {module / rows * 1e6:.3f} us an element")
print(f"the module per element is {command / module:.2f} times as fast as the command per row")
print(f"a Python thread counted to {counted} while the module computed")
