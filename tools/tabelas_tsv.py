"""The table reader and the output writer that every generator of the project
shares (CMake puts this folder on the generators' PYTHONPATH).

A table is a TSV file: a row per line, its fields split at tabs. Blank lines
and lines that begin with "#" are no rows; a "#" line is prose, except a count
line, which says how many rows the table holds:

    # rows: 62              every row of the table
    # rows Credencial: 6    the rows of group Credencial (by default the rows
                            whose first field is Credencial; a generator may
                            group its rows otherwise)

ler() checks every count line against the rows it read and stops the
generator when one differs, so that a row lost or doubled in a merge cannot
pass into the build unseen. escrever() writes an output only when its text
changed, so that what depends on it is not rebuilt for nothing.
"""
import os
import re

_CONTAGEM = re.compile(r"^#\s*rows(?:\s+(\S+))?:(.*)$")


class ErroTabela(SystemExit):
    """A table that cannot be used: the generator stops with this message
    (and a non-zero status) instead of writing anything."""


class Linha(list):
    """A row: its fields, the line it was read from (`numero`) and the "#"
    prose right above it (`descricao`, "" when a blank line or another row
    came between)."""

    def __init__(self, campos, numero, descricao):
        super().__init__(campos)
        self.numero = numero
        self.descricao = descricao


class Tabela(list):
    """The rows of a table, in file order, with its declared counts
    (`contagens`: group -> rows, None standing for the whole table)."""

    def __init__(self, caminho, linhas, contagens, cabecalho):
        super().__init__(linhas)
        self.caminho = caminho
        self.contagens = contagens
        self.cabecalho = cabecalho

    def onde(self, linha):
        return "%s:%d" % (self.caminho, linha.numero)


def ler(caminho, colunas=None, grupo=None, cabecalho=False, contagem=True):
    """Reads a table. colunas: the number of fields of every row, or a
    (least, most) pair; shorter rows are padded with "" up to the most, a row
    with more fields is refused. grupo: the group of a row for the grouped
    counts (by default its first field). cabecalho: the first row names the
    columns (it is kept apart in `cabecalho`, not counted). contagem=False
    for a table that may carry no count line (a test's small table)."""
    linhas, contagens, descricao, titulo = [], {}, [], None
    with open(caminho, encoding="utf-8") as f:
        for n, texto in enumerate(f, 1):
            texto = texto.rstrip("\n")
            if not texto.strip():
                descricao = []
                continue
            if texto.startswith("#"):
                m = _CONTAGEM.match(texto)
                if m:
                    if m.group(1) in contagens:
                        raise ErroTabela("%s:%d: a second count of %s" % (caminho, n, m.group(1) or "the table"))
                    if not m.group(2).strip().isdigit():
                        raise ErroTabela("%s:%d: the count %r is no number" % (caminho, n, m.group(2).strip()))
                    contagens[m.group(1)] = int(m.group(2))
                else:
                    descricao.append(texto[1:].strip())
                continue
            campos = texto.split("\t")
            if cabecalho and titulo is None:
                titulo = campos
                descricao = []
                continue
            if colunas is not None:
                menos, mais = colunas if isinstance(colunas, tuple) else (colunas, colunas)
                if not menos <= len(campos) <= mais:
                    raise ErroTabela("%s:%d: %d fields, %s expected" % (
                        caminho, n, len(campos), menos if menos == mais else "%d to %d" % (menos, mais)))
                campos += [""] * (mais - len(campos))
            linhas.append(Linha(campos, n, descricao[-1] if descricao else ""))
            descricao = []
    if contagem and not contagens:
        raise ErroTabela("%s: no count line (\"# rows: N\")" % caminho)
    tabela = Tabela(caminho, linhas, contagens, titulo)
    por_grupo = {}
    for linha in linhas:
        g = grupo(linha) if grupo else linha[0]
        por_grupo[g] = por_grupo.get(g, 0) + 1
    for g, esperadas in contagens.items():
        achadas = len(linhas) if g is None else por_grupo.get(g, 0)
        if achadas != esperadas:
            raise ErroTabela("%s: %s: %d rows expected, %d found" % (
                caminho, "the table" if g is None else g, esperadas, achadas))
    return tabela


def escrever(caminho, texto, encoding="utf-8"):
    """Writes the text (newlines as they are) unless the file holds it
    already; makes the folder when it is missing. The text goes to a
    temporary file renamed over the output, so that an interrupted run
    leaves no half-written output behind."""
    dados = texto.encode(encoding)
    if os.path.exists(caminho):
        with open(caminho, "rb") as f:
            if f.read() == dados:
                return
    pasta = os.path.dirname(caminho)
    if pasta:
        os.makedirs(pasta, exist_ok=True)
    temporario = caminho + ".tmp"
    with open(temporario, "wb") as f:
        f.write(dados)
    os.replace(temporario, caminho)
