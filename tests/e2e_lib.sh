# Shared steps of the end-to-end scripts; source it.

# expect_no_display PROGRAM NAME: without any display the program says so in
# one line that starts with its name, and exits with status 1.
expect_no_display() {
    local status=0 said
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$said" | wc -l)" -ne 1 ] ||
        ! grep -q "^$2: cannot open a display" <<<"$said"; then
        echo "without a display: status $status, said: $said"
        exit 1
    fi
}

# start_atspi_bus: starts the accessibility bus on this D-Bus session and waits
# until it answers; its pid is in $launcher.
start_atspi_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
    launcher=$!
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "the accessibility bus did not start"
    exit 1
}

# expect_exit PID WHAT: the process ends within five seconds (after WHAT, for
# the message); returns its exit status.
expect_exit() {
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        echo "still running after $2"
        exit 1
    fi
    local status=0
    wait "$1" || status=$?
    return "$status"
}
