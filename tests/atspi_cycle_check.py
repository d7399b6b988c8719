"""korvela-cycle over the AT-SPI bus: every input and result by its name, the
figures as a screen reader reads them, and the events when they change.
Exits 1 on any failure. Run with /usr/bin/python3 (Debian's python3-pyatspi).
"""

import sys

import pyatspi

from atspi_check import by_role_and_name, check, descendants, events, failures, find_application
from atspi_check import heard, on_event, settle, text_of

INPUTS = ["NH3, ppb", "N2H4, ppb", "CO2, ppb", "Temperature, °C", "Measured SC, µS/cm",
          "Measured CC, µS/cm", "Measured pH", "Target pH"]
RESULTS = ["pH", "pH at 25 °C", "SC, µS/cm", "CC, µS/cm", "NH3 from conductivity, ppb",
           "CO2 from conductivity, ppb", "pH from conductivity", "NH3 dose, ppb"]


def main():
    app = find_application("korvela-cycle")
    check(app is not None, "korvela-cycle is on the accessibility bus")
    if app is None:
        return 1
    nodes = list(descendants(app))
    fields = {name: by_role_and_name(nodes, "text", name) for name in INPUTS + RESULTS}
    if failures:
        return 1

    kinds = ("object:text-changed", "object:property-change:accessible-description")
    pyatspi.Registry.registerEventListener(on_event, *kinds)
    settle()

    def type_into(name, text):
        fields[name].queryEditableText().setTextContents(text)
        settle(0.3)

    for name, text in (("NH3, ppb", "1000"), ("N2H4, ppb", "50"), ("CO2, ppb", "200"),
                       ("Temperature, °C", "60")):
        type_into(name, text)
    check(text_of(fields["pH"]) == "8.3642", f"pH reads {text_of(fields['pH'])!r}")
    check(text_of(fields["pH at 25 °C"]) == "9.3295", "pH at 25 °C reads 9.3295")
    check(text_of(fields["SC, µS/cm"]) == "6.449", "SC reads 6.449")
    check(text_of(fields["CC, µS/cm"]) == "0.4829", "CC reads 0.4829")
    check(heard("object:text-changed", "text", "pH"), "the pH result announces its change")

    events.clear()
    type_into("Target pH", "9,4")
    check(text_of(fields["NH3 dose, ppb"]) == "58872", f"dose reads {text_of(fields['NH3 dose, ppb'])!r}")
    check(heard("object:text-changed", "text", "NH3 dose, ppb"), "the dose announces its change")

    type_into("Measured SC, µS/cm", "6.449")
    type_into("Measured CC, µS/cm", "0.4829")
    check(text_of(fields["NH3 from conductivity, ppb"]) == "1000",
          f"NH3 from conductivity reads {text_of(fields['NH3 from conductivity, ppb'])!r}")
    check(text_of(fields["pH from conductivity"]) != "", "pH from conductivity is shown")

    # A bad amount is explained on its box; the results stay, marked stale.
    events.clear()
    type_into("CO2, ppb", "abc")
    check(fields["CO2, ppb"].description == "not a number",
          f"the CO2 box says {fields['CO2, ppb'].description!r}")
    check(text_of(fields["pH"]) == "8.3642", "the last pH stays")
    check(fields["pH"].description.startswith("stale"), "the pH is marked stale")

    type_into("CO2, ppb", "200")
    check(fields["pH"].description == "", "a good amount clears the mark")

    pyatspi.Registry.deregisterEventListener(on_event, *kinds)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
