#!/usr/bin/env python3
"""The layouts' field-table generator: the tables it refuses (with the row
that is wrong), and how a row's gate and readings come out in the generated
code (a catalogue name the code does not know cannot compile).

    gen_campos_test.py <project source folder>
"""
import os
import subprocess
import sys
import tempfile
import unittest

RAIZ = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
GERADOR = os.path.join(RAIZ, "nfse_model", "tools", "gen_campos.py")
CLASSES = os.path.join(RAIZ, "nfse_model", "data", "nfse_classes.tsv")

CABECA = "escritor\tTEscritor\t\t\t\t\t\tescritor.h\nleitor\tNFSeCamposTeste\n"


def tabela(linhas):
    """A table of `;`-separated rows, with its count line."""
    corpo = CABECA + "".join("\t".join(l.split(";")) + "\n" for l in linhas)
    return "# rows: %d\n" % corpo.count("\n") + corpo


def gerar(texto, modo):
    with tempfile.TemporaryDirectory() as pasta:
        caminho = os.path.join(pasta, "campos_teste.tsv")
        with open(caminho, "w", encoding="utf-8") as f:
            f.write(texto)
        r = subprocess.run([sys.executable, GERADOR, modo, caminho, CLASSES, pasta],
                           capture_output=True, text=True,
                           env=dict(os.environ, PYTHONPATH=os.path.join(RAIZ, "tools")))
        saida = {}
        for nome in os.listdir(pasta):
            if nome != "campos_teste.tsv":
                with open(os.path.join(pasta, nome), encoding="utf-8") as f:
                    saida[nome] = f.read()
        return r.returncode, r.stderr, saida


class Recusas(unittest.TestCase):
    def test_a_table_that_cannot_be_generated_names_its_row(self):
        casos = [
            ("no property NaoExiste of TDadosServico",
             ["rotina;GerarX", "campo;A;tcStr;#;1;1;1;Servico.NaoExiste"]),
            ("no secao Ninguem",
             ["rotina;GerarX", "campo;A;tcStr;#;1;1;1;Servico.Discriminacao;;;Ninguem"]),
            ("without its opening", ["rotina;GerarX", "fimse"]),
            ("ends inside a se or para", ["rotina;GerarX", "se;;;;;;;;;V2SemSerie"]),
            ("item outside a para", ["rotina;GerarX", "campo;A;tcStr;#;1;1;1;item.Descricao"]),
            ("Servico.Valores is no list", ["rotina;GerarX", "para;;;;;;;Servico.Valores", "fimpara"]),
            ("kind 'campoo'", ["rotina;GerarX", "campoo;A"]),
            ("para takes no condicao",
             ["rotina;GerarX", "para;;;;;;;Servico.ItemServico;;V2SemSerie", "fimpara"]),
            ("senao takes no condicao",
             ["rotina;GerarX", "se;;;;;;;;;V2SemSerie", "senao;;;;;;;;;V2Outro", "fimse"]),
            ("le takes no condicao",
             ["secao;S", "rotina;-", "le;A;;;;;;Servico.Discriminacao;;V2SemSerie;S"]),
        ]
        for esperado, linhas in casos:
            codigo, erro, saida = gerar(tabela(linhas), "escrita")
            self.assertNotEqual(codigo, 0, esperado)
            self.assertIn(esperado, erro)
            self.assertIn("campos_teste.tsv:", erro)
            self.assertEqual(saida, {}, esperado)  # nothing half-written

    def test_a_reading_that_cannot_be_generated(self):
        casos = [
            ("+ on a TnfseSimNao",
             ["secao;S", "rotina;GerarX", "campo;A;tcStr;#;1;1;1;simnao(Producao);;;S+"]),
            ("item read in S, which reads no list",
             ["secao;S", "rotina;-", "le;A;;;;;;item.Descricao;;;S"]),
        ]
        for esperado, linhas in casos:
            codigo, erro, _ = gerar(tabela(linhas), "leitura")
            self.assertNotEqual(codigo, 0, esperado)
            self.assertIn(esperado, erro)

    def test_a_lost_row_fails_the_count(self):
        texto = tabela(["rotina;GerarX", "grupo;A", "fim;A"]).replace("fim\tA\n", "")
        codigo, erro, _ = gerar(texto, "escrita")
        self.assertNotEqual(codigo, 0)
        self.assertIn("rows expected", erro)


class Geracao(unittest.TestCase):
    def test_gates_name_the_catalogue_so_an_unknown_name_does_not_compile(self):
        codigo, erro, saida = gerar(tabela([
            "rotina;GerarX",
            "se;;;;;;;;;V2Inexistente&!V2Outro|V2InfDeclaracao=tcDeclaracao",
            "campo;A;tcDe2;#1;1;15;V2Obrigatorio;Servico.Valores.ValorIss;Valor",
            "senao",
            "campo;B;tcStr;#2;1;5;0;digitos(Servico.CodigoCnae)+\"x\";;@Informado",
            "fimse",
        ]), "escrita")
        self.assertEqual(codigo, 0, erro)
        cpp = saida["campos_teste_escrita_gen.cpp"]
        self.assertIn("if ((Traco::V2Inexistente.Contem(Provedor) && !Traco::V2Outro.Contem(Provedor)) || "
                      "Forma::V2InfDeclaracaoDe(Provedor) == Forma::TV2InfDeclaracao::tcDeclaracao) {", cpp)
        self.assertIn('g.wCampo(K::tcDe2, "#1", "A", 1, 15, (Traco::V2Obrigatorio.Contem(Provedor)) ? 1 : 0, '
                      'NFSe->Servico.Valores.ValorIss, "Valor");', cpp)
        self.assertIn('if (Informado()) g.wCampo(K::tcStr, "#2", "B", 1, 5, 0, '
                      'ZAVaUtil::SomenteDigitos(NFSe->Servico.CodigoCnae) + "x");', cpp)
        self.assertEqual(saida["campos_teste_escrita.inc"].splitlines()[-1], "void GerarX();")

    def test_readings_in_table_order_by_the_targets_type_once_each(self):
        codigo, erro, saida = gerar(tabela([
            "secao;S",
            "rotina;GerarX",
            "campo;ValorIss;tcDe2;#;1;15;1;Servico.Valores.ValorIss;;;S+",
            "campo;ValorIss;tcDe2;#;1;15;0;Servico.Valores.ValorIss;;;S+",
            "campo;Producao;tcStr;#;1;1;1;simnao(Producao);;;S*?LerProducao",
            "le;Outro;;;;;;Servico.Valores.ValorIssRetido;;;S",
        ]), "leitura")
        self.assertEqual(codigo, 0, erro)
        corpo = saida["campos_teste_leitura_gen.cpp"]
        linhas = [l.strip() for l in corpo[corpo.index("void S("):].splitlines()[3:6]]
        self.assertEqual(linhas, [
            'if (n.Servico.Valores.ValorIss.IsZero()) n.Servico.Valores.ValorIss = Dinheiro(l, "ValorIss");',
            'if (Traco::LerProducao.Contem(Provedor) && !Texto(l, "Producao").empty()) '
            'n.Producao = SimNao(l, "Producao");',
            'n.Servico.Valores.ValorIssRetido = Dinheiro(l, "Outro");',
        ])


if __name__ == "__main__":
    unittest.main()
