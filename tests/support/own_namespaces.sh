#!/bin/sh
# own_namespaces.sh <program> [arguments...]
#
# Runs a test program in network and System V IPC namespaces of its own, with
# only a loopback interface. Its servers on the product's fixed ports and the
# single-instance guard (a System V segment) then meet neither a program
# running on this machine nor another test run, and no host client of a test
# can reach a live program. Inside, the program runs as root of a user
# namespace of its own, which may write where the user may. Where the system
# refuses the namespaces, or the loopback cannot be brought up in them, this
# says so and runs the program as it is.

# Brings the loopback up and checks it, inside the namespaces.
loopback_up='
    ip link set lo up 2>/dev/null || exit 125
    ip -o -4 addr show dev lo up 2>/dev/null | grep -q " inet 127\.0\.0\.1/" || exit 125'

if ! command -v ip >/dev/null 2>&1; then
    echo "own_namespaces: no ip command (iproute2): running in this machine's network" >&2
    exec "$@"
fi
if ! unshare -rni sh -c "$loopback_up" 2>/dev/null; then
    echo "own_namespaces: network and IPC namespaces with a loopback refused here: running in this machine's network" >&2
    exec "$@"
fi
exec unshare -rni sh -c "$loopback_up"'
    exec "$@"' own_namespaces "$@"
