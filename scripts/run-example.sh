#!/usr/bin/env bash
# Builds TulvoSped and rewrites the bundled example EFD file (layout "016",
# March 2022) in a throw-away ERP installation (tools/tulvo_rodar), then shows
# the result file and the head of the rewritten file.
# Block K comes from a throw-away local PostgreSQL server holding the ERP
# test fixture (testing/erp/ and efd_import/carga/tests/fixtures/erp_k/, plus the
# example's own rows in exemplo_dados.sql), reached through the folder's
# "SERVIDOR.INI", whose user and password are enciphered with the program's
# cipher under a key made up for the installation (in "TulvoSped.cfg", mode 0600).
#   scripts/run-example.sh            (BUILD_DIR defaults to build/example)
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$raiz/build/example}"

"$raiz/scripts/setup.sh"
# A new folder is configured without the tests; a folder shared with
# scripts/test.sh (BUILD_DIR) keeps its own setting.
testes=()
[ -f "$build/CMakeCache.txt" ] || testes=(-DTV_TESTS=OFF)
cmake -S "$raiz" -B "$build" -G Ninja "${testes[@]}" >/dev/null
cmake --build "$build" --target tulvo_rodar -j "${JOBS:-4}"

saida="$(mktemp -d "${TMPDIR:-/tmp}/tulvosped_exemplo.XXXXXX")"
echo "== TulvoSped 1 2022-03-31 efd_exemplo.txt"
status=0
"$build/tools/tulvo_rodar" --sql "$raiz/efd_import/carga/tests/fixtures/erp_k/exemplo_dados.sql" --saida "$saida" \
  1 2022-03-31 "$raiz/examples/efd_exemplo.txt" || status=$?

echo "== $saida/Tulvo_Sped.ini"
cat "$saida/Tulvo_Sped.ini"
echo
echo "(Codigo=-1 com Motivo vazio: execucao concluida; qualquer outro resultado e uma falha, e Motivo diz qual)"
if [ -e "$saida/efd_exemplo.old" ]; then
  echo "== $saida/efd_exemplo.txt reescrito (inicio; o original ficou em efd_exemplo.old)"
else
  echo "== $saida/efd_exemplo.txt nao foi reescrito (inicio do arquivo de entrada)"
fi
head -n 25 "$saida/efd_exemplo.txt" | tr -d '\r'
echo "== bloco K e participantes, unidades, itens e inventario incluidos a partir do ERP"
grep -a -E '^\|(K[0-9]{3}|0150|0190|0200|H005|H010)\|' "$saida/efd_exemplo.txt" | iconv -f CP1252 -t UTF-8 | tr -d '\r' || true
echo "== pasta: $saida"
exit "$status"
