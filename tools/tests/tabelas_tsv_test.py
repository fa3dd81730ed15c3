#!/usr/bin/env python3
"""The generators' table reader: its count lines, its row shapes and its
writer; and every table of the project's data/ folders read with it (each
carries its counts, and they hold); and a generator whose table has a
description column emits the same whatever words it holds.

    tabelas_tsv_test.py <project source folder>
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

RAIZ = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(RAIZ, "tools"))
import tabelas_tsv  # noqa: E402

# A table whose counts are rows of its own (a classe row per settings class).
CONTADAS_NAS_LINHAS = {"dfe/data/configuracoes.tsv"}
# Tables whose generator groups the rows it counts.
GRUPOS = {"nfse_model/data/provedores.tsv": lambda l: l[0] if l[0] in ("trait", "forma", "municipio") else "provedor",
          "dfe/data/tipos_evento.tsv": lambda l: "nomeados" if l[2] else "sem_nome"}
# Tables whose first row names the columns.
COM_CABECALHO = {"frame/data/atributos_arquivo.tsv", "nfse_model/data/municipios_legados.tsv"}


class Pasta(unittest.TestCase):
    def setUp(self):
        self.pasta = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.pasta.cleanup()

    def tabela(self, texto, **opcoes):
        caminho = os.path.join(self.pasta.name, "t.tsv")
        with open(caminho, "w", encoding="utf-8") as f:
            f.write(texto)
        return tabelas_tsv.ler(caminho, **opcoes)

    def recusa(self, texto, mensagem, **opcoes):
        with self.assertRaises(tabelas_tsv.ErroTabela) as e:
            self.tabela(texto, **opcoes)
        self.assertIn(mensagem, str(e.exception))
        self.assertNotEqual(e.exception.code, 0)


class Leitura(Pasta):
    TEXTO = ("# a table of two groups\n"
             "# rows: 3\n"
             "# rows A: 2\n"
             "\n"
             "# the first A\n"
             "A\t1\n"
             "A\t2\t\n"
             "\n"
             "B\t3\n")

    def test_rows_their_lines_and_the_prose_above(self):
        t = self.tabela(self.TEXTO)
        self.assertEqual([list(l) for l in t], [["A", "1"], ["A", "2", ""], ["B", "3"]])
        self.assertEqual([l.numero for l in t], [6, 7, 9])
        self.assertEqual([l.descricao for l in t], ["the first A", "", ""])
        self.assertEqual(t.contagens, {None: 3, "A": 2})

    def test_counts_that_do_not_hold_are_refused(self):
        for texto, mensagem in (
                (self.TEXTO.replace("# rows: 3", "# rows: 4"), "the table: 4 rows expected, 3 found"),
                (self.TEXTO.replace("B\t3\n", ""), "the table: 3 rows expected, 2 found"),
                (self.TEXTO.replace("# rows A: 2", "# rows A: 1"), "A: 1 rows expected, 2 found"),
                (self.TEXTO + "# rows C: 1\n", "C: 1 rows expected, 0 found"),
                (self.TEXTO + "# rows A: 2\n", "a second count of A"),
                (self.TEXTO + "# rows Z: x\n", "is no number"),
                (self.TEXTO + "# rows Z: 2 (two)\n", "'2 (two)' is no number"),
                ("A\t1\n", "no count line")):
            with self.subTest(mensagem):
                self.recusa(texto, mensagem)

    def test_a_generator_may_group_its_rows_and_go_without_counts(self):
        t = self.tabela("# rows par: 1\nA\t1\nA\t2\n", grupo=lambda l: "par" if int(l[1]) % 2 == 0 else "impar")
        self.assertEqual(len(t), 2)
        self.assertEqual(len(self.tabela("A\t1\n", contagem=False)), 1)

    def test_columns_pad_or_refuse_and_a_header_row_is_kept_apart(self):
        t = self.tabela("# rows: 2\nnome\tvalor\nA\nB\t2\t3\n", colunas=(1, 3), cabecalho=True)
        self.assertEqual(t.cabecalho, ["nome", "valor"])
        self.assertEqual([list(l) for l in t], [["A", "", ""], ["B", "2", "3"]])
        self.recusa("# rows: 1\nA\t1\t2\n", "t.tsv:2: 3 fields, 2 expected", colunas=2)


class Escrita(Pasta):
    def test_writes_only_what_changed(self):
        caminho = os.path.join(self.pasta.name, "sub", "saida.cpp")
        tabelas_tsv.escrever(caminho, "um\n")
        antes = os.stat(caminho).st_mtime_ns
        time.sleep(0.01)
        tabelas_tsv.escrever(caminho, "um\n")
        self.assertEqual(os.stat(caminho).st_mtime_ns, antes)
        tabelas_tsv.escrever(caminho, "dois\r\n", encoding="cp1252")
        with open(caminho, "rb") as f:
            self.assertEqual(f.read(), b"dois\r\n")
        self.assertEqual(os.listdir(os.path.dirname(caminho)), ["saida.cpp"])


class TabelasDoProjeto(unittest.TestCase):
    def test_every_table_carries_its_counts_and_they_hold(self):
        tabelas = sorted(os.path.relpath(p, RAIZ) for p in glob.glob(os.path.join(RAIZ, "*", "data", "*.tsv")))
        self.assertGreater(len(tabelas), 40)
        for relativo in tabelas:
            with self.subTest(relativo):
                caminho = os.path.join(RAIZ, relativo)
                if relativo in CONTADAS_NAS_LINHAS:
                    tabelas_tsv.ler(caminho, contagem=False)
                else:
                    tabelas_tsv.ler(caminho, cabecalho=relativo in COM_CABECALHO, grupo=GRUPOS.get(relativo))

    def test_a_description_column_changes_no_output(self):
        # The generator, its table and the table's description column: words
        # written there in the forms the generators once read (backquoted
        # fields, a quoted caption) change nothing they emit.
        prosa = 'sets `Tomador.RazaoSocial` and "Outro:", `TnfseSimNao`'
        for script, tabela, coluna in (("nfse/tools/gen_rps_ini.py", "nfse/data/rps_ini.tsv", 6),
                                       ("nfse/tools/gen_formulario_certificado.py", "nfse/data/frm_certificado.tsv", 4)):
            with self.subTest(tabela), tempfile.TemporaryDirectory() as pasta:
                saidas = []
                for mudar in (False, True):
                    dados = os.path.join(pasta, "dados%d" % mudar)
                    # The generator may read its folder's other tables too.
                    shutil.copytree(os.path.dirname(os.path.join(RAIZ, tabela)), dados)
                    with open(os.path.join(RAIZ, tabela), encoding="utf-8") as f:
                        linhas = f.read().split("\n")
                    if mudar:
                        for i, linha in enumerate(linhas):
                            if linha and not linha.startswith("#"):
                                campos = linha.split("\t")
                                campos += [""] * (coluna + 1 - len(campos))
                                campos[coluna] = prosa
                                linhas[i] = "\t".join(campos)
                    with open(os.path.join(dados, os.path.basename(tabela)), "w", encoding="utf-8") as f:
                        f.write("\n".join(linhas))
                    saida = os.path.join(pasta, "saida%d" % mudar)
                    subprocess.run([sys.executable, os.path.join(RAIZ, script), dados, saida], check=True,
                                   env=dict(os.environ, PYTHONPATH=os.path.join(RAIZ, "tools"),
                                            PYTHONDONTWRITEBYTECODE="1"))
                    saidas.append({n: open(os.path.join(saida, n), "rb").read() for n in os.listdir(saida)})
                self.assertTrue(saidas[0])
                self.assertEqual(saidas[0], saidas[1])


if __name__ == "__main__":
    unittest.main(verbosity=1)
