#!/usr/bin/env bash
# Builds the AddressSanitizer + UndefinedBehaviorSanitizer tree (build-asan)
# and the ThreadSanitizer tree (build-tsan), installing what is missing, and
# runs every test program ctest registers in each. It fails on any failing
# test and on any sanitizer report: in these trees a report fails its test
# program (cmake/Tests.cmake), and the whole test output is searched for one
# besides. Benchmarks are not registered in these trees.
#
#   scripts/sanitize.sh [asan] [tsan]    (both when none is named)
#
# JOBS limits the parallel jobs of the builds and of the test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(asan tsan)
report='(ERROR|WARNING): (Address|Leak|Thread)Sanitizer|ThreadSanitizer: CHECK failed|runtime error: '
status=0
summary=()

for tree in "${trees[@]}"; do
    case "$tree" in
        asan) option=-DORBISK_ASAN=ON ;;
        tsan) option=-DORBISK_TSAN=ON ;;
        *) echo "unknown tree '$tree': asan or tsan" >&2; exit 2 ;;
    esac
    dir=build-$tree
    start=$SECONDS
    JOBS=$jobs BUILD_DIR=$dir scripts/setup.sh "$option"
    built=$SECONDS
    result=passed
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" || result=failed
    log=$dir/Testing/Temporary/LastTest.log
    # The command lines ctest logs are left out: the checks that a report
    # is made name the report they expect.
    if grep -Ev '^Command: ' "$log" | grep -Eq "$report"; then
        echo "sanitizer reports in the test output ($log):"
        grep -En "$report" "$log" | grep -Ev '^[0-9]+:Command: ' | head -40
        result=failed
    fi
    count=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
    summary+=("$dir: $result, $count tests; build $((built - start)) s, tests $((SECONDS - built)) s")
    [ "$result" = passed ] || status=1
done

printf '%s\n' "${summary[@]}"
exit "$status"
