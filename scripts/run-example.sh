#!/usr/bin/env bash
# Builds TulvoSped and rewrites the bundled example EFD file (layout "016",
# March 2022) in a temporary ERP program folder, then shows the result file
# and the head of the rewritten file.
# Block K comes from a throw-away local PostgreSQL server holding the ERP
# test fixture (sped_model/tests/fixtures/erp/ and
# efd_import/tests/fixtures/erp_k/), reached through the folder's
# "SERVIDOR.INI", whose user and password are enciphered with the program's
# cipher under a key made up for this run (in "TulvoSped.cfg", mode 0600).
#   scripts/run-example.sh            (BUILD_DIR defaults to build/example)
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$raiz/build/example}"

"$raiz/scripts/setup.sh"
cmake -S "$raiz" -B "$build" -G Ninja -DTV_TEST_HOOKS=OFF >/dev/null
cmake --build "$build" --target TulvoSped -j "${JOBS:-4}"

erp="$(mktemp -d "${TMPDIR:-/tmp}/tulvosped_exemplo.XXXXXX")"
cp "$raiz/examples/efd_exemplo.txt" "$erp/efd_exemplo.txt"
export CALVEX_PROGRAMS_DIR="$erp/"

# ---- throw-away ERP database ----
fixtures_erp="$raiz/sped_model/tests/fixtures/erp"
fixtures_k="$raiz/efd_import/tests/fixtures/erp_k"
pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
pgdir="$(mktemp -d "${TMPDIR:-/tmp}/tulvosped_pg.XXXXXX")"
como_pg=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$pgdir"
  como_pg=(runuser -u postgres --)
fi
porta="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
parar_pg() {
  "${como_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap parar_pg EXIT
"${como_pg[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth=trust -E UTF8 --no-sync >/dev/null
"${como_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-p $porta -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null
psql_erp=("$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$porta" -U postgres)
"${psql_erp[@]}" -d postgres -c "CREATE DATABASE calvex" >/dev/null
for sql in "$fixtures_erp"/*.sql "$fixtures_k/tabelas_mapeadas.sql" "$fixtures_k/10_tabelas.sql" \
           "$fixtures_k/20_dados.sql" "$fixtures_k/exemplo_dados.sql"; do
  "${psql_erp[@]}" -d calvex -f "$sql" >/dev/null
done
echo "== banco do ERP: calvex em 127.0.0.1:$porta"

# ---- installation settings and the ERP's server settings ----
cfg="$erp/TulvoSped.cfg"
chave="$(python3 -c 'import secrets, string; a = string.ascii_letters + string.digits; print("".join(secrets.choice(a) for _ in range(68)))')"
( umask 077; printf '[Seguranca]\r\nChaveCriptografia=%s\r\n' "$chave" > "$cfg" )
chmod 600 "$cfg"
export TULVOSPED_CFG="$cfg"
# The program's text cipher, enciphering side (the program deciphers it).
cifrar() {
  CHAVE="$chave" python3 -c '
import os, secrets, sys
k, b = os.environ["CHAVE"], secrets.randbelow(256)
r = "%04X" % b
for i, ch in enumerate(sys.argv[1]):
    b = ((b + ord(ch)) % 255) ^ ord(k[i % len(k)])
    r += "%02X" % (b & 0xFF)
print(r)' "$1"
}
printf '[PGSQL]\r\nServer=127.0.0.1\r\nPort=%s\r\nDatabase=calvex\r\nUser=%s\r\nPassword=%s\r\n' \
  "$porta" "$(cifrar postgres)" "$(cifrar "senha-$RANDOM-exemplo")" > "$erp/SERVIDOR.INI"
cp "$fixtures_k/TabelasGerais.xml" "$erp/TabelasGerais.xml"

echo "== TulvoSped 1 2022-03-31 $erp/efd_exemplo.txt"
status=0
"$build/frame/TulvoSped" 1 2022-03-31 "$erp/efd_exemplo.txt" || status=$?

echo "== $erp/Tulvo_Sped.ini"
cat "$erp/Tulvo_Sped.ini"
echo
if [ -e "$erp/efd_exemplo.old" ]; then
  echo "== $erp/efd_exemplo.txt reescrito (inicio; o original ficou em efd_exemplo.old)"
else
  echo "== $erp/efd_exemplo.txt nao foi reescrito (inicio do arquivo de entrada)"
fi
head -n 25 "$erp/efd_exemplo.txt" | tr -d '\r'
echo "== bloco K e participantes, unidades, itens e inventario incluidos a partir do ERP"
grep -a -E '^\|(K[0-9]{3}|0150|0190|0200|H005|H010)\|' "$erp/efd_exemplo.txt" | iconv -f CP1252 -t UTF-8 | tr -d '\r' || true
echo "== pasta: $erp"
exit "$status"
