#!/usr/bin/env python3
"""Extracts the code tables of the EFD writer from the design document into
the TSV files of this folder. Run once by hand when the document changes:

    python3 extrair_tabelas.py <document.md>

Every row is taken mechanically from the tables; the prose of each cell is
turned into structured columns by the fixed patterns below, and any row that
no pattern understands stops the script, so nothing is guessed silently."""
import os
import re
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))


def tabela(linhas, cabecalho, ocorrencia=0):
    achou = -1
    for i, l in enumerate(linhas):
        if l.strip() == cabecalho:
            achou += 1
            if achou == ocorrencia:
                linhas_t = []
                for l2 in linhas[i + 2:]:
                    if not l2.startswith("|"):
                        break
                    celulas = [c.strip() for c in l2.strip().strip("|").split(" | ")]
                    linhas_t.append(celulas)
                return linhas_t
    sys.exit("tabela não encontrada: " + cabecalho)


def sem_crase(t):
    return t.replace("`", "")


def expandir_nomes(celula):
    # "vlVersao100 .. vlVersao115 (16 values)"
    m = re.fullmatch(r"([A-Za-z]+?)(\d+) \.\. \1(\d+) \((\d+) values\)", celula)
    if m:
        pref, a, b, n = m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4))
        nomes = [f"{pref}{i}" for i in range(a, b + 1)]
        assert len(nomes) == n
        return nomes, None
    m = re.fullmatch(r"a one-byte code of .* meaningful ordinals (.*)", celula)
    if m:
        # names of the values are ours: only the codes matter in the file
        ords = [0] + list(range(1, 7)) + [9]
        assert "0 (none) and 1 .. 6 and 9" in m.group(1)
        return ["mrNenhum"] + [f"mrMotivo{i}" for i in ords[1:]], ords
    return [n.strip() for n in celula.split(",")], None


def expandir_codigos(celula, nomes):
    """Returns (codes per value, ordinal_passes_through, width)."""
    original = celula
    if celula.startswith("by its writer"):
        return None, False, 0
    ordinal = bool(re.search(r"\bordinal\b(?! \+ 1)", celula)) and "for the last three" not in celula
    if celula.startswith("ordinal for the last three"):
        # the first value is written by each writer in its own way
        codigos = [""] + re.findall(r'"([^"]*)"', celula)
        return codigos, False, 1
    celula = re.sub(r"\([^)]*\)", "", celula)
    celula = celula.replace(" for the first eleven", "").replace(" for tiOutras", "")
    celula = celula.replace("empty for assNenhum, then", "empty,").replace("empty for 0", "empty")
    celula = celula.replace("empty, then", "empty,")
    itens = [i.strip() for i in celula.split(",") if i.strip()]
    if itens == ["ordinal"]:
        return [str(i) for i in range(len(nomes))], True, 0
    codigos = []
    for it in itens:
        m = re.fullmatch(r'"(\w+)" \.\. "(\w+)"', it)
        if m:
            a, b = m.group(1), m.group(2)
            w = len(a)
            codigos += [str(i).zfill(w) for i in range(int(a), int(b) + 1)]
        elif it == "empty":
            codigos.append("")
        elif re.fullmatch(r'"\w*"', it):
            codigos.append(it.strip('"'))
        else:
            sys.exit(f"códigos não entendidos: {original!r}")
    if len(codigos) != len(nomes):
        sys.exit(f"{len(codigos)} códigos para {len(nomes)} valores: {original!r}")
    largura = max(len(c) for c in codigos)
    return codigos, ordinal, largura


def main():
    doc = open(sys.argv[1], encoding="utf-8").read().split("\n")

    # --- enumerations
    enums = tabela(doc, "| Enumeration | Values in order | Codes |")
    assert len(enums) == 54, len(enums)
    valores_de = {}
    with open(os.path.join(AQUI, "enumeracoes.tsv"), "w", encoding="utf-8") as f:
        f.write("# enumeracao\tvalores\tordinais\tcodigos\tordinal_livre\tlargura\n")
        for nome, valores, codigos in enums:
            nome = sem_crase(nome)
            nomes, ords = expandir_nomes(valores)
            if ords is None:
                ords = list(range(len(nomes)))
            cods, livre, larg = expandir_codigos(codigos, nomes)
            valores_de[nome] = nomes
            f.write("\t".join([nome, ",".join(nomes), ",".join(map(str, ords)),
                               "-" if cods is None else ",".join(c if c else "~" for c in cods),
                               "sim" if livre else "nao", str(larg)]) + "\n")

    def enum_da_rotina(r):
        base = re.sub(r"^(StrTo|IntTo)", "", r)
        especial = {"Emitente": "IndEmit"}
        base = especial.get(base, base)
        nome = "TZAVa" + base
        if nome not in valores_de:
            sys.exit("enumeração desconhecida para " + r)
        return nome

    # --- text-to-value
    leitores = tabela(doc, "| Routine | Rule |", 0)
    assert len(leitores) == 23, len(leitores)
    with open(os.path.join(AQUI, "conversoes_texto.tsv"), "w", encoding="utf-8") as f:
        f.write("# rotina\tenumeracao\tespeciais(codigo=valor)\tinteiro\tpadrao\tsenao\texcecao\tmensagem\n")
        for rotinas, regra in leitores:
            for rot in re.findall(r"`ZAVaEFDBlocos\.(\w+)`", rotinas):
                en = enum_da_rotina(rot)
                nomes = valores_de[en]
                especiais = []
                r = regra
                # "a" .. "b" give X .. Y
                for m in re.finditer(r'"(\w+)" \.\. "(\w+)" give (\w+) \.\. (\w+)', r):
                    a, b, x, y = m.groups()
                    w = len(a)
                    vals = nomes[nomes.index(x):nomes.index(y) + 1]
                    cods = [str(i).zfill(w) for i in range(int(a), int(b) + 1)]
                    assert len(vals) == len(cods), rot
                    especiais += list(zip(cods, vals))
                # "c1", "c2", ... give X .. Y
                for m in re.finditer(r'((?:"\w+", )+"\w+") give (\w+) \.\. (\w+)', r):
                    cods = re.findall(r'"(\w+)"', m.group(1))
                    x, y = m.group(2), m.group(3)
                    vals = nomes[nomes.index(x):nomes.index(y) + 1]
                    assert len(vals) == len(cods), rot
                    especiais += list(zip(cods, vals))
                for m in re.finditer(r'"(\w+)" (?:gives )?([a-z]\w+)(?! \.\.)', r):
                    c, v = m.groups()
                    if v in nomes:
                        especiais.append((c, v))
                for m in re.finditer(r'empty gives (\w+)', r):
                    especiais.append(("", m.group(1)))
                for m in re.finditer(r'(?:: |, )(\d+) (\w+)', r):
                    if rot.startswith("IntTo") and m.group(2) in nomes:
                        especiais.append((m.group(1), m.group(2)))
                inteiro, padrao, senao, exc, msg = "nao", "", "", "-", ""
                m = re.search(r"whole number(?: \(so \"00\" and \"0\" alike\))?, (\d+) when it is not one", r)
                if m:
                    inteiro, padrao = "sim", m.group(1)
                m = re.search(r"any other text (\w+)$", r)
                if m and m.group(1) in nomes:
                    senao = m.group(1)
                if rot == "StrToIndPerfil":
                    senao = "primeira_letra"
                m = re.search(r'raises (a plain exception|`EZAVaSPEDFiscalException`) "(.*)"', r)
                if m:
                    exc = "Exception" if m.group(1).startswith("a plain") else "EZAVaSPEDFiscalException"
                    msg = m.group(2).replace('\\"', '"')
                if inteiro == "nao" and not senao and exc == "-":
                    sys.exit("regra não entendida: " + rot + ": " + r)
                vistos = []
                for c, v in especiais:
                    if c not in [x for x, _ in vistos]:
                        vistos.append((c, v))
                f.write("\t".join([rot, en, ";".join(f"{c}={v}" for c, v in vistos), inteiro,
                                   padrao, senao, exc, msg]) + "\n")

    # --- value-to-text
    escritores = tabela(doc, "| Routine | Rule |", 1)
    assert len(escritores) == 12, len(escritores)
    with open(os.path.join(AQUI, "conversoes_valor.tsv"), "w", encoding="utf-8") as f:
        f.write("# rotina\tenumeracao\tresultado\tespeciais(valor=codigo)\tsenao\texcecao\tmensagem\n")
        for rotinas, regra in escritores:
            for rot in re.findall(r"`ZAVaEFDBlocos\.(\w+)`", rotinas):
                base = re.sub(r"(ToStr|ToInt)$", "", rot)
                en = "TZAVa" + base
                nomes = valores_de[en]
                resultado = "int" if rot.endswith("ToInt") else "str"
                especiais, senao, exc, msg = [], "", "-", ""
                r = regra
                m = re.search(r"(\w+) \.\. (\w+) give \"(\d+)\" \.\. \"(\d+)\"", r)
                if m and m.group(1) in nomes:
                    x, y, a, b = m.groups()
                    vals = nomes[nomes.index(x):nomes.index(y) + 1]
                    especiais += list(zip(vals, [str(i).zfill(len(a)) for i in range(int(a), int(b) + 1)]))
                for m in re.finditer(r"(\w+) gives (?:\"(\w*)\"|an empty text)", r):
                    if m.group(1) in nomes:
                        especiais.append((m.group(1), m.group(2) or ""))
                for m in re.finditer(r"(?:^|, )(\w+) (?:\"(\w*)\"|empty|(\d+))", r):
                    v = m.group(1)
                    if v in nomes:
                        especiais.append((v, m.group(2) if m.group(2) is not None else (m.group(3) or "")))
                m = re.search(r"ordinal 0 gives an empty text, 1 \.\. 6 give \"1\" \.\. \"6\", 9 gives \"9\"", r)
                if m:
                    especiais = [("mrNenhum", "")] + [(f"mrMotivo{i}", str(i)) for i in (1, 2, 3, 4, 5, 6, 9)]
                m = re.fullmatch(r'((?:"\w+", )+"\w+") for the (\w+) values; .*', r) or \
                    re.fullmatch(r'((?:"\w+", )+"\w+"); .*', r)
                if m:
                    cods = re.findall(r'"(\w+)"', m.group(1))
                    assert len(cods) == len(nomes), rot
                    especiais = list(zip(nomes, cods))
                if rot == "MovimentoBensToStr":
                    especiais = list(zip(nomes, [n[3:] for n in nomes]))
                if re.search(r"the ordinal as two digits$|its ordinal as two digits", r):
                    senao = "ordinal2"
                elif re.search(r"the ordinal as decimal text", r):
                    senao = "ordinal"
                elif re.search(r"leaves? the result as it was|gives an empty text$", r):
                    senao = "vazio"
                elif "anything else 0" in r:
                    senao = "zero"
                m = re.search(r'raises `EZAVaSPEDFiscalException` "(.*)"', r)
                if m:
                    exc, msg, senao = "EZAVaSPEDFiscalException", m.group(1), "erro"
                if rot == "VersaoLeiauteSPEDFiscalToStr":
                    especiais = [(n, str(i + 1).zfill(3)) for i, n in enumerate(nomes)]
                if not senao:
                    sys.exit("regra não entendida: " + rot + ": " + r)
                vistos = []
                for v, c in especiais:
                    if v not in [x for x, _ in vistos]:
                        vistos.append((v, c))
                f.write("\t".join([rot, en, resultado, ";".join(f"{v}={c}" for v, c in vistos),
                                   senao, exc, msg]) + "\n")

    # --- order of the 9900 entries
    ordem = tabela(doc, "| Block | Entries in order |")
    assert len(ordem) == 10, len(ordem)
    with open(os.path.join(AQUI, "ordem_9900.tsv"), "w", encoding="utf-8") as f:
        f.write("# bloco\tregistros na ordem das entradas 9900\n")
        for bloco, texto in ordem:
            codigos = []
            for c in re.findall(r"\b([0-9A-Z]\d{3})\b", texto):
                if c[0] == bloco and c not in codigos:
                    codigos.append(c)
            f.write(bloco + "\t" + ",".join(codigos) + "\n")


if __name__ == "__main__":
    main()
