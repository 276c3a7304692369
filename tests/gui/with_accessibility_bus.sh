#!/usr/bin/env bash
# Runs a command in a D-Bus session of its own with the assistive technologies' bus started, as
# a desktop with a screen reader has it, so that the toolkit sends what it tells assistive tools
# (it sends nothing while no bus listens).
# usage: with_accessibility_bus.sh COMMAND [ARGUMENT]...
set -u
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [[ -x $candidate ]] && launcher=$candidate && break
done
if [[ -z $launcher ]]; then
  echo "no at-spi-bus-launcher (package at-spi2-core)" >&2
  exit 1
fi
export ZELVORA_BUS_LAUNCHER=$launcher
# The toolkit speaks on the bus as soon as it is there, as it does when a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec dbus-run-session -- bash -c '
  "$ZELVORA_BUS_LAUNCHER" >/dev/null 2>&1 &
  launcher=$!
  for _ in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  "$@"
  status=$?
  kill "$launcher" 2>/dev/null
  exit "$status"
' with_accessibility_bus "$@"
