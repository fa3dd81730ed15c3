#!/usr/bin/env bash
# Measures the library: builds and signs ABRASF version 2 RPS (1,000 by
# default) with a 2048-bit RSA key, alone and with each RPS saved as the
# library saves it, next to the RSA-2048 signatures per second that
# "openssl speed" measures on the same machine in the same run; then runs
# the example (scripts/pomerix-example.sh) for the host's peak memory, with
# the bundled answer and with answers padded to 1 MB and 20 MB, and for the
# cancellation of the 20 MB answer's NFS-e file.
# Prints a Markdown table. Not a test: nothing fails on the figures.
#   scripts/pomerix-benchmark.sh [COUNT]     (BUILD_DIR defaults to build/pomerix-exemplo)
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$raiz/build/pomerix-exemplo}"
quantidade="${1:-1000}"

"$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pomerix_benchmark_rps -j "${JOBS:-4}" >&2

medidas="$("$build/nfse/pomerix_benchmark_rps" "$quantidade")"
valor() { printf '%s\n' "$medidas" | grep "^$1 " | sed -n "s/.*$2=\([^ ]*\).*/\1/p"; }
assinaturas="$(openssl speed -seconds 3 rsa2048 2>/dev/null | awk '/^rsa 2048 bits/ {print $(NF-1)}')"
# The example's issue for an answer of about N MB (0: the bundled answer),
# and the cancellation of the NFS-e file it saved: "answer-bytes peak-KiB
# nfse-bytes cancellation-peak-KiB".
exemplo() {
  POMERIX_RESPOSTA_MB="$1" BUILD_DIR="$build" "$raiz/scripts/pomerix-example.sh" 2>/dev/null |
    sed -n -e 's/.*resposta da emissão: \([0-9]*\) bytes.*/\1/p' \
           -e 's/.*pico de memória residente da emissão: \([0-9]*\) KiB.*/\1/p' \
           -e 's/.*arquivo da NFS-e cancelada: \([0-9]*\) bytes.*/\1/p' \
           -e 's/.*pico de memória residente do cancelamento: \([0-9]*\) KiB.*/\1/p' | tr '\n' ' '
}
read -r _ memoria _ _ <<<"$(exemplo 0)"
read -r bytes1 memoria1 _ _ <<<"$(exemplo 1)"
read -r bytes20 memoria20 nfse20 cancelamento20 <<<"$(exemplo 20)"

proporcao() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f%%", 100 * a / b }'; }
echo "| medida | valor |"
echo "|---|---|"
echo "| RPS montados e assinados | $quantidade |"
echo "| RPS por segundo (montar e assinar) | $(valor montando rps_por_segundo) |"
echo "| RPS por segundo (montar, assinar e gravar) | $(valor gravando rps_por_segundo) |"
echo "| assinaturas RSA-2048 por segundo (openssl speed) | $assinaturas |"
echo "| RPS por segundo / assinaturas por segundo | $(proporcao "$(valor montando rps_por_segundo)" "$assinaturas") |"
echo "| pico de memória residente do host na emissão do exemplo | ${memoria:-?} KiB |"
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
echo "| pico de memória residente do host, resposta de $(mb "${bytes1:-0}") | ${memoria1:-?} KiB |"
echo "| pico de memória residente do host, resposta de $(mb "${bytes20:-0}") | ${memoria20:-?} KiB |"
echo "| pico de memória residente do host, cancelamento de uma NFS-e de $(mb "${nfse20:-0}") | ${cancelamento20:-?} KiB |"
