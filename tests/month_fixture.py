"""A month of minute rows as a German historian exports them, of a plant
dosing ethanolamine and ammonia 5:1, on the wall clock of Europe/Berlin
across the autumn change (the repeated hour written twice): a seawater leak
of six hours with its ramps, a pH meter drifting high over two weeks, an
outage of three hours, state words, and two malformed cells. The readings
are korvela-calc's own for each row's water, so the check finds what was put
in, and nothing else.
Usage: month_fixture.py KORVELA_CALC >FILE
"""

import csv
import datetime
import io
import random
import subprocess
import sys

START = datetime.datetime(2026, 10, 12)
DAYS = 30
LEAK = (datetime.datetime(2026, 10, 20, 10), datetime.timedelta(hours=6))
RAMP = datetime.timedelta(minutes=30)
OUTAGE = (datetime.datetime(2026, 10, 16, 3), datetime.timedelta(hours=3))
DRIFT = (datetime.datetime(2026, 10, 27), datetime.timedelta(days=14))


def wall_clock():
    """Each row's wall-clock time; 02:00 to 02:59 twice on 25 October."""
    t = START
    while t < START + datetime.timedelta(days=DAYS):
        if not OUTAGE[0] <= t < OUTAGE[0] + OUTAGE[1]:
            yield t
            if t == datetime.datetime(2026, 10, 25, 2, 59):
                for minute in range(60):
                    yield datetime.datetime(2026, 10, 25, 2, minute)
        t += datetime.timedelta(minutes=1)


def leak_share(t):
    """0 to 1: how much of the leak's full chloride is in at `t`."""
    start, length = LEAK
    if t < start or t >= start + length:
        return 0.0
    into = t - start
    return min(1.0, into / RAMP, (start + length - t) / RAMP)


def drift(t):
    start, length = DRIFT
    if t < start:
        return 0.0
    return 0.2 * min(1.0, (t - start) / length)


def main():
    calc = sys.argv[1]
    rng = random.Random(20261012)
    times = list(wall_clock())
    waters = io.StringIO()
    waters.write("ethanolamine_ppb,nh3_ppb,co2_ppb,na_ppb,cl_ppb\n")
    for t in times:
        cl = 0.3 + 12 * leak_share(t)
        waters.write(f"2500,500,3,{0.2 + 0.556 * (cl - 0.3):.4f},{cl:.4f}\n")
    done = subprocess.run([calc, "sample", "--csv", "-"], input=waters.getvalue(),
                          capture_output=True, text=True, check=True)
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    out = sys.stdout
    out.write("Zeit;LF [µS/cm];Kat. LF [µS/cm];LF entgast [µS/cm];Natrium [ppb];pH-Wert\r\n")
    for i, (t, row) in enumerate(zip(times, rows)):
        noise = lambda: 1 + rng.uniform(-0.002, 0.002)  # noqa: E731

        def number(value, digits):
            return f"{value:.{digits}f}".replace(".", ",")

        sc = number(float(row["sc_us_cm"]) * noise(), 4)
        cc = number(float(row["cc_us_cm"]) * noise(), 4)
        dcc = number(float(row["dcc_us_cm"]) * noise(), 4)
        na = number(float(row["na_ppb"] if "na_ppb" in row else 0) + rng.uniform(-0.05, 0.05), 2)
        ph = number(float(row["ph25"]) + drift(t) + rng.uniform(-0.01, 0.01), 2)
        if i % 5000 == 17:
            cc = "Bad Input"
        if i % 7000 == 23:
            ph = "I/O Timeout"
        if i == 1000:
            cc = "0,07,12"
        if i == 20000:
            sc = "6,4x5"
        out.write(f"{t:%d.%m.%Y %H:%M};{sc};{cc};{dcc};{na};{ph}\r\n")


if __name__ == "__main__":
    main()
