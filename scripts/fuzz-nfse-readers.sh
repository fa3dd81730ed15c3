#!/usr/bin/env bash
# Builds the NFS-e readers' libFuzzer target with clang (AddressSanitizer and
# UBSan on every library) and runs it for a fixed number of inputs, seeded
# with the reader fixtures. New inputs go to a temporary folder; a crash
# leaves its input in the build folder and fails the script.
#   scripts/fuzz-nfse-readers.sh [RUNS]     (BUILD_DIR defaults to build/fuzz-nfse)
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$raiz/build/fuzz-nfse}"
execucoes="${1:-4000}"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF -DTV_NFSE_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$build" --target nfse_readers_fuzz -j "${JOBS:-$(nproc)}"
novos="$(mktemp -d)"
trap 'rm -rf "$novos"' EXIT
cd "$build"
./nfse_readers/nfse_readers_fuzz -runs="$execucoes" -max_total_time=60 -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$raiz/nfse_readers/fuzz/nfse.dict" \
  "$novos" "$raiz/nfse_readers/tests/data" "$raiz/nfse_readers/tests/data/proprios"
