"""korvela-cycle's trend window over the AT-SPI bus, as a screen reader meets
it after a historian export was opened: the summary by its name, with the rows
read, missing and refused, the median deviation and the rows outside the
tolerance; the three charts by their names; the summary's change announced
when the check finishes. Exits 1 on any failure. Run with /usr/bin/python3.
Usage: atspi_trend_check.py EXPECTED_HIGH|- [--small] [--says TEXT]... [--never TEXT]...
       [--refused N REASON]
(- when the file has no rows high to count; --small for a file checked before
this script can listen, so the announcement is not waited for)
"""

import re
import sys
import time

import pyatspi

from atspi_check import check, descendants, events, failures, find_application, on_event, settle

CHARTS = ["pH over time", "Deviation over time", "Conductivity over time",
          "CO2 and chloride over time", "Alkalising agent over time"]


def find(app, name, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = [n for n in descendants(app) if n.name == name]
        if found:
            return found
        settle(0.3)
    return []


def main():
    expected_high = sys.argv[1]
    says = [sys.argv[i + 1] for i in range(2, len(sys.argv) - 1) if sys.argv[i] == "--says"]
    never = [sys.argv[i + 1] for i in range(2, len(sys.argv) - 1) if sys.argv[i] == "--never"]
    # --refused N REASON: N rows refused, the first group of the list REASON.
    refused = next(((sys.argv[i + 1], sys.argv[i + 2]) for i in range(2, len(sys.argv) - 2)
                    if sys.argv[i] == "--refused"), ("0", None))
    app = find_application("korvela-cycle")
    check(app is not None, "korvela-cycle is on the accessibility bus")
    if app is None:
        return 1
    kinds = ("object:property-change:accessible-description", "object:text-changed")
    pyatspi.Registry.registerEventListener(on_event, *kinds)

    summaries = find(app, "Trend summary")
    check(len(summaries) == 1, f"one object named 'Trend summary' (found {len(summaries)})")
    if not summaries:
        return 1
    summary = summaries[0]
    # The check runs in the background; the summary says when it is done.
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and "rows read" not in summary.description:
        settle(0.3)
    said = summary.description
    print(f"the summary reads: {said}")
    check(re.search(r"[\d,]+ rows read, [\d,]+ computed, [\d,]+ missing, " + refused[0] +
                    " refused", said) is not None,
          "it gives the rows read, computed, missing and refused")
    check(re.search(r"Median deviation [+-]?\d\.\d{4} pH", said) is not None,
          "it gives the median deviation")
    if expected_high != "-":
        check(f"({expected_high} high, 0 low)" in re.sub(r"(?<=\d),(?=\d{3})", "", said),
              f"it counts the {expected_high} rows that read high")
    for text in says:
        check(text in said, f"it says {text!r}")
    for text in never:
        check(text not in said, f"it never says {text!r}")
    if "--small" not in sys.argv:
        check(any(kind.startswith("object:property-change:accessible-description")
                  and name == "Trend summary" for kind, _, name, _ in events),
              "the finished summary is announced")

    for name in CHARTS:
        found = find(app, name, 5)
        check(len(found) == 1, f"one chart named {name!r} (found {len(found)})")
        if found:
            check("rows" in found[0].description,
                  f"{name!r} describes what it draws: {found[0].description!r}")

    if "--small" not in sys.argv:
        logs = [n for n in find(app, "Excursions", 5) if n.getRoleName() in ("table", "tree table")]
        check(len(logs) == 1, f"a table named 'Excursions' (found {len(logs)})")
        if logs:
            rows = logs[0].queryTable().nRows
            check(rows >= 1, f"the excursions table logs the year's excursions ({rows} rows)")
    if refused[1] is not None:
        lists = find(app, "Refused rows", 5)
        check(len(lists) >= 1, f"a list named 'Refused rows' (found {len(lists)})")
        cells = [n.name for n in descendants(lists[0])] if lists else []
        check(refused[1] in cells, f"it lists {refused[1]!r} (it holds {cells[:6]!r})")

    pyatspi.Registry.deregisterEventListener(on_event, *kinds)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
