#!/bin/sh
# expect_report.sh <report line> <source file> <program> [arguments...]
#
# Passes when the program's output holds a report starting with the report
# line whose stack names the source file. Prints what it found, never the
# report itself.
line=$1
source=$2
shift 2
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" > "$output" 2>&1
status=$?
if ! grep -q "$line" "$output"; then
    echo "FAILED: no report from $(basename "$1") (exit status $status)"
    exit 1
fi
if ! grep -q "$source:" "$output"; then
    echo "FAILED: the report of $(basename "$1") does not name $source"
    exit 1
fi
echo "reported, naming $source (exit status $status)"
