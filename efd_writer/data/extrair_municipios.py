#!/usr/bin/env python3
"""Extracts the IBGE municipality code ranges per state, the codes whose check
digit does not follow the IBGE rule and the newer codes outside the ranges,
from the municipality-names section of the design document, into
municipios.tsv. Run once by hand:  python3 extrair_municipios.py <document.md>"""
import os
import re
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
CAB = "| IBGE state code | UF | First code | Last code | Entries | Telling row |"


def main():
    linhas = open(sys.argv[1], encoding="utf-8").read().split("\n")
    i = linhas.index(CAB)
    faixas = []
    for l in linhas[i + 2:]:
        if not l.startswith("|"):
            break
        c = [x.strip() for x in l.strip().strip("|").split("|")]
        faixas.append((c[1], c[2], c[3]))
    assert len(faixas) == 27, len(faixas)
    fonte = next(l for l in linhas[i:] if l.startswith("Source of the values."))
    sem_entrada = re.search(r"Four codes of that list have no entry: (.*?); \d+ also", fonte).group(1)
    adicionais = re.findall(r"\b(\d{7})\b", sem_entrada)
    assert len(adicionais) == 4, adicionais
    excecoes_txt = re.search(r"are ordinary entries: (.*)\.$", fonte).group(1)
    excecoes = re.findall(r"\b(\d{7})\b", excecoes_txt)
    assert len(excecoes) == 9, excecoes
    with open(os.path.join(AQUI, "municipios.tsv"), "w", encoding="utf-8") as f:
        f.write("# tipo\tUF ou codigo\tprimeiro\tultimo\n")
        for uf, a, b in faixas:
            f.write(f"faixa\t{uf}\t{a}\t{b}\n")
        for c in excecoes:
            f.write(f"excecao\t{c}\n")
        for c in adicionais:
            f.write(f"adicional\t{c}\n")


if __name__ == "__main__":
    main()
