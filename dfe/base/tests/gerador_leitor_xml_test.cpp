// A sample document written with indentation on and off must be well-formed
// for libxml2, the same document either way once the indentation is gone,
// and give back through the reader every value written.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "dfe/base/gerador.h"
#include "dfe/base/leitor.h"
#include "helpers/date_time.h"

namespace {

using enum TDFeTipoCampo;

// One row serves both directions. `valor` and `lido` may differ in type: the integer 10 written as
// tcStr comes back as the text "10".
struct Campo {
  TDFeTipoCampo tipo;
  const char* tag;
  int16_t min, max;
  TDFeVariante valor;
  TDFeVariante lido;  // what the reader gives back
};

// The writer, the libxml2 check and the reader all walk these rows, so a new row is covered by
// each. Tags must be unique, since both searches stop at the first element of a name; some begin
// with another's name (Hora, HoraCompacta) to test whole-name matching.
std::vector<Campo> Amostra() {
  const TDateTime dia = tv::EncodeDate(2024, 3, 5);
  // Milliseconds are zero because the written time stops at seconds; a fraction would not come
  // back.
  const TDateTime hora = tv::EncodeTime(14, 7, 9, 0);
  // Currency::FromRaw counts ten-thousandths, so 1000500 is 100.05. A minimum size pads an
  // integer: Sequencia is written as 0007 and read as 7.
  return {
      {tcStr, "Numero", 1, 15, 10, "10"},
      {tcStr, "Serie", 1, 5, "A1", "A1"},
      {tcStr, "Discriminacao", 1, 2000, "Serviço de análise & <revisão> \"já\" d'água",
       "Serviço de análise & <revisão> \"já\" d'água"},
      {tcStr, "Municipio", 1, 60, "São José dos Pinhais", "São José dos Pinhais"},
      {tcStr, "Email", 0, 80, "a@b.com.br", "a@b.com.br"},
      {tcStr, "Codigo", 1, 20, "&amp;", "&amp;"},  // text, not a fragment: escaped again
      {tcEsp, "Cep", 8, 8, "80010000", "80010000"},
      {tcEsp, "Telefone", 1, 11, "4133330000", "4133330000"},
      {tcInt, "Tipo", 1, 1, 1, int64_t{1}},
      {tcInt, "NumeroLote", 1, 15, 123456, int64_t{123456}},
      {tcInt, "Sequencia", 4, 4, 7, int64_t{7}},
      {tcInt, "Ajuste", 1, 5, -42, int64_t{-42}},
      {tcDat, "Competencia", 10, 10, dia, dia},
      {tcDatHor, "DataEmissao", 19, 19, dia + hora, dia + hora},
      {tcDatCFe, "DataCompacta", 8, 8, dia, dia},
      {tcDatVcto, "Vencimento", 10, 10, dia + 30, dia + 30},
      {tcHor, "Hora", 8, 8, hora, hora},
      {tcHorCFe, "HoraCompacta", 6, 6, hora, hora},
      {tcDe2, "ValorServicos", 1, 15, 1234.5, 1234.5},
      {tcDe2, "ValorDeducoes", 1, 15, Currency::FromRaw(1000500), 100.05},
      {tcDe2, "ValorPis", 1, 15, 0.0, 0.0},
      {tcDe2, "Desconto", 1, 15, -12.25, -12.25},
      {tcDe3, "Quantidade", 1, 15, 2.5, 2.5},
      {tcDe4, "Aliquota", 1, 15, 0.0275, 0.0275},
      {tcDe6, "Fator", 1, 15, 1.123456, 1.123456},
      {tcDe8, "Taxa", 1, 20, 0.00000001, 0.00000001},
      {tcDe10, "Indice", 1, 20, 3.1415926536, 3.1415926536},
      {tcStr, "CodigoCnae", 1, 7, "6201501", "6201501"},
      {tcInt, "IssRetido", 1, 1, 2, int64_t{2}},
      {tcStr, "OutrasInformacoes", 0, 255, "linha 1 | linha 2", "linha 1 | linha 2"},
  };
}

std::string Escrever(bool identar) {
  TGerador g;
  g.Opcoes.IdentarXML = identar;
  // With accents removed, as by default, the accented samples could not be read back equal.
  g.Opcoes.RetirarAcentos = false;
  g.wGrupo("EnviarLoteRpsEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\"");
  g.wGrupo("LoteRps Id=\"L1\" versao=\"2.02\"");
  g.wGrupo("Rps");
  g.wGrupo("InfDeclaracaoPrestacaoServico Id=\"R1\"");
  for (const Campo& c : Amostra()) g.wCampo(c.tipo, "", c.tag, c.min, c.max, 1, c.valor);
  g.wCampoCNPJCPF("", "", "11.222.333/0001-81");
  // A minimum of 0 with occurrence 1 writes an empty element and raises no alert, which the check
  // below relies on.
  g.wCampo(tcStr, "", "Vazio", 0, 10, 1, "");
  g.wGrupo("/InfDeclaracaoPrestacaoServico");
  g.wGrupo("/Rps");
  g.wGrupo("/LoteRps");
  g.wGrupo("/EnviarLoteRpsEnvio");
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();
  return g.ArquivoFormatoXML;
}

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// XML_PARSE_NOBLANKS drops the text nodes that hold only indentation, which makes both forms
// comparable. Malformed text gives a null document.
Documento Ler(const std::string& xml) {
  return Documento(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "amostra.xml", "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOBLANKS),
                   xmlFreeDoc);
}

std::string Serializar(xmlDoc* doc) {
  xmlChar* texto = nullptr;
  int n = 0;
  xmlDocDumpMemoryEnc(doc, &texto, &n, "UTF-8");
  // The buffer belongs to libxml2's allocator: it is copied first, then released with xmlFree.
  std::string out(reinterpret_cast<char*>(texto), static_cast<size_t>(n));
  xmlFree(texto);
  return out;
}

// Depth first, in document order, over `no`, its following siblings and their descendants; null
// when no element has the name.
xmlNode* Elemento(xmlNode* no, const char* nome) {
  for (; no; no = no->next) {
    if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome)) return no;
    if (xmlNode* f = Elemento(no->children, nome)) return f;
  }
  return nullptr;
}

TEST(GeradorLeitorXmlTest, IndentedAndPlainAreTheSameDocument) {
  const std::string plano = Escrever(false);
  const std::string identado = Escrever(true);
  EXPECT_EQ(plano.find('\n'), std::string::npos);
  // Three groups are open around this one, at three spaces each, hence nine spaces.
  EXPECT_NE(identado.find("\r\n         <InfDeclaracaoPrestacaoServico Id=\"R1\">\r\n"),
            std::string::npos);
  Documento a = Ler(plano), b = Ler(identado);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Serializar(a.get()), Serializar(b.get()));

  // libxml2 sees in each text element what the writer was given.
  xmlNode* raiz = xmlDocGetRootElement(a.get());
  for (const Campo& c : Amostra()) {
    // Other kinds are written in a format of their own, so their text need not equal the value.
    if (c.tipo != tcStr) continue;
    xmlNode* e = Elemento(raiz, c.tag);
    ASSERT_NE(e, nullptr) << c.tag;
    xmlChar* conteudo = xmlNodeGetContent(e);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(conteudo)), c.lido.AsString()) << c.tag;
    xmlFree(conteudo);
  }
}

TEST(GeradorLeitorXmlTest, ReaderGivesBackEveryValue) {
  for (bool identar : {false, true}) {
    TLeitor l;
    l.Arquivo = Escrever(identar);
    // The order matters: each cut replaces Grupo, so "versao" must be read before level 2 is cut
    // out of level 1. Rps can be skipped, because groups are found by text search.
    ASSERT_NE(l.rExtrai(1, "LoteRps"), "");
    EXPECT_EQ(l.rAtributo("versao"), "2.02");
    ASSERT_NE(l.rExtrai(2, "InfDeclaracaoPrestacaoServico"), "");
    EXPECT_EQ(l.rAtributo("Id"), "R1");
    for (const Campo& c : Amostra()) {
      const TDFeVariante v = l.rCampo(c.tipo, c.tag);
      // The range test relies on the decimal kinds standing together in the enumeration. They are
      // compared as doubles within a few units in the last place, the rest exactly.
      if (c.tipo >= tcDe2 && c.tipo <= tcDe10) {
        EXPECT_DOUBLE_EQ(v.AsDouble(), c.lido.AsDouble()) << c.tag;
      } else {
        EXPECT_EQ(v, c.lido) << c.tag << " " << v.AsString();
      }
    }
    EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
    EXPECT_EQ(l.rCampo(tcStr, "Vazio").AsString(), "");
  }
}

}  // namespace
