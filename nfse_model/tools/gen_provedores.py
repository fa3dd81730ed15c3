#!/usr/bin/env python3
"""Generates the provider traits and the provider-indexed form tables from the
provider catalogue.

Usage: gen_provedores.py <provedores.tsv> <municipios.csv> <out_dir>
       gen_provedores.py --perfil <provider> [<provedores.tsv>]

The catalogue holds four kinds of row (a "#" line before a trait, form or
municipality row says what it chooses):
  valor<TAB>nome<TAB>layout<TAB>versao   a provider, in ordinal order;
  trait<TAB>Nome<TAB>providers           a set of providers the code asks by
                                         name;
  forma<TAB>Tabela:Forma<TAB>providers   the providers that take form Forma
                                         of table Tabela; every other provider
                                         takes the form Padrao;
  municipio<TAB>Nome<TAB>codes<TAB>by    a set of municipalities (IBGE codes)
                                         the code asks by name, and the traits
                                         or forms (Tabela:Forma, Tabela:Padrao)
                                         whose bodies ask it, "-" for any
                                         provider's.
Providers are blank-separated value names, "todos exceto" and the names for
every other provider, or "layout" and layouts for the providers of those
layouts (the layout column of the provider rows).

Writes <out_dir>/nfse_model/provedores_tracos.h: one constexpr
TConjuntoProvedores per trait in namespace Traco, per form table an enum of
its forms and the form of each provider, indexed by the provider's ordinal,
and one constexpr TConjuntoMunicipios per municipality row in namespace
Municipios. Stops the build (writing nothing) when a provider value or name
repeats, a trait, form or municipality set is defined twice, a list names no
provider, repeats a name or holds every provider, a provider takes two forms
of one table, a municipality code is not in municipios.csv or repeats in its
row, a municipality row holds more codes than a set holds, or a
municipality row is asked by a trait or form that does not exist.
Leaves an unchanged header alone, so that nothing is rebuilt for it.

--perfil prints one provider's whole profile (its row, every trait it is in,
its form in every form table, the municipality rows its traits and forms
ask), the list to review when a provider is added "like" another one.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tabelas_tsv  # noqa: E402

# TConjuntoMunicipios::kMaximo (nfse_model/nfse_conjunto_municipios.h): a
# longer row would fail only as an obscure constant-evaluation error.
MAXIMO_MUNICIPIOS = 8

TODOS_EXCETO = ("todos", "exceto")
LAYOUT = "layout"
MUNICIPIO = re.compile(r"^[1-5][0-9]{6}$")
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class ErroCatalogo(Exception):
    pass


def ler_catalogo(caminho):
    """(providers, traits, forms, municipalities): providers as [valor, nome,
    layout, versao] rows; traits and forms as (name, description, members) in
    file order, members in provider order; municipality sets as (name,
    description, codes, askers, where) in file order."""
    provedores, tracos, formas, municipios = [], [], [], []
    linhas_tracos, linhas_municipios = [], []
    # The count line ("# rows provedor: N") counts the provider rows.
    tabela = tabelas_tsv.ler(caminho, contagem=False,
                             grupo=lambda l: l[0] if l[0] in ("trait", "forma", "municipio") else "provedor")
    for campos in tabela:
        onde = tabela.onde(campos) + ": "
        if campos[0] in ("trait", "forma"):
            if len(campos) != 3:
                raise ErroCatalogo(onde + "a %s row has three fields" % campos[0])
            linhas_tracos.append((onde, campos[0], campos[1], campos.descricao, campos[2].split()))
        elif campos[0] == "municipio":
            if len(campos) != 4:
                raise ErroCatalogo(onde + "a municipio row has four fields")
            linhas_municipios.append((onde, campos[1], campos.descricao, campos[2].split(), campos[3].split()))
        elif len(campos) == 4:
            if linhas_tracos:
                raise ErroCatalogo(onde + "provider %s after the traits" % campos[0])
            provedores.append(list(campos))
        else:
            raise ErroCatalogo(onde + "unknown row")

    valores = [p[0] for p in provedores]
    for lista, o_que in ((valores, "value"), ([p[1].lower() for p in provedores], "name")):
        repetidos = sorted({v for v in lista if lista.count(v) > 1})
        if repetidos:
            raise ErroCatalogo("%s: provider %s %s repeated" % (caminho, o_que, repetidos[0]))
    for v in valores:
        if not IDENT.match(v):
            raise ErroCatalogo("%s: provider value %r is no identifier" % (caminho, v))
    ordem = {v: i for i, v in enumerate(valores)}
    layouts = {p[2] for p in provedores}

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
        por_layout = lista[:1] == [LAYOUT]
        nomes = lista[2:] if exceto else lista[1:] if por_layout else lista
        if not nomes:
            raise ErroCatalogo(onde + "%s lists no provider" % nome)
        for m in nomes:
            if m not in (layouts if por_layout else ordem):
                raise ErroCatalogo(onde + "%s is no %s" % (m, "provider's layout" if por_layout else "provider"))
        if len(set(nomes)) != len(nomes):
            raise ErroCatalogo(onde + "%s repeats a %s" % (nome, "layout" if por_layout else "provider"))
        if por_layout:
            membros = [p[0] for p in provedores if p[2] in nomes]
        else:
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

    perguntas = {n for n, _, _ in tracos} | {n for n, _, _ in formas} | {t + ":Padrao" for t in tabelas}
    vistos = set()
    for onde, nome, descricao, codigos, por in linhas_municipios:
        if not IDENT.match(nome):
            raise ErroCatalogo(onde + "bad municipio name %r" % nome)
        if nome in vistos:
            raise ErroCatalogo(onde + "%s defined twice" % nome)
        vistos.add(nome)
        if not codigos:
            raise ErroCatalogo(onde + "%s lists no municipality" % nome)
        for c in codigos:
            if not MUNICIPIO.match(c):
                raise ErroCatalogo(onde + "%r is no municipality code" % c)
        if len(set(codigos)) != len(codigos):
            raise ErroCatalogo(onde + "%s repeats a municipality" % nome)
        if len(codigos) > MAXIMO_MUNICIPIOS:
            raise ErroCatalogo(onde + "%s holds more than %d municipalities" % (nome, MAXIMO_MUNICIPIOS))
        if por != ["-"]:
            if not por:
                raise ErroCatalogo(onde + "%s names no trait or form that asks it" % nome)
            for t in por:
                if t not in perguntas:
                    raise ErroCatalogo(onde + "%s is no trait or form" % t)
        municipios.append((nome, descricao, codigos, [] if por == ["-"] else por, onde))
    return provedores, tracos, formas, municipios


def conferir_municipios(municipios, caminho_csv):
    """Stops on a municipality code that the IBGE list does not hold."""
    with open(caminho_csv, encoding="utf-8") as f:
        conhecidos = {linha.split(",", 1)[0] for linha in f}
    for nome, _, codigos, _, onde in municipios:
        for c in codigos:
            if c not in conhecidos:
                raise ErroCatalogo(onde + "%s is no municipality of %s" % (c, os.path.basename(caminho_csv)))


def gerar(provedores, tracos, formas, municipios):
    valores = [p[0] for p in provedores]
    out = ["#pragma once",
           "// Generated by nfse_model/tools/gen_provedores.py from nfse_model/data/provedores.tsv;",
           "// do not edit.",
           '#include "nfse_model/nfse_conjunto_municipios.h"',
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
        out.insert(out.index('#include "nfse_model/nfse_conjunto_provedores.h"') + 1, "#include <iterator>")
    if municipios:
        out += ["namespace Municipios {", ""]
        for nome, descricao, codigos, _, _ in municipios:
            if descricao:
                out.append("// " + descricao)
            out.append("inline constexpr TConjuntoMunicipios %s{%s};" % (nome, ", ".join(codigos)))
        out += ["", "}  // namespace Municipios", ""]
    return "\n".join(out)


def perfil(provedores, tracos, formas, municipios, alvo):
    """The lines of one provider's profile; the provider by value or name."""
    achado = [p for p in provedores if alvo in (p[0], p[1])]
    if not achado:
        raise ErroCatalogo("%s is no provider" % alvo)
    valor, nome, layout, versao = achado[0]
    out = ["provider %s (%s), layout %s, version %s" % (valor, nome, layout, versao), "", "traits:"]
    meus = [n for n, _, membros in tracos if valor in membros]
    out += ["  " + n for n in meus] or ["  (none)"]
    out += ["", "forms:"]
    tabelas, minhas = [], {}
    for n, _, membros in formas:
        tabela, forma = n.split(":")
        if tabela not in tabelas:
            tabelas.append(tabela)
        if valor in membros:
            minhas[tabela] = forma
    largura = max(len(t) for t in tabelas) if tabelas else 0
    out += ["  %-*s  %s" % (largura, t, minhas.get(t, "Padrao")) for t in tabelas]
    perguntas = set(meus) | {"%s:%s" % (t, minhas.get(t, "Padrao")) for t in tabelas}
    out += ["", "municipality rows:"]
    linhas = []
    for n, _, codigos, por, _ in municipios:
        quem = [t for t in por if t in perguntas]
        if quem or not por:
            linhas.append("  %s %s (%s)" % (n, " ".join(codigos), ", ".join(quem) if quem else "any provider"))
    out += linhas or ["  (none)"]
    return out


def main():
    args = sys.argv[1:]
    perfil_de = args[0] == "--perfil" if args else False
    if not (len(args) == 3 and not perfil_de or perfil_de and len(args) in (2, 3)):
        sys.stderr.write("usage: gen_provedores.py <provedores.tsv> <municipios.csv> <out_dir>\n"
                         "       gen_provedores.py --perfil <provider> [<provedores.tsv>]\n")
        sys.exit(2)
    try:
        if perfil_de:
            caminho = args[2] if len(args) == 3 else os.path.join(
                os.path.dirname(os.path.abspath(__file__)), "..", "data", "provedores.tsv")
            print("\n".join(perfil(*ler_catalogo(caminho), args[1])))
            return
        catalogo = ler_catalogo(args[0])
        conferir_municipios(catalogo[3], args[1])
        texto = gerar(*catalogo)
    except (ErroCatalogo, tabelas_tsv.ErroTabela) as e:
        sys.stderr.write("gen_provedores: %s\n" % e)
        sys.exit(1)
    tabelas_tsv.escrever(os.path.join(args[2], "nfse_model", "provedores_tracos.h"), texto)


if __name__ == "__main__":
    main()
