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
# The NFS-e readers under libFuzzer with AddressSanitizer and UBSan, for a
# fixed number of inputs (about a minute). Its output goes to a log, shown
# only when it fails, so that the test summary stays the last word.
fuzz_log="$build_dir/fuzz-nfse.log"
mkdir -p "$build_dir"
if BUILD_DIR="$build_dir/fuzz-nfse" bash scripts/fuzz-nfse-readers.sh >"$fuzz_log" 2>&1; then
  echo "NFS-e readers fuzzing: $(grep -E '^Done [0-9]+ runs' "$fuzz_log" | tail -1)"
else
  tail -n 60 "$fuzz_log"
  echo "NFS-e readers fuzzing failed; the whole output is in $fuzz_log" >&2
  exit 1
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
