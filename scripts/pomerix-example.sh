#!/usr/bin/env bash
# Builds libPomerix.so, the example host and a loopback ABRASF version 2
# provider, then issues an NFS-e from the bundled RPS INI
# (examples/pomerix/rps.ini), cancels it and queries it by its RPS, showing
# each call's outputs and the peak memory of the host's issue and
# cancellation calls. The
# provider sets up the host's folder: "Pomerix.ini", "Cidades.ini" and its
# provider file, a certificate store with a company certificate made for
# the run, and the CA of the server's certificate.
#   scripts/pomerix-example.sh        (BUILD_DIR defaults to build/pomerix-exemplo)
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$raiz/build/pomerix-exemplo}"

"$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Pomerix pomerix_host pomerix_provedor_exemplo -j "${JOBS:-4}"

pasta="$(mktemp -d "${TMPDIR:-/tmp}/pomerix_exemplo.XXXXXX")"
# The library finds its files beside the host's executable: both are copied in.
cp "$build/nfse/libPomerix.so" "$build/nfse/pomerix_host" "$pasta/"
# With it, the certificate dialog is a window on a desktop.
[ ! -f "$build/nfse/libPomerixJanelas.so" ] || cp "$build/nfse/libPomerixJanelas.so" "$pasta/"
"$build/nfse/pomerix_provedor_exemplo" "$pasta" &
provedor=$!
trap 'kill "$provedor" 2>/dev/null || true; wait "$provedor" 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  [ -s "$pasta/provedor.pronto" ] && break
  kill -0 "$provedor" 2>/dev/null || { echo "o provedor de exemplo não iniciou" >&2; exit 1; }
  sleep 0.1
done
[ -s "$pasta/provedor.pronto" ] || { echo "o provedor de exemplo não respondeu" >&2; exit 1; }
export POMERIX_CERT_STORE="$pasta/certificados" POMERIX_CA_FILE="$pasta/ca.pem"

# Runs one call through the host and prints its result and outputs, labelled.
chamar() {
  local chamada=$1 entrada=$2
  shift 2
  local rotulos=("resultado" "$@")
  # Under /usr/bin/time for the call's peak memory.
  mapfile -t linhas < <(/usr/bin/time -f "%M" -o "$pasta/memoria-$chamada.txt" \
    "$pasta/pomerix_host" "$pasta/libPomerix.so" "$chamada" "$entrada" | iconv -f CP1252 -t UTF-8)
  echo "== $chamada $(basename "$entrada")"
  local i
  for i in "${!linhas[@]}"; do
    # The host fills its buffers with "intocado" before the call: an output
    # the call did not write.
    local valor="${linhas[$i]}"
    [ "$valor" = intocado ] && valor="(não escrito)"
    echo "  ${rotulos[$i]:-}: $(printf '%s' "$valor" | tr '\r' ' ')"
  done
  saida=("${linhas[@]}")
}

cp "$raiz/examples/pomerix/rps.ini" "$pasta/rps.ini"
chamar EnviarSincrono "$pasta/rps.ini" "arquivo NFS-e" "ID" "emissão" "número" "mensagens"
[ "${saida[0]}" = 1 ] || exit 1
nfse="${saida[1]}"
[ -e "$pasta/rps.ini" ] && echo "  (o RPS INI ainda existe)" || echo "  (o RPS INI foi apagado)"
# The same issue once more under /usr/bin/time for the host's peak memory.
cp "$raiz/examples/pomerix/rps.ini" "$pasta/rps.ini"
/usr/bin/time -f "%M" -o "$pasta/memoria.txt" "$pasta/pomerix_host" "$pasta/libPomerix.so" EnviarSincrono \
  "$pasta/rps.ini" >/dev/null
tamanhoNfse="$(stat -c %s "$nfse")"  # the query below saves its own NFS-e under that name
chamar CancelarNFSe "$nfse" "data e hora" "MD5" "resposta" "mensagens"
chamar ConsultarNFSePorRPS "$nfse" "ID" "emissão" "número" "arquivo NFS-e" "mensagem"
echo "== memória"
echo "  pico de memória residente da emissão: $(tail -n 1 "$pasta/memoria.txt") KiB"
echo "  arquivo da NFS-e cancelada: $tamanhoNfse bytes"
echo "  pico de memória residente do cancelamento: $(tail -n 1 "$pasta/memoria-CancelarNFSe.txt") KiB"
echo "== pasta: $pasta"
