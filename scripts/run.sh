#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the assembled
# program directory (build/Orbisk/) on the simulated card. Without a display
# it runs on a virtual X server. Ctrl+C (or SIGTERM) ends it in order: the card
# is closed and the single-instance guard released.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
program="${BUILD_DIR:-build}/Orbisk/Orbisk"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi
# The virtual X server must outlive the program's orderly end, but Ctrl+C
# reaches every process of the terminal and the X server ends on it. So
# xvfb-run runs in a session of its own and only the program gets the signal.
setsid xvfb-run -a "$program" &
session=$!
trap 'pkill -INT -s "$session" -x Orbisk || true' INT TERM HUP
status=0
while :; do
    wait "$session" && status=0 || status=$?
    kill -0 "$session" 2>/dev/null || break
done
exit "$status"
