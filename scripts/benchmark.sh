#!/usr/bin/env bash
# Rewrites generated retailer files of 10 MB, 100 MB and 1 GB with TulvoSped
# (block K from a throw-away PostgreSQL) and prints a Markdown table, per size
# a row pinned to one CPU (taskset) and one with every CPU: wall time, MB/s,
# CPU time, peak resident memory and the time of each stage, beside the time
# of copying the same file with cp, and with cp and its sync, in the same run.
#
#   bash scripts/benchmark.sh [sizes in MiB, comma-separated]   (default 10,100,1024)
#   BENCH_COMPARAR=OTHER/TulvoSped bash scripts/benchmark.sh    (rows of another build too, interleaved)
#   BENCH_MODOS=1 or n                                          (only the pinned, or only the other rows)
#
# Needs about three times the largest size free in a new folder made under
# BENCH_DIR (default /tmp) and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target tulvo_benchmark -j "${JOBS:-4}" >&2
work_dir=$(mktemp -d "${BENCH_DIR:-/tmp}/tulvo_benchmark.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT
args=(--pasta "$work_dir" --tamanhos "${1:-10,100,1024}" --modos "${BENCH_MODOS:-1,n}")
[[ -n ${BENCH_ETAPAS:-} ]] && args+=(--etapas)
[[ -n ${BENCH_COMPARAR:-} ]] && args+=(--comparar "$BENCH_COMPARAR")
"$build_dir/tools/tulvo_benchmark" "${args[@]}"
