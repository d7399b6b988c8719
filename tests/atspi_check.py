"""Drives korvela as a screen reader sees it, over the AT-SPI bus.

Finds the window, checks what each control is called, fills the boxes and
presses the buttons through their accessible interfaces, reads the pH box and
listens for the events a screen reader speaks from; last it presses Close.
Exits 1 on any failure.
Needs Debian's python3-pyatspi (run it with /usr/bin/python3).
"""

import sys
import time

import pyatspi
from gi.repository import GLib

failures = []
events = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def find_application(name, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        yield child
        yield from descendants(child)


def by_role_and_name(nodes, role, name):
    found = [n for n in nodes if n.getRoleName() == role and n.name == name]
    check(len(found) == 1, f"one {role} named {name!r} (found {len(found)})")
    return found[0] if found else None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    raise RuntimeError(f"{node.name} cannot be pressed")


def text_of(node):
    return node.queryText().getText(0, -1)


def on_event(event):
    try:
        source = event.source.name
        role = event.source.getRoleName()
    except Exception:  # the source may be gone already
        source, role = "?", "?"
    events.append((event.type, role, source, event.any_data))


def heard(kind, role, name=None):
    return any(
        t.startswith(kind) and r == role and (name is None or n == name)
        for t, r, n, _ in events
    )


def settle(seconds=0.5):
    """Lets the bus deliver what is on its way."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def main():
    app = find_application("korvela")
    check(app is not None, "korvela is on the accessibility bus")
    if app is None:
        return 1
    nodes = list(descendants(app))

    # What each control is called.
    for substance in ("NH3", "N2H4", "CO2"):
        by_role_and_name(nodes, "push button", f"Save {substance}")
        by_role_and_name(nodes, "push button", f"New {substance}")
        by_role_and_name(nodes, "label", f"{substance}, ppb")
        by_role_and_name(nodes, "label", f"{substance} saved, ppb: none")
    for piece in ("NH", "3", ", ppb", "N", "2", "H", "4", "CO"):
        check(not any(n.name == piece for n in nodes), f"no piece {piece!r} heard on its own")
    boxes = {s: by_role_and_name(nodes, "text", f"{s}, ppb") for s in ("NH3", "N2H4", "CO2")}
    ph_box = by_role_and_name(nodes, "text", "pH")
    status = by_role_and_name(nodes, "status bar", "Result =")
    execute = by_role_and_name(nodes, "push button", "Execute")
    buttons = {n.name: n for n in nodes if n.getRoleName() == "push button"}
    if failures:
        return 1

    pyatspi.Registry.registerEventListener(
        on_event,
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
        "object:text-changed",
        "object:state-changed:focused",
    )
    settle()

    # Fill and save through the accessible interfaces.
    def save(substance, amount):
        boxes[substance].queryEditableText().setTextContents(amount)
        settle(0.2)
        press(buttons[f"Save {substance}"])
        settle()

    events.clear()
    save("NH3", "1000")
    check(heard("object:property-change:accessible-name", "label", "NH3 saved, ppb: 1000.0"),
          "the NH3 echo is announced with its amount")
    check(status.name == "", "Save empties the status message")
    check(heard("object:property-change:accessible-name", "status bar", ""),
          "emptying the status message is announced")

    # Execute with the N2H4 box empty: the message is spoken, the focus moves
    # to that box and its description says why.
    events.clear()
    press(execute)
    settle()
    # Names are spoken trimmed; the label itself keeps its trailing blank.
    check(status.name == "Absent some data", f"status message {status.name!r}")
    check(heard("object:property-change:accessible-name", "status bar", "Absent some data"),
          "the status message is announced")
    check(heard("object:state-changed:focused", "text", "N2H4, ppb"),
          "the focus moves to the N2H4 box")
    check(boxes["N2H4"].description == "Please, input Hidrazine data or press button save",
          f"the N2H4 box says why: {boxes['N2H4'].description!r}")

    events.clear()
    save("N2H4", "12abc")
    check(heard("object:property-change:accessible-name", "status bar", "N2H4: not a number"),
          "a refused amount is announced")
    events.clear()
    save("N2H4", "1,000")
    check(heard("object:property-change:accessible-name", "status bar", "N2H4: ambiguous comma"),
          "an ambiguous comma is announced")

    save("N2H4", "100")
    save("CO2", "1000")
    events.clear()
    press(execute)
    settle()
    check(text_of(ph_box) == "9.06", f"the pH box reads {text_of(ph_box)!r}")
    check(heard("object:text-changed", "text", "pH"), "the pH box sends its text change")

    press(buttons["Close"])
    settle(0.2)

    pyatspi.Registry.deregisterEventListener(
        on_event,
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
        "object:text-changed",
        "object:state-changed:focused",
    )
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
