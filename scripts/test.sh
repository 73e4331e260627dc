#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# Output of failing tests is printed; the exit code is non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build_dir=${BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}"
