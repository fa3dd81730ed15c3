#!/usr/bin/env python3
"""Generates the writer's enumerations and code conversions from the TSV files
in ../data (run by CMake). Usage: gen_enumeracoes.py <data dir> <out dir>"""
import os
import sys

import tabelas_tsv
from tabelas_tsv import ler


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    dados, saida = sys.argv[1], sys.argv[2]
    enums = []
    for nome, valores, ordinais, codigos, livre, largura in ler(os.path.join(dados, "enumeracoes.tsv")):
        vals = valores.split(",")
        ords = [int(o) for o in ordinais.split(",")]
        cods = None if codigos == "-" else [("" if c == "~" else c) for c in codigos.split(",")]
        enums.append(dict(nome=nome, vals=vals, ords=ords, cods=cods, livre=livre == "sim", larg=int(largura)))
    por_nome = {e["nome"]: e for e in enums}
    ordinal_de = {}
    for e in enums:
        for v, o in zip(e["vals"], e["ords"]):
            ordinal_de[v] = o
    leitores = ler(os.path.join(dados, "conversoes_texto.tsv"))
    escritores = ler(os.path.join(dados, "conversoes_valor.tsv"))

    h = []
    h.append("#pragma once")
    h.append("// Generated from efd_writer/data/*.tsv by tools/gen_enumeracoes.py. Do not edit.")
    h.append("#include <cstdint>\n#include <string>\n#include <string_view>\n")
    h.append("// Held in 32 bits: a code read from a file outside the list keeps its value.")
    for e in enums:
        itens = []
        for v, o in zip(e["vals"], e["ords"]):
            itens.append(f"{v} = {o}")
        h.append(f"enum {e['nome']} : int32_t {{ {', '.join(itens)} }};")
    h.append("\nnamespace ZAVaEFDBlocos {\n")
    h.append("// The file code of a value as the code table gives it. Ordinal codes pass any")
    h.append("// value through (written as its number); a value outside a code list gives \"\".")
    for e in enums:
        if e["cods"] is None:
            continue
        h.append(f"std::string Codigo({e['nome']} AValue);")
    h.append("")
    for rot, en, *_ in leitores:
        arg = "int64_t AValue" if rot.startswith("IntTo") else "const std::string& AValue"
        h.append(f"{en} {rot}({arg});")
    h.append("")
    for rot, en, res, *_ in escritores:
        ret = "int" if res == "int" else "std::string"
        h.append(f"{ret} {rot}({en} AValue);")
    h.append("""
// Name-driven access for table tests: the values of an enumeration in order.
struct TInfoEnumeracao {
  const char* Nome;
  int Quantidade;
  const char* const* Valores;
  const int32_t* Ordinais;
};
const TInfoEnumeracao* InfoEnumeracao(std::string_view ANome);
int QuantidadeEnumeracoes();
const TInfoEnumeracao& Enumeracao(int AIndice);
// Codigo() of the enumeration named ANome for an ordinal; false when it has no code table.
bool CodigoPorNome(std::string_view ANome, int32_t AOrdinal, std::string& ACodigo);
// Runs the text-to-value routine named ARotina; false when no such routine.
bool LerPorNome(std::string_view ARotina, const std::string& ATexto, int32_t& AOrdinal);
// Runs the value-to-text routine named ARotina (ints as decimal text).
bool EscreverPorNome(std::string_view ARotina, int32_t AOrdinal, std::string& ATexto);
""")
    h.append("}  // namespace ZAVaEFDBlocos")

    c = []
    c.append("// Generated from efd_writer/data/*.tsv by tools/gen_enumeracoes.py. Do not edit.")
    c.append('#include "efd_writer/zava_efd_blocos.h"\n')
    c.append("#include <cstring>\n")
    c.append("namespace ZAVaEFDBlocos {\nnamespace {")
    c.append("std::string OrdinalTexto(int64_t v, int largura) {\n"
             "  std::string s = std::to_string(v < 0 ? -v : v);\n"
             "  if ((int)s.size() < largura) s.insert(0, largura - s.size(), '0');\n"
             "  if (v < 0) s.insert(0, 1, '-');\n  return s;\n}")
    c.append("std::string Msg(const char* fmt, const std::string& v) {\n"
             "  std::string s(fmt);\n  auto p = s.find(\"%s\");\n"
             "  if (p != std::string::npos) s.replace(p, 2, v);\n  return s;\n}")
    c.append("}  // namespace\n")
    for e in enums:
        if e["cods"] is None:
            continue
        n = e["nome"]
        c.append(f"std::string Codigo({n} AValue) {{")
        c.append("  switch (static_cast<int32_t>(AValue)) {")
        for v, o, cod in zip(e["vals"], e["ords"], e["cods"]):
            c.append(f"    case {o}: return {cstr(cod)};")
        c.append("    default: break;\n  }")
        if e["livre"]:
            c.append(f"  return static_cast<int32_t>(AValue) < 0 ? std::string() : OrdinalTexto(AValue, {e['larg']});")
        else:
            c.append("  return std::string();")
        c.append("}\n")
    # readers
    for rot, en, especiais, inteiro, padrao, senao, exc, msg in leitores:
        e = por_nome[en]
        if rot.startswith("IntTo"):
            c.append(f"{en} {rot}(int64_t AValue) {{")
            for par in especiais.split(";"):
                cod, v = par.split("=")
                c.append(f"  if (AValue == {cod}) return {v};")
            c.append(f"  throw {exc}(Msg({cstr(msg)}, std::to_string(AValue)));\n}}\n")
            continue
        c.append(f"{en} {rot}(const std::string& AValue) {{")
        if especiais:
            for par in especiais.split(";"):
                cod, v = par.split("=")
                c.append(f"  if (AValue == {cstr(cod)}) return {v};")
        if senao == "primeira_letra":
            c.append("  if (!AValue.empty()) {\n    switch (AValue[0]) {")
            for v, cod in zip(e["vals"], e["cods"]):
                if cod:
                    c.append(f"      case '{cod}': case '{cod.lower()}': return {v};")
            c.append("      default: break;\n    }\n  }")
            nenhum = [v for v, cod in zip(e["vals"], e["cods"]) if not cod][0]
            c.append(f"  return {nenhum};\n}}\n")
            continue
        if inteiro == "sim":
            c.append(f"  int64_t n;\n  if (!ZAVaEFDBlocos::LerInteiro(AValue, n)) return static_cast<{en}>({padrao});")
            c.append(f"  return static_cast<{en}>(static_cast<int32_t>(n));\n}}\n")
        elif senao:
            c.append(f"  return {senao};\n}}\n")
        else:
            c.append(f"  throw {exc}(Msg({cstr(msg)}, AValue));\n}}\n")
    # writers
    for rot, en, res, especiais, senao, exc, msg in escritores:
        ret = "int" if res == "int" else "std::string"
        c.append(f"{ret} {rot}({en} AValue) {{")
        c.append("  switch (static_cast<int32_t>(AValue)) {")
        if especiais:
            for par in especiais.split(";"):
                v, cod = par.split("=")
                val = (cod if cod else "0") if res == "int" else cstr(cod)
                c.append(f"    case {ordinal_de[v]}: return {val};")
        c.append("    default: break;\n  }")
        if senao == "ordinal2":
            c.append("  return OrdinalTexto(AValue, 2);")
        elif senao == "ordinal":
            c.append("  return OrdinalTexto(AValue, 0);")
        elif senao == "vazio":
            c.append("  return std::string();")
        elif senao == "zero":
            c.append("  return 0;")
        else:
            c.append(f"  throw {exc}({cstr(msg)});")
        c.append("}\n")
    # name-driven tables
    for e in enums:
        c.append(f"static const char* const kVal_{e['nome']}[] = {{{', '.join(cstr(v) for v in e['vals'])}}};")
        c.append(f"static const int32_t kOrd_{e['nome']}[] = {{{', '.join(str(o) for o in e['ords'])}}};")
    c.append("static const TInfoEnumeracao kEnums[] = {")
    for e in enums:
        c.append(f"  {{{cstr(e['nome'])}, {len(e['vals'])}, kVal_{e['nome']}, kOrd_{e['nome']}}},")
    c.append("};")
    c.append("int QuantidadeEnumeracoes() { return static_cast<int>(sizeof(kEnums) / sizeof(kEnums[0])); }")
    c.append("const TInfoEnumeracao& Enumeracao(int AIndice) { return kEnums[AIndice]; }")
    c.append("const TInfoEnumeracao* InfoEnumeracao(std::string_view ANome) {\n"
             "  for (const auto& e : kEnums) if (ANome == e.Nome) return &e;\n  return nullptr;\n}")
    c.append("bool CodigoPorNome(std::string_view ANome, int32_t AOrdinal, std::string& ACodigo) {")
    for e in enums:
        if e["cods"] is None:
            continue
        c.append(f"  if (ANome == {cstr(e['nome'])}) {{ ACodigo = Codigo(static_cast<{e['nome']}>(AOrdinal)); return true; }}")
    c.append("  return false;\n}")
    c.append("bool LerPorNome(std::string_view ARotina, const std::string& ATexto, int32_t& AOrdinal) {")
    for rot, en, *_ in leitores:
        if rot.startswith("IntTo"):
            c.append(f"  if (ARotina == {cstr(rot)}) {{ int64_t n; if (!LerInteiro(ATexto, n)) n = -1; AOrdinal = {rot}(n); return true; }}")
        else:
            c.append(f"  if (ARotina == {cstr(rot)}) {{ AOrdinal = {rot}(ATexto); return true; }}")
    c.append("  return false;\n}")
    c.append("bool EscreverPorNome(std::string_view ARotina, int32_t AOrdinal, std::string& ATexto) {")
    for rot, en, res, *_ in escritores:
        if res == "int":
            c.append(f"  if (ARotina == {cstr(rot)}) {{ ATexto = std::to_string({rot}(static_cast<{en}>(AOrdinal))); return true; }}")
        else:
            c.append(f"  if (ARotina == {cstr(rot)}) {{ ATexto = {rot}(static_cast<{en}>(AOrdinal)); return true; }}")
    c.append("  return false;\n}")
    c.append("}  // namespace ZAVaEFDBlocos")

    def gravar(nome, linhas):
        tabelas_tsv.escrever(os.path.join(saida, "efd_writer", nome), "\n".join(linhas) + "\n")
    ordem = ler(os.path.join(dados, "ordem_9900.tsv"))
    o = ["// Generated from efd_writer/data/ordem_9900.tsv by tools/gen_enumeracoes.py. Do not edit.",
         '#include "efd_writer/zava_ordem_9900.h"', "", "namespace ZAVaEFD {"]
    for bloco, codigos in ordem:
        cods = codigos.split(",")
        o.append(f"static const char* const kOrdem_{bloco}[] = {{{', '.join(cstr(x) for x in cods)}}};")
    o.append("const char* const* Ordem9900(char ABloco, int& AQuantidade) {\n  switch (ABloco) {")
    for bloco, codigos in ordem:
        o.append(f"    case '{bloco}': AQuantidade = {len(codigos.split(','))}; return kOrdem_{bloco};")
    o.append("    default: AQuantidade = 0; return nullptr;\n  }\n}")
    o.append("}  // namespace ZAVaEFD")
    gravar("zava_ordem_9900.cpp", o)
    faixas, excecoes, adicionais = [], [], []
    for linha in ler(os.path.join(dados, "municipios.tsv")):
        if linha[0] == "faixa":
            faixas.append((linha[2], linha[3]))
        elif linha[0] == "excecao":
            excecoes.append(linha[1])
        elif linha[0] == "adicional":
            adicionais.append(linha[1])
    m = ["// Generated from efd_writer/data/municipios.tsv by tools/gen_enumeracoes.py. Do not edit.",
         '#include "efd_writer/zava_municipios.h"', "", "namespace ZAVaEFD {",
         "const TFaixaMunicipios kFaixasMunicipios[] = {" + ", ".join(f"{{{a}, {b}}}" for a, b in faixas) + "};",
         f"const int kQuantidadeFaixasMunicipios = {len(faixas)};",
         "const int kMunicipiosForaDaRegra[] = {" + ", ".join(excecoes + adicionais) + "};",
         f"const int kQuantidadeMunicipiosForaDaRegra = {len(excecoes) + len(adicionais)};",
         "}  // namespace ZAVaEFD"]
    gravar("zava_municipios_dados.cpp", m)
    gravar("zava_efd_blocos_enums.h", h)
    gravar("zava_efd_blocos_enums.cpp", c)


if __name__ == "__main__":
    main()
