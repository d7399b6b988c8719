"""A night of minute rows as a German historian writes it, on the wall clock
of Europe/Berlin without an offset: in autumn (25 Oct 2026) 02:00 to 02:59
twice, first summer time, then winter time; in spring (29 Mar 2026) no 02:xx
at all. The SC rises row by row, so the calculated pH rises in file order.
Usage: clock_night.py autumn|spring >FILE
"""

import sys


def main():
    autumn = sys.argv[1] == "autumn"
    day = "25.10.2026" if autumn else "29.03.2026"
    times = []
    for minute in range(300):
        hour, m = divmod(minute, 60)
        if hour == 2 and not autumn:
            continue
        times.append(f"{hour:02d}:{m:02d}")
        if autumn and (hour, m) == (2, 59):
            times += [f"02:{again:02d}" for again in range(60)]
    out = sys.stdout
    out.write("Zeit;sc_us_cm;cc_us_cm;dcc_us_cm;ph\r\n")
    for i, time in enumerate(times):
        sc = f"{6.0 + i / len(times):.4f}".replace(".", ",")
        # A working meter's last digit moves.
        ph = "9,35" if i % 2 == 0 else "9,36"
        out.write(f"{day} {time};{sc};0,5584;0,1377;{ph}\r\n")


if __name__ == "__main__":
    main()
