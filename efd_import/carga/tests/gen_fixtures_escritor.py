#!/usr/bin/env python3
"""Writes the rewrite fixtures from the EFD writer's own record tables
(efd_writer/data), independently of the importer's tables: for each layout
version a file with one line of every record code that the writer writes in
blocks 0, C, D, E, G, H and 1, each in that version's field list, in the
writer's order and under the writer's parents.

    gen_fixtures_escritor.py <repo root> <out dir>

The company is an industry of Pernambuco (the writer writes C177 and 1960 to
1980 only there). Two files per version: "zeros" fills every text field with a value that
begins with "0" (fixed widths kept), "vazios" leaves every text field that the
writer holds as text empty and every number it holds as an amount or a whole
number without a value. From layout "012" on a third, "forma",
gives every text a short value without leading zeros (shorter than a fixed
width) and every number kept as the file wrote it the decimals of its layout,
the last one a zero: six where the writer's key has six (D(6), DF(6), VL(6,2),
D(6,2)), three for D(3,2); two where the key's three exceed the layout's (D(3));
five where the key has two, more than the format's.
Values the writer cannot hold are avoided: amounts it holds with four decimals
get at most four significant ones, whole numbers and codes get valid values.
"""
import os
import re
import sys

import tabelas_tsv

# Layout version -> period (month, year) of the file.
VERSOES = {"001": (1, 2009), "002": (1, 2010), "003": (1, 2011), "004": (7, 2012), "005": (1, 2013),
           "006": (1, 2014), "007": (1, 2015), "008": (6, 2015), "009": (1, 2016), "010": (6, 2016),
           "011": (1, 2017), "012": (6, 2018), "013": (3, 2019), "014": (2, 2020), "015": (1, 2021),
           "016": (3, 2022)}
BLOCOS = "0CDEGH1"


def ler(caminho):
    return tabelas_tsv.ler(caminho)


class Registro:
    def __init__(self, codigo, pai):
        self.codigo, self.pai = codigo, pai
        self.campos = []  # (name, key, gate)
        self.tipos = {}   # name -> the writer's type
        self.gate = ""    # gate of the whole record


def chave_escrita(escrita):
    """The write key as the values below read it: "KEY;dtini>=DATE:KEY2" gives
    (KEY, KEY2, DATE); when it may be empty and whether the block computes
    the code do not change the value."""
    escrita = escrita.split("~")[0]
    if escrita.startswith("hand:"):
        escrita = escrita[len("hand:"):]
    antes, _, depois = escrita.partition(";dtini>=")
    if depois:
        data, chave = depois.split(":", 1)
        return (antes, chave, data)
    return antes


def catalogo(dados):
    regs = {}

    def reg(codigo, pai):
        if codigo not in regs:
            regs[codigo] = Registro(codigo, pai)
        elif pai:
            regs[codigo].pai = pai
        return regs[codigo]

    # The record table: records (parent, gate), the gates of the shapes of
    # records written in more than one, then the fields in declaration order
    # with their place (and gate) in each shape.
    linha, formas = [], {}
    tabela = ler(os.path.join(dados, "registros.tsv"))
    for r in tabela:
        if r[0] == "registro" and r[2] in BLOCOS:
            reg(r[1], r[3] or None).gate = r[8]
        elif r[0] == "linha":
            formas.setdefault(r[1], []).append(r[3])
    for r in tabela:
        if r[0] == "campo" and r[1] in regs:
            regs[r[1]].tipos[r[3]] = r[4]
            lugares = r[2].split("/")
            gates = r[6].split("/") if "/" in r[6] else [r[6]] * len(lugares)
            for forma, (lugar, gate) in enumerate(zip(lugares, gates)):
                if lugar != "-":
                    gate = "&".join(g for g in (formas.get(r[1], [""] * len(lugares))[forma], gate) if g)
                    linha.append((r[1], forma, int(lugar), r[3], chave_escrita(r[5]), gate))
    for codigo, _, _, nome, chave, gate in sorted(linha, key=lambda l: (l[1], l[2])):
        regs[codigo].campos.append((nome, chave, gate))
    # Record rules that the tables give in words only.
    for codigo in ("C191", "1960", "1970", "1975", "1980"):
        regs[codigo].gate = "ver>=013"
    regs["E300"].gate = "ver>=010"
    regs["E116"].gate = regs["E250"].gate = "ver>=003"
    return regs


def ativo(gate, ver, ini, fim, regs):
    """Whether a field or record gate holds for layout `ver` (1..16) and the period."""
    if not gate or gate == "-":
        return True
    for parte in re.split(r"[&,]", gate):
        if parte == "hand":
            continue  # a rule on the record's values: the values below meet it
        m = re.fullmatch(r"(ver|dtini|dtfin|ativ)(>=|<=|==|!=|>|<)(.+)", parte)
        if not m:
            raise SystemExit("unknown gate: " + gate)
        nome, op, valor = m.groups()
        if nome == "ativ":
            continue  # the fixtures' company is industrial
        if nome == "ver":
            esq, dir_ = ver, int(valor)  # the layout's code
        else:
            esq = ini if nome == "dtini" else fim
            dir_ = tuple(int(x) for x in valor.split("-"))
        if not {"<": esq < dir_, ">": esq > dir_, ">=": esq >= dir_, "<=": esq <= dir_, "==": esq == dir_,
                "!=": esq != dir_}[op]:
            return False
    return True


def enumeracoes(dados):
    r = {}
    for l in ler(os.path.join(dados, "enumeracoes.tsv")):
        r.setdefault(l[0], (l[2].split(","), l[3].split(",")))
    return r


# Counts the writer writes as whole numbers whatever their key says.
INTEIROS = {("C600", "QTD_CONS"), ("C600", "QTD_CANC"), ("C600", "CONS")}

# Fields whose value the writer or the loaders read as a code of their own.
POR_CAMPO = {
    ("0150", "COD_PAIS"): "01058", ("0150", "COD_MUN"): "3550308",
    ("0100", "COD_MUN"): "3550308", ("0200", "TIPO_ITEM"): "00",
    ("C500", "COD_MOD"): "66", ("C100", "COD_MOD"): "55",
    # IND_DEST is written for outgoing bills only.
    ("C500", "IND_OPER"): "1",
    # 0305 is written only with both of these.
    ("0305", "COD_CCUS"): "0CC1", ("0305", "FUNC"): "0FUNC",
    # The tree holds the temperature as a number, written with one decimal.
    ("C165", "TEMPER"): "23,5",
}


def valor(reg, campo, chave, n, variante, enums, mes, ano):
    nome = campo
    tipo = reg.tipos.get(nome) or reg.tipos.get(nome.replace("CHV_DOCE", "CHV_DOCe")) or ""
    if (reg.codigo, nome) == ("C165", "TEMPER") and variante == "vazios":
        return ""  # no temperature
    if (reg.codigo, nome) in POR_CAMPO:
        return POR_CAMPO[(reg.codigo, nome)]
    if (reg.codigo, nome) in INTEIROS:
        return str(1 + n % 97)
    base = chave.rstrip("?")
    m = re.fullmatch(r"([A-Z]+)(?:\((\d+)(?:,(\d+|\"[^\"]*\"))?\))?", base)
    tipo_chave = m.group(1) if m else base
    a = int(m.group(2)) if m and m.group(2) else 0
    b = m.group(3) if m else None
    if base.startswith("C:") or tipo.startswith("TZAVa"):
        ordinais, codigos = enums.get(base[2:] if base.startswith("C:") else tipo, ([], []))
        if tipo_chave == "N" and ordinais:
            # Written as the ordinal; with "?" the ordinal 0 is written empty.
            if chave.endswith("?"):
                if variante == "vazios" and "~" in codigos:
                    return ""
                return ordinais[min(1, len(ordinais) - 1)]
            if codigos and codigos[0] == "~":
                if variante == "vazios":
                    return ""  # the "none", which is written empty
                if variante == "forma":
                    return ordinais[min(1, len(ordinais) - 1)]  # a value, not the "none"
            return ordinais[0]
        reais = [c for c in codigos if c not in ("~", "-", "")]
        if "~" in codigos and variante == "vazios":
            return ""  # the enumeration's "none", written empty
        if reais:
            return reais[0]
    if tipo_chave == "DT":
        return "%02d%02d%04d" % (1 + n % 27, mes, ano)
    if tipo_chave in ("D", "DF", "VL") and tipo == "decimal":
        # Kept as the file wrote it: an empty one stays empty, digits stay as they are.
        if variante == "vazios":
            return ""
        if variante == "forma":
            dec = max(a, int(b) if b and not b.startswith('"') else 0)
            if base == "D(3)":
                dec = 2
            elif dec == 2:
                dec = 5
            return str(1 + n % 97) + "," + ("1234567890" * 2)[: dec - 1] + "0"
    if tipo_chave in ("D", "DF", "VL"):
        if variante == "vazios" and (tipo_chave == "VL" or tipo.lower() in ("currency", "double")):
            return ""  # no value: an empty amount stays empty
        # The writer's decimals: D(d) and VL(n,d) at least two (its mask),
        # D(n,"#0.000") those of the mask, DF(d) exactly d.
        if b and b.startswith('"'):
            dec = len(b.split(".")[1].rstrip('"')) if "." in b else 0
        elif tipo_chave == "DF":
            dec = a
        elif tipo_chave == "VL" or b is not None:
            dec = max(int(b), 2)
        else:
            dec = max(a, 2) if m.group(2) else 2
        inteiro = str(1 + n % 97)
        if dec == 0:
            return inteiro
        # Amounts the writer holds with four decimals get no more than four.
        moeda = tipo.lower() in ("currency", "")
        digitos = ("5" + "1234567890")[: min(dec, 4 if moeda else dec)]
        return inteiro + "," + digitos.ljust(dec, "0")
    if tipo_chave == "N":
        if variante == "vazios" and tipo == "int":
            return ""  # an empty number stays empty
        # A number even when the writer holds it as text (it fills it with zeros).
        if a:
            return str(1 + n % 9).zfill(a)
        return str(1 + n % 97)
    # Text: kept as given, also below a fixed width or empty.
    if variante == "vazios":
        return ""
    if variante == "forma":
        return str(1 + n % 9) if a else str(100 + n % 900)
    if a:
        return ("0" + str(1 + n % 9)).zfill(a)[-a:] if a > 1 else "0"
    return "0%d" % (100 + n % 900)  # digits with a leading zero, as codes often are


def escrever(regs, enums, versao, variante, destino):
    ver = int(versao)
    mes, ano = VERSOES[versao]
    ult = [31, 29 if ano % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][mes - 1]
    ini, fim = (ano, mes, 1), (ano, mes, ult)
    filhos = {}
    for r in regs.values():
        if r.pai:
            filhos.setdefault(r.pai, []).append(r.codigo)
    linhas = []
    contador = [0]

    def linha(codigo):
        r = regs[codigo]
        vals = []
        for campo, chave, gate in r.campos:
            if not ativo(gate, ver, ini, fim, regs):
                continue
            contador[0] += 1
            if isinstance(chave, tuple):
                chave = chave[1] if ini >= tuple(int(x) for x in chave[2].split("-")) else chave[0]
            vals.append(valor(r, campo, chave, contador[0], variante, enums, mes, ano))
        linhas.append("|%s|%s|" % (codigo, "|".join(vals)))

    def arvore(codigo):
        r = regs.get(codigo)
        if r is None or not ativo(r.gate, ver, ini, fim, regs):
            return
        linha(codigo)
        for f in sorted(filhos.get(codigo, [])):
            arvore(f)

    for bloco in BLOCOS:
        inicio = len(linhas)
        if bloco == "0":
            linhas.append("|0000|%s|0|01%02d%04d|%02d%02d%04d|EMPRESA TESTE LTDA|12345678000195||PE|0321418-40|"
                          "2611606|||B|0|" % (versao, mes, ano, ult, mes, ano))
            linhas.append("|0001|0|")
            raiz = [c for c in filhos.get("0001", [])]
            if ativo(regs["0002"].gate, ver, ini, fim, regs):
                linha("0002")
            for c in sorted(x for x in raiz if x != "0002"):
                arvore(c)
        elif bloco == "G" and ini < (2011, 1, 1):
            continue  # the writer writes block G from 2011 on
        else:
            linhas.append("|%s001|0|" % bloco)
            for c in sorted(filhos.get(bloco + "001", [])):
                arvore(c)
        linhas.append("|%s990|%d|" % (bloco, len(linhas) - inicio + 1))
        if bloco == "H" and ini >= (2016, 1, 1):
            linhas += ["|K001|1|", "|K990|2|"]  # block K (the ERP's) exists from 2016 on
    contagem = {}
    for l in linhas:
        c = l.split("|")[1]
        contagem[c] = contagem.get(c, 0) + 1
    nove = ["|9001|0|"] + ["|9900|%s|%d|" % (c, q) for c, q in contagem.items()]
    nove += ["|9900|9001|1|", "|9900|9900|%d|" % (len(contagem) + 4), "|9900|9990|1|", "|9900|9999|1|"]
    nove.append("|9990|%d|" % (len(nove) + 2))
    linhas += nove
    linhas.append("|9999|%d|" % (len(linhas) + 1))
    if versao == max(VERSOES):
        # The last layout carries every record the writer writes in these blocks.
        faltam = sorted(c for c in regs if c[0] in BLOCOS and c not in contagem)
        if faltam:
            raise SystemExit("records missing from the fixture: " + ", ".join(faltam))
    tabelas_tsv.escrever(destino, "".join(l + "\r\n" for l in linhas), encoding="cp1252")


def main():
    raiz, saida = sys.argv[1], sys.argv[2]
    dados = os.path.join(raiz, "efd_writer", "data")
    regs = catalogo(dados)
    for c in [c for c, r in regs.items() if c.endswith("990") or c.endswith("001") and c != "0001"]:
        del regs[c]
    enums = enumeracoes(dados)
    os.makedirs(saida, exist_ok=True)
    for versao in VERSOES:
        for variante in ("zeros", "vazios") + (("forma",) if int(versao) >= 12 else ()):
            escrever(regs, enums, versao, variante, os.path.join(saida, "escritor_%s_%s.txt" % (versao, variante)))


if __name__ == "__main__":
    main()
