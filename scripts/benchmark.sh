#!/usr/bin/env bash
# Rewrites generated retailer files of 10 MB, 100 MB and 1 GB with TulvoSped
# (block K from a throw-away PostgreSQL) and prints a Markdown table: wall
# time, MB/s, CPU time, peak resident memory and the time of each stage,
# beside the time of copying the same file with cp.
#
#   bash scripts/benchmark.sh [sizes in MiB, comma-separated]   (default 10,100,1024)
#
# Needs about three times the largest size free in a new folder made under
# BENCH_DIR (default /tmp) and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tools find the project's files (the ERP schema) from here.
export TV_SOURCE_DIR=${TV_SOURCE_DIR:-$PWD}
bash scripts/setup.sh >&2
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target tulvo_benchmark -j "${JOBS:-4}" >&2
work_dir=$(mktemp -d "${BENCH_DIR:-/tmp}/tulvo_benchmark.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
"$build_dir/tools/tulvo_benchmark" --pasta "$work_dir" --tamanhos "${1:-10,100,1024}" ${BENCH_ETAPAS:+--etapas}
