"""The record classes of the NFS-e model as its generators read them: each
class of nfse_model/data/nfse_classes.tsv with its (property, type) pairs, in
the table's order."""
import os

from tabelas_tsv import ler as ler_tsv


def ler_classes(dados, nome="nfse_classes.tsv"):
    """Returns (classes, ordem): class -> [(property, type)], and the classes
    in the order they first appear. A row holds three to five fields."""
    classes = {}
    ordem = []
    for campos in ler_tsv(os.path.join(dados, nome), colunas=(3, 5)):
        classe, prop, tipo = campos[0], campos[1], campos[2]
        if classe not in classes:
            classes[classe] = []
            ordem.append(classe)
        classes[classe].append((prop, tipo))
    return classes, ordem
