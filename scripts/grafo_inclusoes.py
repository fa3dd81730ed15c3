#!/usr/bin/env python3
"""The project's include graph, read from the sources' `#include "..."` lines.

    grafo_inclusoes.py ciclos [--dentro PASTA]   the include cycles between units
    grafo_inclusoes.py fecho ARQUIVO...          the project files each one pulls in
    grafo_inclusoes.py conferir ORDEM LIGACOES   the folders against their order

A unit is a header with the source that defines it (`foo.h`, `foo.cpp` and a
generated `foo_gen.cpp`): unit A depends on unit B when a file of A includes
B's header, and a cycle is a strongly connected set of units. Generated
headers are found under the build folder's `gen/` folders (--gerados); one
not found there counts as a file that includes nothing.

`conferir` reads the folders' order (a row per folder: the folder and the
folders it stands on) and the links CMake wrote (a row per target: its
folder and the folders of the targets it links), and fails when a folder
links or includes one it does not stand on, directly or through another, or
when a cycle of units crosses from one folder of the order into another.
Tests (`tests/`) may include what they like; test tools (`tools/`) also
`testing/`.
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no byte-code cache in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tabelas_tsv  # noqa: E402

_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
_FONTES = (".h", ".hpp", ".cpp", ".cc", ".c")
_IGNORADAS = {".git", "node_modules"}


def arquivos_do_projeto(raiz):
    for pasta, subpastas, nomes in os.walk(raiz):
        rel = os.path.relpath(pasta, raiz)
        subpastas[:] = sorted(s for s in subpastas
                              if s not in _IGNORADAS and not s.startswith(".")
                              and not (rel == "." and s.startswith("build")))
        for nome in sorted(nomes):
            if nome.endswith(_FONTES):
                yield os.path.normpath(os.path.join(rel, nome))


def gerados(pasta_build):
    """Include path -> file of every header under a `gen/` folder of the build."""
    achados = {}
    if not pasta_build or not os.path.isdir(pasta_build):
        return achados
    for pasta, subpastas, nomes in os.walk(pasta_build):
        subpastas[:] = [s for s in subpastas if s != "CMakeFiles"]
        partes = pasta.split(os.sep)
        if "gen" not in partes:
            continue
        base = os.sep.join(partes[:len(partes) - partes[::-1].index("gen")])
        for nome in nomes:
            if nome.endswith((".h", ".hpp")):
                caminho = os.path.join(pasta, nome)
                achados.setdefault(os.path.relpath(caminho, base), caminho)
    return achados


class Grafo:
    def __init__(self, raiz, pasta_build=None):
        self.raiz = raiz
        self.gen = gerados(pasta_build)
        self.inclui = {}  # file (project path) -> files it includes
        pendentes = list(arquivos_do_projeto(raiz))
        self.fontes = set(pendentes)
        while pendentes:
            arq = pendentes.pop()
            if arq in self.inclui:
                continue
            destinos = []
            for nome in _INCLUDE.findall(self._texto(arq)):
                alvo = self._resolver(arq, nome)
                if alvo is not None:
                    destinos.append(alvo)
                    if alvo not in self.inclui:
                        pendentes.append(alvo)
            self.inclui[arq] = destinos

    def _texto(self, arq):
        caminho = os.path.join(self.raiz, arq) if arq in self.fontes else self.gen.get(arq)
        if not caminho or not os.path.exists(caminho):
            return ""
        with open(caminho, encoding="utf-8", errors="replace") as f:
            return f.read()

    def _resolver(self, arq, nome):
        perto = os.path.normpath(os.path.join(os.path.dirname(arq), nome))
        if perto in self.fontes:
            return perto
        nome = os.path.normpath(nome)
        if nome in self.fontes or nome in self.gen:
            return nome
        # A generated header not generated yet: a project file all the same
        # when its path starts with a folder of the project.
        if os.path.isdir(os.path.join(self.raiz, nome.split(os.sep)[0])):
            return nome
        return None  # a system or outside header

    @staticmethod
    def unidade(arq):
        base = os.path.splitext(arq)[0]
        return base[:-4] if base.endswith("_gen") and arq.endswith(".cpp") else base

    def fecho(self, arq):
        vistos, pilha = set(), [arq]
        while pilha:
            for d in self.inclui.get(pilha.pop(), ()):
                if d not in vistos:
                    vistos.add(d)
                    pilha.append(d)
        vistos.discard(arq)
        return vistos

    def arestas_unidades(self, filtro=lambda arq: True):
        arestas = {}
        for arq, destinos in self.inclui.items():
            if not filtro(arq):
                continue
            u = self.unidade(arq)
            arestas.setdefault(u, set())
            for d in destinos:
                if filtro(d) and self.unidade(d) != u:
                    arestas[u].add(self.unidade(d))
                    arestas.setdefault(self.unidade(d), set())
        return arestas


def componentes_fortes(arestas):
    """Tarjan's strongly connected components, iteratively; only those of
    more than one unit."""
    indice, baixo, na_pilha, pilha, saida, proximo = {}, {}, set(), [], [], [0]
    for inicio in sorted(arestas):
        if inicio in indice:
            continue
        trabalho = [(inicio, iter(sorted(arestas[inicio])))]
        indice[inicio] = baixo[inicio] = proximo[0]
        proximo[0] += 1
        pilha.append(inicio)
        na_pilha.add(inicio)
        while trabalho:
            v, filhos = trabalho[-1]
            avancou = False
            for w in filhos:
                if w not in indice:
                    indice[w] = baixo[w] = proximo[0]
                    proximo[0] += 1
                    pilha.append(w)
                    na_pilha.add(w)
                    trabalho.append((w, iter(sorted(arestas[w]))))
                    avancou = True
                    break
                if w in na_pilha:
                    baixo[v] = min(baixo[v], indice[w])
            if avancou:
                continue
            trabalho.pop()
            if trabalho:
                baixo[trabalho[-1][0]] = min(baixo[trabalho[-1][0]], baixo[v])
            if baixo[v] == indice[v]:
                comp = []
                while True:
                    w = pilha.pop()
                    na_pilha.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    saida.append(sorted(comp))
    return saida


def ler_ordem(caminho):
    ordem = {}
    for linha in tabelas_tsv.ler(caminho, colunas=(1, 2)):
        if linha[0] in ordem:
            raise tabelas_tsv.ErroTabela("%s:%d: %s twice" % (caminho, linha.numero, linha[0]))
        ordem[linha[0]] = linha[1].split()
    for pasta, base in ordem.items():
        for b in base:
            if b not in ordem:
                raise tabelas_tsv.ErroTabela("%s: %s stands on %s, which is no folder of the order"
                                             % (caminho, pasta, b))
    alcance = {}

    def abaixo(pasta, caminho_atual=()):
        if pasta in caminho_atual:
            raise tabelas_tsv.ErroTabela("%s: the order is cyclic through %s" % (caminho, pasta))
        if pasta not in alcance:
            r = set()
            for b in ordem[pasta]:
                r.add(b)
                r |= abaixo(b, caminho_atual + (pasta,))
            alcance[pasta] = r
        return alcance[pasta]

    for p in ordem:
        abaixo(p)
    return ordem, alcance


def pasta_de(arq, ordem):
    """The folder of the order a project path belongs to (the longest match)."""
    partes = arq.split(os.sep)
    for n in range(len(partes), 0, -1):
        candidato = "/".join(partes[:n])
        if candidato in ordem:
            return candidato
    return None


def conferir(grafo, caminho_ordem, caminho_ligacoes):
    ordem, alcance = ler_ordem(caminho_ordem)
    erros = []

    def permitido(de, para):
        return para is None or de == para or para in alcance[de]

    for arq in sorted(grafo.fontes):
        partes = arq.split(os.sep)
        if "tests" in partes:
            continue
        de = pasta_de(arq, ordem)
        if de is None:
            continue
        for d in grafo.inclui.get(arq, ()):
            para = pasta_de(d, ordem)
            if para == "testing" and "tools" in partes:
                continue
            if not permitido(de, para):
                erros.append("%s includes %s: %s does not stand on %s" % (arq, d, de, para))

    for linha in tabelas_tsv.ler(caminho_ligacoes, colunas=(2, 3), contagem=False):
        alvo, pasta, ligadas = linha[0], linha[1], linha[2].split()
        de = pasta_de(pasta, ordem)
        if de is None:
            erros.append("target %s lies in %s, a folder outside the order" % (alvo, pasta))
            continue
        for outra in ligadas:
            para = pasta_de(outra, ordem)
            if para is None:
                erros.append("target %s links a target of %s, a folder outside the order" % (alvo, outra))
            elif para == "testing":
                continue  # tests and test tools: checked by what they include
            elif not permitido(de, para):
                erros.append("target %s (%s) links %s: %s does not stand on %s" % (alvo, pasta, outra, de, para))

    for comp in componentes_fortes(grafo.arestas_unidades(lambda a: "tests" not in a.split(os.sep))):
        pastas = sorted({pasta_de(u, ordem) or "?" for u in comp})
        if len(pastas) > 1:
            erros.append("an include cycle crosses %s: %s" % (", ".join(pastas), " ".join(comp)))
    return erros


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--raiz", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--gerados", help="the build folder, for the generated headers")
    sub = ap.add_subparsers(dest="comando", required=True)
    c = sub.add_parser("ciclos")
    c.add_argument("--dentro", default="", help="only the units under this folder")
    f = sub.add_parser("fecho")
    f.add_argument("arquivos", nargs="+")
    k = sub.add_parser("conferir")
    k.add_argument("ordem")
    k.add_argument("ligacoes")
    args = ap.parse_args()
    grafo = Grafo(os.path.abspath(args.raiz), args.gerados)

    if args.comando == "ciclos":
        prefixo = args.dentro.rstrip("/")
        dentro = (lambda a: "tests" not in a.split(os.sep)
                  and (not prefixo or a == prefixo or a.startswith(prefixo + os.sep)))
        comps = componentes_fortes(grafo.arestas_unidades(dentro))
        for comp in comps:
            print("%d units: %s" % (len(comp), " ".join(comp)))
        if not comps:
            print("no cycle")
    elif args.comando == "fecho":
        for arq in args.arquivos:
            arq = os.path.normpath(arq)
            print("%s: %d project files" % (arq, len(grafo.fecho(arq))))
    else:
        erros = conferir(grafo, args.ordem, args.ligacoes)
        for e in erros:
            print(e, file=sys.stderr)
        if erros:
            sys.exit(1)
        print("the folders keep their order")


if __name__ == "__main__":
    main()
