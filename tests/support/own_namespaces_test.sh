#!/bin/sh
# own_namespaces_test.sh <path of own_namespaces.sh>
#
# What the test programs on the fixed ports rely on: the program runs in
# network and IPC namespaces that are not this one's, with the loopback up,
# and its exit status comes back. Skipped (77) where namespaces are refused.
wrapper=$1
if ! command -v ip >/dev/null 2>&1 || ! unshare -rni ip link set lo up 2>/dev/null; then
    echo "network and IPC namespaces with a loopback refused here: nothing to check"
    exit 77
fi
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
net=$(readlink /proc/self/ns/net)
ipc=$(readlink /proc/self/ns/ipc)
"$wrapper" sh -c '[ "$(readlink /proc/self/ns/net)" != "$1" ]' sh "$net" \
    || fail "the program shares this network namespace"
"$wrapper" sh -c '[ "$(readlink /proc/self/ns/ipc)" != "$1" ]' sh "$ipc" \
    || fail "the program shares this IPC namespace"
"$wrapper" sh -c 'ip -o link show lo | grep -q "[<,]UP[,>]"' || fail "the loopback is down"
"$wrapper" sh -c 'exit 3'
[ $? -eq 3 ] || fail "the exit status was lost"
echo "own namespaces: isolated, loopback up, exit status kept"
