#!/usr/bin/env bash
# Creates the ERP tables that TulvoSped reads, empty, in one transaction, from
# the project's own definitions: the data module's tables (testing/erp/*.sql,
# in name order), the further tables of block K
# (efd_import/carga/tests/fixtures/erp_k/10_tabelas.sql) and the production-order
# and SPED tables as the SPED mapping describes them (tabelas_mapeadas.sql,
# generated from it and checked against it by a test). The ERP's real schema
# is not part of the project: these tables hold only the columns the
# program's queries name.
#   scripts/erp-schema.sh [psql options]      e.g. -d tulvo_exemplo
# psql's own variables (PGHOST, PGPORT, PGUSER, PGDATABASE) name the server.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arquivos=()
for f in "$raiz"/testing/erp/*.sql; do arquivos+=(-f "$f"); done
arquivos+=(-f "$raiz/efd_import/carga/tests/fixtures/erp_k/10_tabelas.sql")
arquivos+=(-f "$raiz/efd_import/carga/tests/fixtures/erp_k/tabelas_mapeadas.sql")
exec psql -X -q -v ON_ERROR_STOP=1 --single-transaction "$@" "${arquivos[@]}"
