#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${BUILD_DIR:-build}
# Tests on, whatever an earlier configuration of the same folder chose
# (the example turns them off in a folder of its own).
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=ON
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
# The NFS-e readers under libFuzzer with AddressSanitizer and UBSan, for a
# fixed number of inputs (about a minute).
BUILD_DIR="$build_dir/fuzz-nfse" bash scripts/fuzz-nfse-readers.sh
