#!/usr/bin/env python3
"""Generates the NFS-e enumerations, code tables and record classes from the
committed data files.

Usage: gen_nfse_model.py <data_dir> <out_dir>

Writes, under <out_dir>/nfse_model/:
  nfse_tipos.h               the enumerations (ordinals fixed explicitly, one
                             byte each) with their value counts, from
                             nfse_enumeracoes.tsv and the provider rows
                             of the catalogue provedores.tsv;
  nfse_conversao_gen.h    the declarations of the table conversions
                             (nfse_conversoes.tsv);
  nfse_conversao_gen.cpp the code tables (nfse_tabelas.tsv), the provider
                             and operation maps (nfse_operacoes.tsv) and the
                             table conversions;
  nfse_classes.h, .cpp       the record: one plain class per class table of
                             nfse_classes.tsv, its properties as public members
                             with their defaults; part objects are members by
                             value (created with their owner, freed with it,
                             never shared), the lists of nfse_colecoes.tsv are
                             owning lists (nfse_model/nfse_colecao.h). Classes
                             come out in dependency order.
Every count that the files must hold is checked here, so that a damaged data
file stops the build instead of shifting an ordinal that settings files store.
"""
import os
import sys

import tabelas_tsv
from gen_provedores import ErroCatalogo, ler_catalogo

# The value counts that the stored ordinals rest on are the count lines of
# nfse_enumeracoes.tsv (and the catalogue's, for the providers).
# Layout and version totals of the provider map.
EXPECTED_LAYOUTS = {"loABRASFv1": 34, "loABRASFv2": 61, "loNone": 4}
EXPECTED_VERSIONS = {"ve100": 56, "ve110": 2, "ve200": 63}

ROOT = "TNFSe"
EXPECTED_CLASSES = 30

SIMPLE = {"text": ("std::string", None), "ansi": ("AnsiString", None), "money": ("Currency", None),
          "real": ("double", "0.0"), "integer": ("int32_t", "0"), "datetime": ("TDateTime", "0.0"),
          "flag": ("bool", "false")}



def fail(msg):
    sys.stderr.write("gen_nfse_model: " + msg + "\n")
    sys.exit(1)


def read_tsv(path, ncols):
    return tabelas_tsv.ler(path, colunas=ncols)


def cpp_str(s):
    out = '"'
    for b in s.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out += "\\" + c
        elif 32 <= b < 127:
            out += c
        else:
            out += "\\%03o" % b
    return out + '"'


def gerar_tipos(data, out):
    enums = {}   # type -> [values]
    order = []
    for t, v in read_tsv(os.path.join(data, "nfse_enumeracoes.tsv"), 2):
        if t not in enums:
            enums[t] = []
            order.append(t)
        enums[t].append(v)
    try:
        provs = ler_catalogo(os.path.join(data, "provedores.tsv"))[0]
    except ErroCatalogo as e:
        fail(str(e))
    enums["TnfseProvedor"] = [p[0] for p in provs]
    order.insert(0, "TnfseProvedor")
    ops = read_tsv(os.path.join(data, "nfse_operacoes.tsv"), 4)
    tabs = {}
    tab_order = []
    for nome, tipo, codigo, valor in read_tsv(os.path.join(data, "nfse_tabelas.tsv"), 4):
        if nome not in tabs:
            tabs[nome] = (tipo, [])
            tab_order.append(nome)
        if tabs[nome][0] != tipo:
            fail("table %s mixes types" % nome)
        tabs[nome][1].append((codigo, valor))
    convs = read_tsv(os.path.join(data, "nfse_conversoes.tsv"), 5)

    # ---- checks
    owner = {}
    for t, vs in enums.items():
        for v in vs:
            if v in owner:
                fail("value %s in both %s and %s" % (v, owner[v], t))
            owner[v] = t
    names = [p[1].lower() for p in provs]
    if len(set(names)) != len(names):
        fail("provider names are not distinct without regard to case")
    for col, exp, idx in (("layout", EXPECTED_LAYOUTS, 2), ("version", EXPECTED_VERSIONS, 3)):
        for k, n in exp.items():
            got = sum(1 for p in provs if p[idx] == k)
            if got != n:
                fail("%d providers with %s %s, expected %d" % (got, col, k, n))
    own = [p for p in provs if p[2] not in ("loABRASFv1", "loABRASFv2", "loNone")]
    if len(own) != 22 or len({p[2] for p in own}) != 18:
        fail("providers on layouts of their own: %d on %d layouts" % (len(own), len({p[2] for p in own})))
    for p in provs:
        if owner.get(p[2]) != "TLayOutXML" or owner.get(p[3]) != "TVersaoNFSe":
            fail("provider %s: bad layout or version" % p[0])
    if [o[0] for o in ops] != enums["TLayOutNFSe"]:
        fail("the operations table does not follow TLayOutNFSe")
    for o in ops:
        if owner.get(o[2]) != "TSchemaNFSe":
            fail("operation %s: bad schema group" % o[0])
    for nome, (tipo, pares) in tabs.items():
        for c, v in pares:
            if owner.get(v) != tipo:
                fail("table %s: %s is no value of %s" % (nome, v, tipo))
    if any(c != v[2:] for c, v in tabs["NaturezaOperacao"][1]):
        fail("a nature of operation is not named after its code")
    for c in convs:
        if c[0] not in tabs or tabs[c[0]][0] != c[1]:
            fail("conversion over unknown table %s" % c[0])
        if c[4] != "-":
            prov, tab = c[4].split("=")
            if prov not in enums["TnfseProvedor"] or tabs.get(tab, ("",))[0] != c[1]:
                fail("bad variant %s" % c[4])

    od = os.path.join(out, "nfse_model")
    os.makedirs(od, exist_ok=True)

    # ---- nfse_tipos.h
    h = ["#pragma once",
         "// Generated by nfse_model/tools/gen_nfse_model.py from nfse_model/data/*.tsv; do not edit.",
         "// The NFS-e enumerations. Ordinals are fixed: settings and RPS files store them.",
         "#include <cstdint>", "",
         "// Number of values of an enumeration, for checking an ordinal read from outside.",
         "template <class E>", "struct TNFSeEnumInfo;", ""]
    for t in order:
        vs = enums[t]
        h.append("enum class %s : uint8_t {" % t)
        for i, v in enumerate(vs):
            h.append("  %s = %d," % (v, i))
        h.append("};")
        h.append("template <>")
        h.append("struct TNFSeEnumInfo<%s> {" % t)
        h.append("  static constexpr int Count = %d;" % len(vs))
        h.append("};")
        h.append("")
        if t == "TnfseProvedor":
            h += ["// The catalogue's first provider row stands for no provider: a setting not",
                  "// made, a text whose provider is not known yet.",
                  "inline constexpr TnfseProvedor kSemProvedor = TnfseProvedor::%s;" % vs[0], ""]
    h += ["namespace NFSeConversao {", "",
          "// The value of an ordinal read from a file; `padrao` when the ordinal is",
          "// outside the enumeration, so that no invalid value is ever stored.",
          "template <class E>",
          "constexpr E OrdinalParaEnum(int64_t ordinal, E padrao) {",
          "  return ordinal >= 0 && ordinal < TNFSeEnumInfo<E>::Count ? static_cast<E>(ordinal) : padrao;",
          "}", "", "}  // namespace NFSeConversao", ""]
    tabelas_tsv.escrever(os.path.join(od, "nfse_tipos.h"), "\n".join(h))

    # ---- nfse_conversao_gen.h
    g = ["#pragma once",
         "// Generated by nfse_model/tools/gen_nfse_model.py from nfse_model/data/nfse_conversoes.tsv.",
         "#include <string>", "#include <string_view>", "", '#include "nfse_model/nfse_tipos.h"', "",
         "namespace NFSeConversao {", ""]
    for tab, tipo, para_cod, para_val, var in convs:
        if para_cod != "-":
            g.append("std::string %s(%s valor);" % (para_cod, tipo))
        if para_val != "-":
            extra = ", TnfseProvedor provedor" if var != "-" else ""
            g.append("%s %s(bool& ok, std::string_view codigo%s);" % (tipo, para_val, extra))
    g += ["", "}  // namespace NFSeConversao", ""]
    tabelas_tsv.escrever(os.path.join(od, "nfse_conversao_gen.h"), "\n".join(g))

    # ---- nfse_tabelas.cpp
    c = ["// Generated by nfse_model/tools/gen_nfse_model.py from nfse_model/data/*.tsv; do not edit.",
         '#include <iterator>', '', '#include "nfse_model/nfse_tabela_codigos.h"', '#include "nfse_model/nfse_conversao.h"', "",
         "namespace NFSeConversao {", "namespace {", ""]
    def table(nome, tipo, pares):
        c.append("constexpr TNFSeTabela<%s, %d> k%s{" % (tipo, len(pares), nome))
        c.append("    {%s}," % ", ".join(cpp_str(cod) for cod, _ in pares))
        c.append("    {%s}};" % ", ".join("%s::%s" % (tipo, val) for _, val in pares))

    for nome in tab_order:
        tipo, pares = tabs[nome]
        table(nome, tipo, pares)
    c.append("")
    c.append("struct TLinhaProvedor {")
    c.append("  TLayOutXML layout;")
    c.append("  TVersaoNFSe versao;")
    c.append("};")
    c.append("constexpr TLinhaProvedor kProvedores[] = {")
    for p in provs:
        c.append("    {TLayOutXML::%s, TVersaoNFSe::%s}," % (p[2], p[3]))
    c.append("};")
    table("NomesProvedores", "TnfseProvedor", [(p[1], p[0]) for p in provs])
    table("Servicos", "TLayOutNFSe", [(o[1], o[0]) for o in ops])
    table("Descricoes", "TLayOutNFSe", [(o[3], o[0]) for o in ops])
    c.append("constexpr TSchemaNFSe kSchemas[] = {")
    for o in ops:
        c.append("    TSchemaNFSe::%s," % o[2])
    c.append("};")
    c.append("// The value names without their prefix \"sch\".")
    table("TextosSchema", "TSchemaNFSe", [(v[3:], v) for v in enums["TSchemaNFSe"]])
    c += ["", "}  // namespace", ""]
    for tab, tipo, para_cod, para_val, var in convs:
        if para_cod != "-":
            c.append("std::string %s(%s valor) { return ValorParaTexto(valor, k%s); }" % (para_cod, tipo, tab))
        if para_val != "-":
            if var == "-":
                c.append("%s %s(bool& ok, std::string_view codigo) { return TextoParaValor(ok, codigo, k%s); }"
                         % (tipo, para_val, tab))
            else:
                prov, vtab = var.split("=")
                c.append("%s %s(bool& ok, std::string_view codigo, TnfseProvedor provedor) {" % (tipo, para_val))
                c.append("  return provedor == TnfseProvedor::%s ? TextoParaValor(ok, codigo, k%s)" % (prov, vtab))
                c.append("                                  : TextoParaValor(ok, codigo, k%s);" % tab)
                c.append("}")
    c += ["",
          "TnfseProvedor NomeParaProvedor(bool& ok, std::string_view nome) {",
          "  return TextoParaValor(ok, nome, kNomesProvedores);",
          "}",
          "TLayOutXML ProvedorParaLayOutXML(TnfseProvedor provedor) {",
          "  const auto i = static_cast<size_t>(provedor);",
          "  return i < std::size(kProvedores) ? kProvedores[i].layout : TLayOutXML::loNone;",
          "}",
          "TVersaoNFSe ProvedorParaVersaoNFSe(TnfseProvedor provedor) {",
          "  const auto i = static_cast<size_t>(provedor);",
          "  return i < std::size(kProvedores) ? kProvedores[i].versao : TVersaoNFSe::ve100;",
          "}",
          "TVersaoNFSe CodigoParaVersaoNFSe(bool& ok, std::string_view codigo) {",
          "  return TextoParaValor(ok, codigo, kVersaoNFSe);",
          "}",
          "std::string LayOutNFSeParaServico(TLayOutNFSe layout) { return ValorParaTexto(layout, kServicos); }",
          "TLayOutNFSe ServicoParaLayOutNFSe(bool& ok, std::string_view servico) {",
          "  return TextoParaValor(ok, servico, kServicos);",
          "}",
          "std::string LayOutNFSeParaDescricao(TLayOutNFSe layout) { return ValorParaTexto(layout, kDescricoes); }",
          "TSchemaNFSe LayOutNFSeParaSchemaNFSe(TLayOutNFSe layout) {",
          "  const auto i = static_cast<size_t>(layout);",
          "  return i < std::size(kSchemas) ? kSchemas[i] : TSchemaNFSe::schErro;",
          "}",
          "std::string SchemaNFSeParaTexto(TSchemaNFSe schema) { return ValorParaTexto(schema, kTextosSchema); }",
          "", "}  // namespace NFSeConversao", ""]
    tabelas_tsv.escrever(os.path.join(od, "nfse_conversao_gen.cpp"), "\n".join(c))


def gerar_classes(data, out):
    props = read_tsv(os.path.join(data, "nfse_classes.tsv"), 5)
    cols = read_tsv(os.path.join(data, "nfse_colecoes.tsv"), 3)
    classes = {}
    order = []
    for c, p, t, d, m in props:
        if c not in classes:
            classes[c] = []
            order.append(c)
        classes[c].append((p, t, d, m))
    if len(order) != EXPECTED_CLASSES:
        fail("%d classes, %d properties, %d collections" % (len(order), len(props), len(cols)))
    collections = {c[0]: c[1] for c in cols}
    for col, item, holder in cols:
        hc, hp = holder.split(".")
        if item not in classes or not any(p == hp and t == col for p, t, _, _ in classes.get(hc, [])):
            fail("collection %s: bad item or holder" % col)

    emitted = []
    seen = set()

    def visit(c):
        if c in seen:
            return
        seen.add(c)
        for p, t, d, m in classes[c]:
            if t in classes:
                visit(t)
            elif t in collections:
                visit(collections[t])
        emitted.append(c)
    for c in order:
        visit(c)

    h = ["#pragma once",
         "// Generated by nfse_model/tools/gen_nfse_model.py from nfse_model/data/nfse_classes.tsv",
         "// and nfse_colecoes.tsv; do not edit.",
         "// The NFS-e record: plain data that computes, checks and converts nothing.",
         "// Part objects are members: they exist from construction, are never shared",
         "// and are freed with their owner. A list is handed over by move",
         "// (Servico.ItemServico = std::move(lista)): the old items are freed and the",
         "// given list is left empty, so every item keeps one owner.",
         "#include <cstdint>", "#include <string>", "",
         '#include "helpers/core_types.h"', '#include "nfse_model/nfse_colecao.h"', '#include "nfse_model/nfse_tipos.h"', ""]
    done_cols = set()
    for c in emitted:
        h.append("class %s {" % c)
        h.append(" public:")
        if c == ROOT:
            # Out of line: the record is large, one copy of its construction is enough.
            h.append("  %s();" % c)
            h.append("  ~%s();" % c)
            h.append("  %s(const %s&) = delete;" % (c, c))
            h.append("  %s& operator=(const %s&) = delete;" % (c, c))
        for p, t, d, m in classes[c]:
            if t in SIMPLE:
                ct, zero = SIMPLE[t]
                if d:
                    init = " = " + d
                elif zero:
                    init = " = " + zero
                else:
                    init = ""
                h.append("  %s %s%s;  // %s" % (ct, p, init, m))
            elif t in classes or t in collections:
                h.append("  %s %s;  // %s" % (t, p, m))
            else:
                init = " = %s::%s" % (t, d) if d else "{}"
                h.append("  %s %s%s;  // %s" % (t, p, init, m))
        h.append("};")
        h.append("")
        for col, item in collections.items():
            if item == c and col not in done_cols:
                done_cols.add(col)
                h.append("class %s final : public TNFSeColecao<%s> {};" % (col, item))
                h.append("")
    tabelas_tsv.escrever(os.path.join(out, "nfse_model", "nfse_classes.cpp"),
                         "// Generated by nfse_model/tools/gen_nfse_model.py; do not edit.\n"
                         '#include "nfse_model/nfse_classes.h"\n\n'
                         "%s::%s() = default;\n%s::~%s() = default;\n" % (ROOT, ROOT, ROOT, ROOT))
    tabelas_tsv.escrever(os.path.join(out, "nfse_model", "nfse_classes.h"), "\n".join(h))



def main():
    gerar_tipos(sys.argv[1], sys.argv[2])
    gerar_classes(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
