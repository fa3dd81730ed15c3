#!/usr/bin/env python3
"""A copy of a field table with one row more, for the test that sees a row
added to the table both written and read.

    gen_campos_com_linha.py <tabela.tsv> <copia.tsv> <ancora> <linha>

ancora: the leading fields of the row after which the new row goes; linha:
the new row. Both with "|" between fields. The copy's count lines grow by one
(the table's and the new row's kind), so that it is read as any table.
"""
import re
import sys

import tabelas_tsv


def main(tabela, copia, ancora, linha):
    ancora = ancora.split("|")
    nova = linha.split("|")
    saida, posta = [], False
    with open(tabela, encoding="utf-8") as f:
        texto = f.read().split("\n")
    for t in texto:
        m = re.match(r"^#\s*rows(?:\s+(\S+))?:\s*(\d+)$", t)
        if m and (m.group(1) is None or m.group(1) == nova[0]):
            t = "# rows%s: %d" % (" " + m.group(1) if m.group(1) else "", int(m.group(2)) + 1)
        saida.append(t)
        if not posta and not t.startswith("#") and t.split("\t")[:len(ancora)] == ancora:
            saida.append("\t".join(nova))
            posta = True
    if not posta:
        raise tabelas_tsv.ErroTabela("%s: no row %s" % (tabela, "|".join(ancora)))
    tabelas_tsv.escrever(copia, "\n".join(saida))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
