#!/usr/bin/env python3
"""Generates the provider traits and the provider-indexed form tables from the
provider catalogue.

Usage: gen_provedores.py <provedores.tsv> <out_dir>

The catalogue holds three kinds of row (a "#" line before a trait or form
row says what it chooses):
  valor<TAB>nome<TAB>layout<TAB>versao   a provider, in ordinal order;
  trait<TAB>Nome<TAB>providers           a set of providers the code asks by
                                         name;
  forma<TAB>Tabela:Forma<TAB>providers   the providers that take form Forma
                                         of table Tabela; every other provider
                                         takes the form Padrao.
Providers are blank-separated value names, or "todos exceto" and the names
for every other provider.

Writes <out_dir>/nfse_model/provedores_tracos.h: one constexpr
TConjuntoProvedores per trait in namespace Traco, and per form table an enum
of its forms and the form of each provider, indexed by the provider's ordinal.
Stops the build (writing nothing) when a provider value or name repeats, a
trait or form is defined twice, a list names no provider, repeats a name or
holds every provider, or a provider takes two forms of one table. Leaves an
unchanged header alone, so that nothing is rebuilt for it.
"""
import os
import re
import sys

TODOS_EXCETO = ("todos", "exceto")
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class ErroCatalogo(Exception):
    pass


def ler_catalogo(caminho):
    """(providers, traits, forms): providers as [valor, nome, layout, versao]
    rows; traits and forms as (name, description, members) in file order,
    members in provider order."""
    provedores, tracos, formas = [], [], []
    linhas_tracos = []
    descricao = ""
    with open(caminho, encoding="utf-8") as f:
        for n, linha in enumerate(f, 1):
            linha = linha.rstrip("\n")
            onde = "%s:%d: " % (caminho, n)
            if not linha.strip():
                descricao = ""
                continue
            if linha.startswith("#"):
                descricao = linha[1:].strip()
                continue
            campos = linha.split("\t")
            if campos[0] in ("trait", "forma"):
                if len(campos) != 3:
                    raise ErroCatalogo(onde + "a %s row has three fields" % campos[0])
                linhas_tracos.append((onde, campos[0], campos[1], descricao, campos[2].split()))
            elif len(campos) == 4:
                if linhas_tracos:
                    raise ErroCatalogo(onde + "provider %s after the traits" % campos[0])
                provedores.append(campos)
            else:
                raise ErroCatalogo(onde + "unknown row")
            descricao = ""

    valores = [p[0] for p in provedores]
    for lista, o_que in ((valores, "value"), ([p[1].lower() for p in provedores], "name")):
        repetidos = sorted({v for v in lista if lista.count(v) > 1})
        if repetidos:
            raise ErroCatalogo("%s: provider %s %s repeated" % (caminho, o_que, repetidos[0]))
    for v in valores:
        if not IDENT.match(v):
            raise ErroCatalogo("%s: provider value %r is no identifier" % (caminho, v))
    ordem = {v: i for i, v in enumerate(valores)}

    vistos = set()
    for onde, tipo, nome, descricao, lista in linhas_tracos:
        if nome in vistos:
            raise ErroCatalogo(onde + "%s defined twice" % nome)
        vistos.add(nome)
        partes = nome.split(":") if tipo == "forma" else [nome]
        if len(partes) != (2 if tipo == "forma" else 1) or not all(IDENT.match(p) for p in partes):
            raise ErroCatalogo(onde + "bad %s name %r" % (tipo, nome))
        if tipo == "forma" and partes[1] == "Padrao":
            raise ErroCatalogo(onde + "Padrao is the form of every provider not listed")
        exceto = tuple(lista[:2]) == TODOS_EXCETO
        nomes = lista[2:] if exceto else lista
        if not nomes:
            raise ErroCatalogo(onde + "%s lists no provider" % nome)
        for m in nomes:
            if m not in ordem:
                raise ErroCatalogo(onde + "%s is no provider" % m)
        if len(set(nomes)) != len(nomes):
            raise ErroCatalogo(onde + "%s repeats a provider" % nome)
        membros = [v for v in valores if (v in nomes) != exceto]
        if len(membros) == len(valores):
            raise ErroCatalogo(onde + "%s holds every provider" % nome)
        (tracos if tipo == "trait" else formas).append((nome, descricao, membros))

    tabelas = {}
    for nome, _, membros in formas:
        tabela, forma = nome.split(":")
        atual = tabelas.setdefault(tabela, {})
        for m in membros:
            if m in atual:
                raise ErroCatalogo("%s: %s takes both %s and %s of %s" % (caminho, m, atual[m], forma, tabela))
            atual[m] = forma
    return provedores, tracos, formas


def gerar(provedores, tracos, formas):
    valores = [p[0] for p in provedores]
    out = ["#pragma once",
           "// Generated by nfse_model/tools/gen_provedores.py from nfse_model/data/provedores.tsv;",
           "// do not edit.",
           '#include "nfse_model/nfse_conjunto_provedores.h"',
           "",
           "static_assert(TNFSeEnumInfo<TnfseProvedor>::Count == %d);" % len(valores),
           "",
           "namespace Traco {",
           ""]
    for nome, descricao, membros in tracos:
        if descricao:
            out.append("// " + descricao)
        itens = ", ".join("TnfseProvedor::" + m for m in membros)
        out.append("inline constexpr TConjuntoProvedores %s{%s};" % (nome, itens))
        out.append("static_assert(%s.Tamanho() == %d);" % (nome, len(membros)))
    out += ["", "}  // namespace Traco", ""]

    ordem_tabelas, por_tabela = [], {}
    for nome, descricao, membros in formas:
        tabela, forma = nome.split(":")
        if tabela not in por_tabela:
            ordem_tabelas.append(tabela)
            por_tabela[tabela] = []
        por_tabela[tabela].append((forma, descricao, membros))
    if ordem_tabelas:
        out += ["namespace Forma {", ""]
    for tabela in ordem_tabelas:
        lista = por_tabela[tabela]
        out.append("// The forms of %s; Padrao for every provider not listed." % tabela)
        out.append("enum class T%s : uint8_t {" % tabela)
        out.append("  Padrao,")
        for forma, descricao, _ in lista:
            out.append("  %s,%s" % (forma, "  // " + descricao if descricao else ""))
        out.append("};")
        out.append("inline constexpr int %sContagem = %d;" % (tabela, len(lista) + 1))
        de = {m: forma for forma, _, membros in lista for m in membros}
        out.append("inline constexpr T%s %s[] = {" % (tabela, tabela))
        for v in valores:
            out.append("    T%s::%s,  // %s" % (tabela, de.get(v, "Padrao"), v))
        out.append("};")
        out.append("static_assert(std::size(%s) == TNFSeEnumInfo<TnfseProvedor>::Count);" % tabela)
        out.append("constexpr T%s %sDe(TnfseProvedor p) { return %s[static_cast<unsigned>(p)]; }"
                   % (tabela, tabela, tabela))
        out.append("")
    if ordem_tabelas:
        out += ["}  // namespace Forma", ""]
        out.insert(4, "#include <iterator>")
    return "\n".join(out)


def gravar_se_mudou(caminho, texto):
    if os.path.exists(caminho):
        with open(caminho, encoding="utf-8") as f:
            if f.read() == texto:
                os.utime(caminho)
                return
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, "w", encoding="utf-8") as f:
        f.write(texto)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: gen_provedores.py <provedores.tsv> <out_dir>\n")
        sys.exit(2)
    try:
        texto = gerar(*ler_catalogo(sys.argv[1]))
    except ErroCatalogo as e:
        sys.stderr.write("gen_provedores: %s\n" % e)
        sys.exit(1)
    gravar_se_mudou(os.path.join(sys.argv[2], "nfse_model", "provedores_tracos.h"), texto)


if __name__ == "__main__":
    main()
