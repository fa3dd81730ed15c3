#!/usr/bin/env python3
"""Extracts the table of file-attribute kinds and their codes (the markdown
table whose header is "| `TAtribFiles` | code | `TAtribFiles` | code |") from
the given text into data/atributos_arquivo.tsv. Run once; the output is
committed. Usage: extrair_atributos.py TEXTO.md SAIDA.tsv"""
import re
import sys

CABECALHO = "| `TAtribFiles` | code | `TAtribFiles` | code |"
ESPERADO = 11


def main():
    origem, saida = sys.argv[1], sys.argv[2]
    linhas = open(origem, encoding="utf-8").read().splitlines()
    inicio = linhas.index(CABECALHO)
    pares = []
    for linha in linhas[inicio + 2:]:
        if not linha.startswith("|"):
            break
        celulas = [c.strip() for c in linha.strip().strip("|").split("|")]
        for nome, codigo in zip(celulas[0::2], celulas[1::2]):
            if nome:
                pares.append((nome.strip("`"), int(codigo)))
    if len(pares) != ESPERADO:
        sys.exit(f"esperadas {ESPERADO} linhas, lidas {len(pares)}")
    for nome, _ in pares:
        if not re.fullmatch(r"tm[A-Za-z]+", nome):
            sys.exit(f"nome inesperado: {nome}")
    with open(saida, "w", encoding="utf-8", newline="\n") as f:
        f.write("tipo\tcodigo\n")
        for nome, codigo in sorted(pares, key=lambda p: p[1]):
            f.write(f"{nome}\t{codigo}\n")


if __name__ == "__main__":
    main()
