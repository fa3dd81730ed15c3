"""What the two provider-set generators of the writers share: the provider
names of the NFS-e model, the checks of one set row, the declaration lines of
the sets and the write that leaves an unchanged header alone (so that nothing
is rebuilt for it)."""
import os


def ler_provedores(caminho):
    nomes = set()
    with open(caminho, encoding="utf-8") as f:
        for linha in f:
            campos = linha.rstrip("\n").split("\t")
            if not linha.startswith("#") and len(campos) == 4:
                nomes.add(campos[0])
    return nomes


def conferir_conjunto(fail, onde, nome, tamanho, membros, nomes, vistos):
    """Stops the build when a set is defined twice, its size disagrees with
    its names, it repeats a name or a name is no provider."""
    if nome in vistos:
        fail(onde + "set %s defined twice" % nome)
    vistos.add(nome)
    if int(tamanho) != len(membros):
        fail(onde + "%s lists %d providers, its size says %s" % (nome, len(membros), tamanho))
    if len(set(membros)) != len(membros):
        fail(onde + "%s repeats a provider" % nome)
    for m in membros:
        if m not in nomes:
            fail(onde + "%s is no provider" % m)


def declarar_conjuntos(conjuntos):
    """One constexpr TConjuntoProvedores per (name, description, members)."""
    out = []
    for nome, descricao, membros in conjuntos:
        if descricao:
            out.append("// " + descricao)
        itens = ", ".join("TnfseProvedor::" + m for m in membros)
        out.append("inline constexpr TConjuntoProvedores %s{%s};" % (nome, itens))
        out.append("static_assert(%s.Tamanho() == %d);" % (nome, len(membros)))
    return out


def gravar_se_mudou(saida, nome, linhas):
    destino = os.path.join(saida, "nfse_writers")
    os.makedirs(destino, exist_ok=True)
    caminho = os.path.join(destino, nome)
    texto = "\n".join(linhas)
    if os.path.exists(caminho) and open(caminho, encoding="utf-8").read() == texto:
        os.utime(caminho)
        return
    with open(caminho, "w", encoding="utf-8") as f:
        f.write(texto)
