"""korvela-cycle over the AT-SPI bus: every input and result by its name, the
figures as a screen reader reads them, and the events when they change.
Exits 1 on any failure. Run with /usr/bin/python3 (Debian's python3-pyatspi).
"""

import sys

import pyatspi

from atspi_check import by_role_and_name, check, descendants, events, failures, find_application
from atspi_check import heard, on_event, press, settle, text_of

INPUTS = ["NH3, ppb", "N2H4, ppb", "CO2, ppb", "Temperature, °C", "Na, ppb", "Cl, ppb",
          "SO4, ppb", "Alkalising agent", "Measured SC, µS/cm", "Measured CC, µS/cm", "Measured DCC, µS/cm",
          "Check N2H4, ppb", "Measured Na, ppb", "Measured pH", "Readings' temperature, °C",
          "Target pH at 25 °C"]
RESULTS = ["pH", "pH at 25 °C", "SC, µS/cm", "CC, µS/cm", "DCC, µS/cm",
           "NH3 from conductivity, ppb", "CO2 from conductivity, ppb", "Cl from conductivity, ppb",
           "pH from conductivity", "pH, analyser shortcut", "NH3 dose, ppb", "pH at the dose",
           "SC at the dose, µS/cm", "SC at sample temperature, µS/cm",
           "CC at sample temperature, µS/cm", "DCC at sample temperature, µS/cm",
           "pH from conductivity at temperature"]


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
    check(text_of(fields["pH"]) == "8.3653", f"pH reads {text_of(fields['pH'])!r}")
    check(text_of(fields["pH at 25 °C"]) == "9.3277", "pH at 25 °C reads 9.3277")
    check(text_of(fields["SC, µS/cm"]) == "6.453", "SC reads 6.453")
    check(text_of(fields["CC, µS/cm"]) == "0.4818", "CC reads 0.4818")
    check(heard("object:text-changed", "text", "pH"), "the pH result announces its change")
    check(text_of(fields["SC at sample temperature, µS/cm"]) == "11.16",
          "SC at the sample's 60 °C reads 11.16")

    # The compensation table, a page beside the species: a row an algorithm,
    # a column a reading.
    tab = by_role_and_name(nodes, "page tab", "Compensation")
    if tab is not None:
        press(tab)
        settle(0.5)
        tables = [n for n in descendants(app)
                  if n.getRoleName() == "table" and n.name == "Compensation table"]
        check(len(tables) == 1, f"one table named 'Compensation table' (found {len(tables)})")
        if tables:
            table = tables[0].queryTable()
            check((table.nRows, table.nColumns) == (6, 3),
                  f"the compensation table is 6 x 3 (is {table.nRows} x {table.nColumns})")
            sc_raw = table.getAccessibleAt(0, 0).name
            check(sc_raw == "11.16", f"its SC raw at 60 °C reads {sc_raw!r}")

    # The target is the pH at 25 °C, as guidelines give it, not at the 60 °C
    # of the sample: 1265 ppb, not the 58,872 it once was.
    events.clear()
    type_into("Target pH at 25 °C", "9,4")
    check(text_of(fields["NH3 dose, ppb"]) == "1265", f"dose reads {text_of(fields['NH3 dose, ppb'])!r}")
    check(text_of(fields["pH at the dose"]) == "8.4374",
          f"pH at the dose reads {text_of(fields['pH at the dose'])!r}")
    check(heard("object:text-changed", "text", "NH3 dose, ppb"), "the dose announces its change")

    type_into("Cl, ppb", "10")
    check(text_of(fields["DCC, µS/cm"]) == "0.1374", f"DCC reads {text_of(fields['DCC, µS/cm'])!r}")
    check(text_of(fields["CC, µS/cm"]) == "0.5571", f"CC reads {text_of(fields['CC, µS/cm'])!r}")

    type_into("Measured SC, µS/cm", "6.4455")
    type_into("Measured CC, µS/cm", "0.5584")
    type_into("Measured DCC, µS/cm", "0.1377")
    # The check's hydrazine is its own, not the sample's what-if.
    check(text_of(fields["NH3 from conductivity, ppb"]) == "1002",
          f"without its N2H4 NH3 from conductivity reads "
          f"{text_of(fields['NH3 from conductivity, ppb'])!r}")
    type_into("Check N2H4, ppb", "50")
    check(text_of(fields["NH3 from conductivity, ppb"]) == "999.1",
          f"NH3 from conductivity reads {text_of(fields['NH3 from conductivity, ppb'])!r}")
    check(text_of(fields["Cl from conductivity, ppb"]) == "10.0",
          f"Cl from conductivity reads {text_of(fields['Cl from conductivity, ppb'])!r}")
    check(text_of(fields["pH from conductivity"]) == "9.3239", "pH from conductivity reads 9.3239")
    check(text_of(fields["pH, analyser shortcut"]) == "9.3604", "the analyser shortcut reads 9.3604")

    # A bad amount is explained on its box; the results stay, marked stale.
    events.clear()
    last_ph = text_of(fields["pH"])
    check(last_ph == "8.3620", f"with 10 ppb chloride the pH reads {last_ph!r}")
    type_into("CO2, ppb", "abc")
    check(fields["CO2, ppb"].description == "not a number",
          f"the CO2 box says {fields['CO2, ppb'].description!r}")
    check(text_of(fields["pH"]) == last_ph, "the last pH stays")
    check(fields["pH"].description.startswith("stale"), "the pH is marked stale")

    type_into("CO2, ppb", "200")
    check(fields["pH"].description == "", "a good amount clears the mark")

    # The amines' page: an ethanolamine plant's sample, and its agent for the
    # dose, whose row takes ammonia's place.
    tab = by_role_and_name(nodes, "page tab", "Amines")
    if tab is not None:
        press(tab)
        settle(0.5)
        nodes = list(descendants(app))
        eta = by_role_and_name(nodes, "text", "Ethanolamine, ppb")
        if eta is not None:
            eta.queryEditableText().setTextContents("2000")
            settle(0.3)
            # As `korvela-calc sample --nh3 1000 --n2h4 50 --co2 200 --cl 10
            # --ethanolamine 2000 --temperature 60` gives it.
            check(text_of(fields["pH"]) == "8.5387",
                  f"with ethanolamine the pH reads {text_of(fields['pH'])!r}")
            species = [n for n in descendants(app)
                       if n.getRoleName() == "table" and n.name == "Species"]
            rows = species[0].queryTable() if species else None
            check(rows is not None and any(rows.getRowDescription(r) == "EtaH+, µmol/L"
                                           for r in range(rows.nRows)),
                  "the species name EtaH+")
            # The salts' other forms last, each named and with its figure,
            # though they scroll below the rows the panel shows.
            cells = {rows.getRowDescription(r): rows.getAccessibleAt(r, 0).name
                     for r in range(rows.nRows)} if rows is not None else {}
            for form in ("HSO4-", "NaCl°", "NaOH°", "HCl°"):
                check(cells.get(f"{form}, µmol/L", "") != "",
                      f"the species {form} heard as {cells.get(form + ', µmol/L')!r}")
            eta.queryEditableText().setTextContents("")
            settle(0.3)
    type_into("Alkalising agent", "ethanolamine")
    nodes = list(descendants(app))
    dose = by_role_and_name(nodes, "text", "Ethanolamine dose, ppb")
    if dose is not None:
        check(text_of(dose) != "", f"the ethanolamine dose reads {text_of(dose)!r}")
        check(dose.getState().contains(pyatspi.STATE_SHOWING), "the ethanolamine dose is shown")
    check(not fields["NH3 dose, ppb"].getState().contains(pyatspi.STATE_SHOWING),
          "ammonia's dose is not shown for an ethanolamine plant")
    type_into("Alkalising agent", "amonia")
    check("not known" in fields["Alkalising agent"].description,
          f"the agent box says {fields['Alkalising agent'].description!r}")
    type_into("Alkalising agent", "")

    pyatspi.Registry.deregisterEventListener(on_event, *kinds)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
