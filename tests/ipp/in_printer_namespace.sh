#!/usr/bin/env bash
# Runs a test program where it can start ippeveprinter: in private network, mount and
# process namespaces with a D-Bus system bus and avahi-daemon of their own. The
# printers need avahi for DNS-SD; in the private network namespace its mDNS sockets
# and the printers' listeners reach no network but that namespace's loopback, and the
# private /run keeps the bus and avahi's files away from the machine's. When the
# program ends the namespace's first process ends, and with it every process started
# in there. Exits 77 (skipped) where this cannot be done, except under CI=true.
set -euo pipefail

unavailable() {
  if [[ "${CI:-}" == "true" ]]; then
    echo "in_printer_namespace: $1 (CI needs the IPP tests to run)" >&2
    exit 1
  fi
  echo "in_printer_namespace: skipped: $1" >&2
  exit 77
}

if [[ "${1:-}" != "--inside" ]]; then
  ((EUID == 0)) || unavailable "the IPP printer tests need root for their namespaces"
  for tool in unshare ip mount dbus-daemon dbus-send avahi-daemon ippeveprinter; do
    command -v "$tool" >/dev/null || unavailable "$tool is missing: scripts/deps.sh installs it"
  done
  exec unshare --mount --net --pid --fork --mount-proc --propagation private bash "$0" --inside "$@"
fi
shift

ip link set lo up
for dir in /run/dbus /run/avahi-daemon; do
  mkdir -p "$dir"
  mount -t tmpfs -o mode=0755 tmpfs "$dir"
done
dbus_pid=$(dbus-daemon --system --fork --print-pid)
stop() {
  [[ -f /run/avahi-daemon/pid ]] && kill "$(cat /run/avahi-daemon/pid)" 2>/dev/null || true
  kill "$dbus_pid" 2>/dev/null || true
}
trap stop EXIT
avahi-daemon --no-chroot -D
# avahi serves its clients once it owns its name on the bus.
avahi_up() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.Avahi 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 100); do
  avahi_up && break
  sleep 0.1
done
avahi_up || { echo "in_printer_namespace: avahi-daemon did not start" >&2; exit 1; }
status=0
"$@" || status=$?
exit "$status"
