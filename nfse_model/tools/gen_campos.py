#!/usr/bin/env python3
"""Generates, from one field table of an NFS-e layout family
(nfse_model/data/campos_<layout>.tsv), both the RPS writer's field sequences
and the readers' field readings, so that one row says how an element is
written and where it is read.

    gen_campos.py escrita <tabela.tsv> <nfse_classes.tsv> <pasta> [--classe C] [--cabecalho H]
    gen_campos.py leitura <tabela.tsv> <nfse_classes.tsv> <pasta> [--espaco N]

Every row has the columns

    tipo tag kind id min max ocorr fonte descricao condicao leitura

and its kind (`tipo`) says which of them it uses:

    escritor   tag: the writer class; fonte: its header
    leitor     tag: the namespace of the readings; fonte: the header they are declared in
    rotina     tag: a writer routine (a member of the writer class); fonte: the name of
               its one parameter (int16_t), which `$` stands for in ocorr; "-" for rows
               that are only read (no routine)
    grupo      tag: an opening (wGrupo); fonte: its attributes, blank-separated:
               ident(valor), the identifier attribute (none while the writer has no
               identifier name); attr(nome,valor); =Nome, a text the writer computes
               (which also stands alone for a computed group name); condicao
    fim        tag (or fonte =Nome): the group closed ("/" + tag); condicao
    campo      an element: tag, kind (tcStr, tcDe2, ...; a kind ending in "-" writes a value
               the writer has escaped already as it stands), the writer's id ("#13"), min, max,
               ocorr, fonte (the value), descricao (the alert's text), condicao, leitura
    credencial a campo whose value no alert repeats (wCampoCredencial)
    cpfcnpj    id, fonte: a CpfCnpj group holding Cnpj for more than 11 digits, else Cpf
               (GerarCpfCnpj); read with CpfOuCnpj
    chama      tag: a routine of the table or a member of the writer; ocorr or fonte (a
               value, or item): its argument; condicao
    se / senaose / senao / fimse
               a choice: the first branch whose condicao holds is written
    para       fonte: a list of the record; `item` names its item up to fimpara
    fimpara
    secao      tag: a reading routine (a free function of the leitor namespace); fonte: the
               list whose item it reads into, when it reads into `item`
    le         an element only read: tag, fonte (the target), leitura

condicao: terms joined by "&" (and, binding first) and "|" (or), each may be
negated with "!": a trait of the provider catalogue (V2SemSerie:
Traco::V2SemSerie.Contem(Provedor)), a form (V2InfDeclaracao=tcDeclaracao:
Forma::V2InfDeclaracaoDe(Provedor) == Forma::TV2InfDeclaracao::tcDeclaracao),
a text of the record that is not empty (cheio:Competencia), an amount above
zero (positivo:item.ValorInss) or a condition the hand-written writer or
reader gives (@Nome: its member Nome()). A trait or a
form that does not exist fails the build, since the generated code names it.

fonte: a path of the record (Servico.Valores.ValorServicos, checked against
nfse_classes.tsv; item.X inside para), a conversion of one
(digitos(...), simnao(...), situacao(...), dataiso(...), ...: see CONVERSOES), a literal
("CO"), zero (an empty amount), indice (the item's number, from 1, inside
para) or =Nome (a value the hand-written writer computes: its member Nome());
parts joined with "+" are concatenated.

leitura: blank-separated readings, each secao[>alvo][+|*][=Leitor][?condicao]:
the reading routine that reads the element into its fonte (or into alvo),
"+" to read it only while the target is still empty or zero, "*" only when
the element is there (not empty), the reader when not the one the target's
type calls for (see LEITORES, CHAMADAS), and the condition of the reading
(its @Nome is a function Nome(n) of the record). A section reads its elements
in table order; the same reading named by several rows is made once.
"""
import os
import re
import sys

import classes_nfse
import tabelas_tsv

COLUNAS = ["tipo", "tag", "kind", "id", "min", "max", "ocorr", "fonte", "descricao",
           "condicao", "leitura"]
TIPOS = {"escritor", "leitor", "rotina", "grupo", "fim", "campo", "credencial", "cpfcnpj", "chama", "se",
         "senaose", "senao", "fimse", "para", "fimpara", "secao", "le"}
# The kinds whose rows neither write nor read under a condicao: one there would
# be dropped without a word.
SEM_CONDICAO = {"para", "fimpara", "senao", "fimse", "le"}

# Conversions of a value before it is written.
CONVERSOES = {
    "digitos": "ZAVaUtil::SomenteDigitos",
    "simnao": "NFSeConversao::SimNaoParaCodigo",
    "status": "NFSeConversao::StatusRPSParaCodigo",
    "tiporps": "NFSeConversao::TipoRPSParaCodigo",
    "regime": "NFSeConversao::RegimeEspecialTributacaoParaCodigo",
    "natureza": "NFSeConversao::NaturezaOperacaoParaCodigo",
    "situacao": "NFSeConversao::SituacaoTributariaParaCodigo",
    "responsavel": "NFSeConversao::ResponsavelRetencaoParaCodigo",
    "exigibilidade": "NFSeConversao::ExigibilidadeISSParaCodigo",
    "data": "DataDoTexto",
    "discriminacao": "DiscriminacaoComQuebras",
    "nomecondicao": "NFSeConversao::CondicaoPagamentoParaNome",
    "codigocondicao": "NFSeConversao::CondicaoPagamentoParaCodigo",
    "dataiso": "ZAVaUtil::FormatarData",
    "texto": "std::to_string",
    "tipoemissao": "NFSeConversao::TipoEmissaoParaCodigo",
    "simnaoletra": "NFSeConversao::SimNaoParaLetra",
    "canhoto": "NFSeConversao::CanhotoParaCodigo",
    "empreitada": "NFSeConversao::EmpreitadaGlobalParaCodigo",
}

# The reader of a target by its type in nfse_classes.tsv.
LEITORES = {
    "text": "Texto", "ansi": "Texto", "money": "Dinheiro", "real": "Decimal",
    "integer": "Inteiro", "datetime": "Data",
    "TnfseSimNao": "SimNao", "TnfseSituacaoTributaria": "IssRetido",
    "TnfseResponsavelRetencao": "ResponsavelRetencao",
    "TnfseExigibilidadeISS": "ExigibilidadeISS",
    "TnfseRegimeEspecialTributacao": "RegimeEspecial",
    "TnfseNaturezaOperacao": "NaturezaOperacao", "TnfseStatusRPS": "StatusRps",
    "TnfseTipoRPS": "TipoRps",
}
# What a reader of CHAMADAS needs in the generated source, emitted when used.
AUXILIARES = {
    "RegimeTributario": """// The inverse of the Infisc form 1.1 writer's table: what it writes as "1",
// "2" and "3" reads back as a value that it writes the same way again.
TnfseRegimeEspecialTributacao RegimeTributario(const std::string& codigo,
                                               TnfseRegimeEspecialTributacao atual) {
  using R = TnfseRegimeEspecialTributacao;
  if (codigo == "1") return R::retSimplesNacional;
  if (codigo == "2") return R::retMicroempresarioEmpresaPP;
  if (codigo == "3") return R::retLucroReal;
  return atual;
}
""",
    "FreteDoCodigo": """// Only 0 and 1 name a payer; another code leaves the payer as it was.
TnfseFrete FreteDoCodigo(int32_t codigo, TnfseFrete atual) {
  if (codigo == 0) return TnfseFrete::tfPrestador;
  if (codigo == 1) return TnfseFrete::tfTomador;
  return atual;
}
""",
    "CompetenciaAnoMes": """// "YYYY/MM" from a competence written as the year and a one- or two-digit month.
std::string CompetenciaAnoMes(const std::string& c) {
  if (c.empty()) return {};
  std::string mes = c.size() > 4 ? c.substr(4, 2) : std::string();
  if (mes.size() == 1) mes = "0" + mes;
  return c.substr(0, 4) + "/" + mes;
}
""",
}
# Readers of the current group that take no tag.
SEM_TAG = {"CpfOuCnpj"}
# How "+" asks whether a target is still empty, by type.
VAZIO = {"text": "{}.empty()", "ansi": "{}.empty()", "money": "{}.IsZero()",
         "real": "{} == 0", "integer": "{} == 0"}

_LEITURA = re.compile(r"^(\w+)(?:>([\w.]+))?([+*])?(?:=(\w+))?(?:\?(.+))?$")
# Readers called with more than the group and the tag.
CHAMADAS = {
    "IssRetidoDoProvedor": 'IssRetido(l, "{tag}", Provedor)',
    "Digitos": 'ZAVaUtil::SomenteDigitos(Texto(l, "{tag}"))',
    "MoedaInteira": 'Currency::FromInt(Inteiro(l, "{tag}"))',
    # The competence by the provider's date forms (nfser_comum.h), of an RPS or of an NFS-e.
    "CompetenciaDoRps": 'Competencia(l, Provedor, true)',
    "CompetenciaDaNFSe": 'Competencia(l, Provedor, false)',
    "CompetenciaAnoMes": 'CompetenciaAnoMes(Texto(l, "{tag}"))',
    "CNPJCPF": 'l.rCampoCNPJCPF()',
    "StatusDaAnulada": ('DFeConversao::MesmoCodigo(Texto(l, "{tag}"), "S") ? TnfseStatusRPS::srCancelado'
                        ' : TnfseStatusRPS::srNormal'),
    "InteiroDoCampo": 'NFSeLeituraPropria::InteiroDoCampo(l, "{tag}")',
    # Codes the provider's own tables read; an unknown one keeps the target as it was.
    "RegimeTributario": 'RegimeTributario(Texto(l, "{tag}"), {alvo})',
    "FreteDoCodigo": 'FreteDoCodigo(NFSeLeituraPropria::InteiroDoCampo(l, "{tag}"), {alvo})',
    # A letter or a code; an unknown one gives "no" (the letter) or "yes" (the code).
    "SimNaoDaLetra": '[&l] { bool ok = false; const TnfseSimNao v = NFSeConversao::LetraParaSimNao('
                     'ok, Texto(l, "{tag}")); return ok ? v : TnfseSimNao::snNao; }()',
    "SimNaoDoCodigo": '[&l] { bool ok = false; const TnfseSimNao v = NFSeConversao::CodigoParaSimNao('
                      'ok, Texto(l, "{tag}")); return ok ? v : TnfseSimNao::snSim; }()',
    # An unknown name is the table's default, as the conversion gives it.
    "CondicaoPagamentoPeloNome": ('[&l] { bool ok = false; return NFSeConversao::NomeParaCondicaoPagamento('
                                  'ok, Texto(l, "{tag}")); }()'),
}
_CONVERSAO = re.compile(r"^(\w+)\((.*)\)$")


class Erro(tabelas_tsv.ErroTabela):
    pass


class Modelo:
    """The record's classes: class -> {property: type}; lists -> item class."""

    def __init__(self, caminho):
        classes, _ = classes_nfse.ler_classes(os.path.dirname(caminho), os.path.basename(caminho))
        self.classes = {c: dict(props) for c, props in classes.items()}
        colecoes = os.path.join(os.path.dirname(caminho), "nfse_colecoes.tsv")
        self.itens = {l[0]: l[1] for l in tabelas_tsv.ler(colecoes, colunas=3)}

    def tipo(self, raiz, caminho, onde):
        tipo = raiz
        for parte in caminho.split("."):
            props = self.classes.get(tipo)
            if props is None or parte not in props:
                raise Erro("%s: %s: no property %s of %s" % (onde, caminho, parte, tipo))
            tipo = props[parte]
        return tipo

    def item(self, caminho, onde):
        lista = self.tipo("TNFSe", caminho, onde)
        if lista not in self.itens:
            raise Erro("%s: %s is no list" % (onde, caminho))
        return self.itens[lista]


def condicao(texto, onde, membro):
    """The C++ of a condicao; membro: how a @Nome is called."""
    ou = []
    for parte in texto.split("|"):
        e = []
        for termo in parte.split("&"):
            termo = termo.strip()
            nao = termo.startswith("!")
            termo = termo.lstrip("!").strip()
            if not termo:
                raise Erro("%s: empty term in %r" % (onde, texto))
            if termo.startswith("@"):
                c = membro(termo[1:])
            elif termo.startswith("cheio:"):
                c = "!NFSe->%s.empty()" % termo[6:]
            elif termo.startswith("positivo:"):
                alvo = termo[9:]
                c = "%s > Currency()" % (alvo if alvo.startswith("item.") else "NFSe->" + alvo)
            elif "=" in termo:
                tabela, forma = termo.split("=", 1)
                c = "Forma::%sDe(Provedor) == Forma::T%s::%s" % (tabela, tabela, forma)
            elif re.match(r"^\w+$", termo):
                c = "Traco::%s.Contem(Provedor)" % termo
            else:
                raise Erro("%s: term %r" % (onde, termo))
            if nao:
                c = c[1:] if c.startswith("!") and " " not in c else "!(%s)" % c if " " in c else "!" + c
            e.append(c)
        ou.append(" && ".join(e))
    return " || ".join("(%s)" % x if len(ou) > 1 and "&&" in x else x for x in ou)


class Tabela:
    def __init__(self, caminho, modelo):
        self.caminho = caminho
        self.modelo = modelo
        self.linhas = tabelas_tsv.ler(caminho, colunas=(1, len(COLUNAS)))
        self.escritor = self.cabecalho_escritor = self.leitor = self.cabecalho_leitor = None
        self.rotinas = []   # (nome, parametro, linhas)
        self.secoes = {}    # nome -> (lista or "", linha)
        atual = None
        for l in self.linhas:
            c = dict(zip(COLUNAS, l))
            l.c = c
            if c["tipo"] not in TIPOS:
                raise Erro("%s: kind %r" % (self.onde(l), c["tipo"]))
            if c["condicao"] and c["tipo"] in SEM_CONDICAO:
                raise Erro("%s: %s takes no condicao" % (self.onde(l), c["tipo"]))
            if c["tipo"] == "escritor":
                self.escritor, self.cabecalho_escritor = c["tag"], c["fonte"]
            elif c["tipo"] == "leitor":
                self.leitor, self.cabecalho_leitor = c["tag"], c["fonte"]
            elif c["tipo"] == "rotina":
                atual = (c["tag"], c["fonte"], [])
                self.rotinas.append(atual)
            elif c["tipo"] == "secao":
                self.secoes[c["tag"]] = (c["fonte"], l)
            elif c["tipo"] == "le" and atual is None:
                raise Erro("%s: a reading before any routine" % self.onde(l))
            elif atual is None:
                raise Erro("%s: a row before any routine" % self.onde(l))
            if c["tipo"] not in ("escritor", "leitor", "rotina", "secao"):
                atual[2].append(l)

    def onde(self, linha):
        return self.caminho + ":" + str(linha.numero)


# ---- The writer -------------------------------------------------------------------

def partes(texto, sep):
    """texto split at sep outside quotes and parentheses."""
    saida, atual, fundo, aspas = [], "", 0, False
    for ch in texto:
        if ch == '"':
            aspas = not aspas
        elif not aspas and ch == "(":
            fundo += 1
        elif not aspas and ch == ")":
            fundo -= 1
        if ch == sep and not aspas and fundo == 0:
            saida.append(atual.strip())
            atual = ""
        else:
            atual += ch
    saida.append(atual.strip())
    return saida


def valor_escrito(t, l, fonte, item):
    onde = t.onde(l)
    soma = partes(fonte, "+")
    if len(soma) > 1:
        return " + ".join(valor_escrito(t, l, p, item) for p in soma)
    if fonte == "zero":
        return "Currency()"
    if fonte == "indice":
        if item is None:
            raise Erro("%s: indice outside a para" % onde)
        return "std::to_string(i_ + 1)"
    if fonte.startswith('"'):
        return fonte
    if fonte.startswith("="):
        return fonte[1:] + "()"
    m = _CONVERSAO.match(fonte)
    if m:
        if m.group(1) not in CONVERSOES:
            raise Erro("%s: conversion %r" % (onde, m.group(1)))
        dentro = valor_escrito(t, l, m.group(2), item)
        if m.group(1) == "discriminacao":
            return "DiscriminacaoComQuebras(%s, QuebradeLinha)" % dentro
        if m.group(1) == "dataiso":
            return 'ZAVaUtil::FormatarData(%s, "yyyy-mm-dd")' % dentro
        return "%s(%s)" % (CONVERSOES[m.group(1)], dentro)
    if fonte.startswith("item."):
        if item is None:
            raise Erro("%s: item outside a para" % onde)
        t.modelo.tipo(item, fonte[5:], onde)
        return fonte
    t.modelo.tipo("TNFSe", fonte, onde)
    return "NFSe->" + fonte


def atributo(t, l, peca, item):
    """A piece of an opening: ident(valor), the identifier attribute (none while
    the identifier is empty); attr(nome,valor); =Nome, a computed text."""
    m = _CONVERSAO.match(peca)
    if m and m.group(1) == "ident":
        return "AtributoIdentificador(%s)" % valor_escrito(t, l, m.group(2), item)
    if m and m.group(1) == "attr":
        nome, valor = partes(m.group(2), ",")
        return "AtributoXml(%s, %s)" % (nome, valor_escrito(t, l, valor, item))
    if peca.startswith("="):
        return peca[1:] + "()"
    raise Erro("%s: opening piece %r" % (t.onde(l), peca))


def ocorrencias(t, l, texto, parametro):
    texto = texto.strip()
    if re.match(r"^-?\d+$", texto):
        return texto
    if texto == "$":
        if not parametro:
            raise Erro("%s: $ in a routine without a parameter" % t.onde(l))
        return parametro
    return "(%s) ? 1 : 0" % condicao(texto, t.onde(l), lambda n: n + "()")


def escrita(t, classe):
    corpo = []
    for nome, parametro, linhas in t.rotinas:
        if nome == "-":
            continue
        assinatura = "int16_t %s" % parametro if parametro else ""
        corpo.append("void %s::%s(%s) {" % (classe, nome, assinatura))
        if any(l.c["tipo"] in ("grupo", "fim", "campo", "cpfcnpj") for l in linhas):
            corpo.append("  TGerador& g = Gerador;")
        nivel = 1
        item = None
        for l in linhas:
            c = l.c
            tipo = c["tipo"]
            ind = "  " * nivel
            cond = lambda: condicao(c["condicao"], t.onde(l), lambda n: n + "()")
            se = ("if (%s) " % cond()) if c["condicao"] and tipo not in ("se", "senaose") else ""
            if tipo in ("grupo", "fim"):
                texto = ([('"/%s"' if tipo == "fim" else '"%s"') % c["tag"]] if c["tag"] else
                         (['"/"'] if tipo == "fim" else []))
                texto += [atributo(t, l, p, item) for p in c["fonte"].split()]
                if len(texto) > 1 and texto[0].startswith('"'):
                    texto[0] = "std::string(%s)" % texto[0]
                corpo.append('%s%sg.wGrupo(%s);' % (ind, se, " + ".join(texto)))
            elif tipo == "cpfcnpj":
                corpo.append('%s%sGerarCpfCnpj(g, "%s", %s);' % (
                    ind, se, c["id"], valor_escrito(t, l, c["fonte"], item)))
            elif tipo in ("campo", "credencial"):
                escapado = c["kind"].endswith("-")
                args = ["K::" + c["kind"].rstrip("-"), '"%s"' % c["id"],
                        '"%s"' % c["tag"], c["min"], c["max"],
                        ocorrencias(t, l, c["ocorr"], parametro), valor_escrito(t, l, c["fonte"], item)]
                if c["descricao"] or tipo == "credencial" or escapado:
                    args.append('"%s"' % c["descricao"])
                if escapado:
                    args.append("false")
                chamada = "g.wCampo" if tipo == "campo" else "wCampoCredencial"
                corpo.append("%s%s%s(%s);" % (ind, se, chamada, ", ".join(args)))
            elif tipo == "chama":
                arg = ocorrencias(t, l, c["ocorr"], parametro) if c["ocorr"] else ""
                if c["fonte"]:
                    arg = valor_escrito(t, l, c["fonte"], item) if c["fonte"] != "item" else "item"
                corpo.append("%s%s%s(%s);" % (ind, se, c["tag"], arg))
            elif tipo == "se":
                corpo.append("%sif (%s) {" % (ind, cond()))
                nivel += 1
            elif tipo == "senaose":
                corpo.append("%s} else if (%s) {" % ("  " * (nivel - 1), cond()))
            elif tipo == "senao":
                corpo.append("%s} else {" % ("  " * (nivel - 1)))
            elif tipo == "fimse":
                nivel -= 1
                corpo.append("%s}" % ("  " * nivel))
            elif tipo == "para":
                lista = "NFSe->" + c["fonte"]
                item = t.modelo.item(c["fonte"], t.onde(l))
                corpo.append("%sfor (int i_ = 0; i_ < %s.Count(); ++i_) {" % (ind, lista))
                corpo.append("%s  const %s& item = *%s.Items(i_);" % (ind, item, lista))
                nivel += 1
            elif tipo == "fimpara":
                item = None
                nivel -= 1
                corpo.append("%s}" % ("  " * nivel))
            if nivel < 1:
                raise Erro("%s: fimse or fimpara without its opening" % t.onde(l))
        if nivel != 1:
            raise Erro("%s: routine %s ends inside a se or para" % (t.caminho, nome))
        corpo.append("}")
        corpo.append("")
    declaracoes = ["void %s(%s);" % (n, "int16_t %s" % p if p else "") for n, p, _ in t.rotinas
                   if n != "-"]
    return declaracoes, corpo


# ---- The readers ------------------------------------------------------------------

def leituras(t):
    """section -> [(linha, target, reader, mais, cond)] in table order."""
    por_secao = {s: [] for s in t.secoes}
    vistos = set()
    for _, _, linhas in t.rotinas:
        for l in linhas:
            c = l.c
            if c["tipo"] not in ("campo", "credencial", "cpfcnpj", "le") or not c["leitura"]:
                continue
            for entrada in c["leitura"].split():
                m = _LEITURA.match(entrada)
                if not m:
                    raise Erro("%s: reading %r" % (t.onde(l), entrada))
                secao, outro, modo, leitor, cond = m.groups()
                if secao not in t.secoes:
                    raise Erro("%s: no secao %s" % (t.onde(l), secao))
                alvo = outro or c["fonte"]
                mc = _CONVERSAO.match(alvo)
                if mc and mc.group(1) in CONVERSOES:
                    alvo = mc.group(2)
                if c["tipo"] == "cpfcnpj":
                    leitor = leitor or "CpfOuCnpj"
                chave = (secao, c["tag"], alvo, modo, leitor, cond)
                if chave in vistos:
                    continue
                vistos.add(chave)
                por_secao[secao].append((l, alvo, leitor, modo, cond))
    return por_secao


def leitura(t):
    por_secao = leituras(t)
    declaracoes, corpo = [], []
    usados = sorted({e[2] for linhas in por_secao.values() for e in linhas if e[2] in AUXILIARES})
    if usados:
        corpo.append("namespace {\n")
        corpo += [AUXILIARES[u] for u in usados]
        corpo.append("}  // namespace\n")
    for secao in t.secoes:
        lista, ls = t.secoes[secao]
        item = t.modelo.item(lista, t.onde(ls)) if lista else None
        parametros = "TLeitor& l, TNFSe& n" + (", %s& item" % item if item else "") + \
            ", TnfseProvedor Provedor"
        declaracoes.append("void %s(%s);" % (secao, parametros))
        corpo.append("void %s(%s) {" % (secao, parametros))
        corpo.append("  (void)n;")
        corpo.append("  (void)Provedor;")
        for l, alvo, leitor, modo, cond in por_secao[secao]:
            onde = t.onde(l)
            if alvo.startswith("item."):
                if item is None:
                    raise Erro("%s: item read in %s, which reads no list" % (onde, secao))
                tipo = t.modelo.tipo(item, alvo[5:], onde)
                destino = alvo
            else:
                if not re.match(r"^[\w.]+$", alvo):
                    raise Erro("%s: %r is no target" % (onde, alvo))
                tipo = t.modelo.tipo("TNFSe", alvo, onde)
                destino = "n." + alvo
            leitor = leitor or LEITORES.get(tipo)
            if leitor is None:
                raise Erro("%s: no reader of %s" % (onde, tipo))
            if leitor in CHAMADAS:
                chamada = CHAMADAS[leitor].replace("{tag}", l.c["tag"]).replace("{alvo}", destino)
            elif leitor in SEM_TAG:
                chamada = "%s(l)" % leitor
            else:
                chamada = '%s(l, "%s")' % (leitor, l.c["tag"])
            testes = []
            if cond:
                testes.append(condicao(cond, onde, lambda n: n + "(n)"))
            if modo == "*":
                testes.append('!Texto(l, "%s").empty()' % l.c["tag"])
            if modo == "+":
                if tipo not in VAZIO:
                    raise Erro("%s: + on a %s" % (onde, tipo))
                testes.append(VAZIO[tipo].format(destino))
            se = "if (%s) " % " && ".join(testes) if testes else ""
            corpo.append("  %s%s = %s;" % (se, destino, chamada))
        corpo.append("}")
        corpo.append("")
    return declaracoes, corpo


AVISO = "// Generated by nfse_model/tools/gen_campos.py from %s: edit the table, not this file.\n"


def main(argv):
    if len(argv) < 5 or argv[1] not in ("escrita", "leitura"):
        raise SystemExit(__doc__)
    modo, caminho, classes, pasta = argv[1:5]
    opcoes = dict(zip(argv[5::2], argv[6::2]))
    t = Tabela(caminho, Modelo(classes))
    nome = os.path.splitext(os.path.basename(caminho))[0]
    tabela = os.path.basename(caminho)
    if modo == "escrita":
        classe = opcoes.get("--classe", t.escritor)
        cabecalho = opcoes.get("--cabecalho", t.cabecalho_escritor)
        if not classe or not cabecalho:
            raise Erro("%s: no escritor row" % caminho)
        leituras(t)  # a reading that names no section fails both runs
        declaracoes, corpo = escrita(t, classe)
        tabelas_tsv.escrever(os.path.join(pasta, nome + "_escrita.inc"),
                             AVISO % tabela + "// The routines of the table, inside the writer class.\n" +
                             "".join(d + "\n" for d in declaracoes))
        tabelas_tsv.escrever(os.path.join(pasta, nome + "_escrita_gen.cpp"), AVISO % tabela + (
            '#include "%s"\n\n#include "helpers/zava_util.h"\n#include "nfse_model/nfse_classes.h"\n'
            '#include "nfse_model/nfse_conversao.h"\n#include "nfse_model/provedores_tracos.h"\n'
            '#include "nfse_writers/nfsew_comum.h"\n\nusing namespace NFSeEscrita;\n\n' % cabecalho) +
            "\n".join(corpo))
    else:
        espaco = opcoes.get("--espaco", t.leitor)
        if not espaco:
            raise Erro("%s: no leitor row" % caminho)
        declaracoes, corpo = leitura(t)
        tabelas_tsv.escrever(os.path.join(pasta, nome + "_leitura.h"), AVISO % tabela + (
            "// The field readings of the table: each reads the elements of the current group.\n"
            "#pragma once\n#include \"dfe/base/leitor.h\"\n#include \"nfse_model/nfse_classes.h\"\n"
            "#include \"nfse_model/nfse_tipos.h\"\n\nnamespace %s {\n\n" % espaco) +
            "".join(d + "\n" for d in declaracoes) + "\n}  // namespace %s\n" % espaco)
        tabelas_tsv.escrever(os.path.join(pasta, nome + "_leitura_gen.cpp"), AVISO % tabela + (
            '#include "%s_leitura.h"\n\n#include "nfse_model/provedores_tracos.h"\n'
            '#include "dfe/base/dfe_conversao.h"\n#include "helpers/zava_util.h"\n'
            '#include "nfse_model/nfse_conversao.h"\n'
            '#include "nfse_readers/nfser_comum.h"\n#include "nfse_readers/nfser_proprios.h"\n\n'
            'using namespace NFSeLeitura;\n\n'
            "namespace %s {\n\n" % (nome, espaco)) + "\n".join(corpo) +
            "}  // namespace %s\n" % espaco)


if __name__ == "__main__":
    main(sys.argv)
