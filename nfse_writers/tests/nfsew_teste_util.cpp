/*
 * Builds the input of the writer tests and reads their output back. TGeracao fills its record
 * once, in the constructor; each Gerar then copies the settings to the front, runs the writer and
 * keeps the XML, so a test may change record or settings between generations. TDoc parses such a
 * text with libxml2 and answers XPath queries, each through a context of its own. Golden supplies
 * the stored text to compare with, and ValidaXsd hands the XML to xmllint.
 */
#include "nfsew_teste_util.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "nfse_model/nfse_conversao.h"
#include "platform/process/process.h"
#include "testing/builders.h"
#include "testing/esquemas.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace NFSeWTeste {

// Fields are overwritten but the service item is appended, so filling the same record twice leaves
// two items.
void PreencherRps(TNFSe& n) {
  n.IdentificacaoRps.Numero = "123";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.DataEmissao = tv::testing::DiaHora(2024, 5, 17, 10, 30, 15);
  n.NaturezaOperacao = TnfseNaturezaOperacao::no1;
  n.OptanteSimplesNacional = TnfseSimNao::snNao;
  n.IncentivadorCultural = TnfseSimNao::snNao;
  n.Status = TnfseStatusRPS::srNormal;
  n.Prestador.Cnpj = "11.222.333/0001-81";
  n.Prestador.InscricaoMunicipal = "12345";
  n.PrestadorServico.RazaoSocial = "Prestadora Ltda";
  n.PrestadorServico.Endereco.CodigoMunicipio = "3550308";
  n.PrestadorServico.Endereco.UF = "SP";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = tv::testing::Moeda("1500.50");
  // Agrees with the other values: 5% of 1500.50 is 75.025, rounded to 75.03.
  v.ValorIss = tv::testing::Moeda("75.03");
  v.BaseCalculo = tv::testing::Moeda("1500.50");
  v.ValorLiquidoNfse = tv::testing::Moeda("1500.50");
  v.Aliquota = 5;
  v.IssRetido = TnfseSituacaoTributaria::stNormal;
  n.Servico.ItemListaServico = "0107";
  n.Servico.CodigoCnae = "6201-5/01";
  n.Servico.CodigoTributacaoMunicipio = "01.07";
  // The semicolon is the default QuebradeLinha of TConfig, so this text holds one line break for a
  // writer that applies it.
  n.Servico.Discriminacao = "Suporte técnico;Manutenção mensal";
  n.Servico.CodigoMunicipio = "3550308";
  n.Servico.CodigoPais = 1058;
  n.Servico.ExigibilidadeISS = TnfseExigibilidadeISS::exiExigivel;
  n.Servico.MunicipioIncidencia = 3550308;
  TItemServicoCollectionItem* it = n.Servico.ItemServico.New();
  it->Descricao = "Suporte";
  it->ItemListaServico = "1.07";
  it->Quantidade = tv::testing::Moeda("1");
  it->ValorUnitario = tv::testing::Moeda("1500.50");
  it->ValorTotal = tv::testing::Moeda("1500.50");
  it->ValorServicos = tv::testing::Moeda("1500.50");
  it->Discriminacao = "Suporte técnico";
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "José da Silva";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.UF = "SP";
  t.Endereco.CEP = "01001-000";
  t.Endereco.CodigoPais = 1058;
  t.Contato.Telefone = "(11) 3333-4444";
  t.Contato.Email = "jose@example.com";
}

void Configurar(TNFSeW& w, const TConfig& c) {
  // Must come before the reference below is taken, since a change of layout replaces the writer.
  // With an unchanged layout the writer stays, and what TConfig lacks, such as Ambiente, keeps its
  // value from one generation to the next.
  w.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(c.Provedor));
  TNFSeWClass& e = w.NFSeWClass();
  e.Provedor = c.Provedor;
  e.URL = c.URL;
  e.Prefixo4 = c.Prefixo4;
  e.Identificador = c.Identificador;
  e.DefTipos = c.DefTipos;
  e.ServicoEnviar = c.ServicoEnviar;
  e.QuebradeLinha = c.QuebradeLinha;
  e.VersaoDados = c.VersaoDados;
}

// A text that cannot be parsed leaves FDoc null without throwing; Ok() tells, and the queries then
// give their fallback values.
TDoc::TDoc(const std::string& xml, std::string ns) : FNs(std::move(ns)) {
  FDoc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "rps.xml", "UTF-8",
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

TDoc::~TDoc() {
  if (FDoc) xmlFreeDoc(FDoc);
}

namespace {

// Frees the XPath context at the end of each query. In XPath 1.0 a name without prefix matches
// only elements in no namespace, so elements under a default namespace must be asked for as
// a:Name, with "a" bound here.
struct TContexto {
  xmlXPathContextPtr ctx;
  explicit TContexto(xmlDocPtr doc, const std::string& ns) : ctx(xmlXPathNewContext(doc)) {
    if (!ns.empty())
      xmlXPathRegisterNs(ctx, BAD_CAST "a", reinterpret_cast<const xmlChar*>(ns.c_str()));
  }
  ~TContexto() { xmlXPathFreeContext(ctx); }
};

}  // namespace

std::string TDoc::Texto(const std::string& xpath) const {
  if (!FDoc) return "<não analisado>";
  TContexto c(FDoc, FNs);
  // string() reduces the match to the text of its first node. No match gives an empty text, and so
  // does an expression that cannot be evaluated.
  xmlXPathObjectPtr r = xmlXPathEvalExpression(
      reinterpret_cast<const xmlChar*>(("string(" + xpath + ")").c_str()), c.ctx);
  std::string s;
  if (r && r->stringval) s = reinterpret_cast<const char*>(r->stringval);
  xmlXPathFreeObject(r);
  return s;
}

// Meant for expressions that yield a number, because floatval is read without conversion. An
// unparsed document or a failed expression gives -1, which makes Contar return -1 and Existe
// false.
double TDoc::Numero(const std::string& expr) const {
  if (!FDoc) return -1;
  TContexto c(FDoc, FNs);
  xmlXPathObjectPtr r =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), c.ctx);
  const double v = r ? r->floatval : -1;
  xmlXPathFreeObject(r);
  return v;
}

int TDoc::Contar(const std::string& xpath) const {
  return static_cast<int>(std::lround(Numero("count(" + xpath + ")")));
}

std::vector<std::string> TDoc::Filhos(const std::string& xpath) const {
  std::vector<std::string> nomes;
  if (!FDoc) return nomes;
  TContexto c(FDoc, FNs);
  xmlXPathObjectPtr r =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), c.ctx);
  if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
    // Text nodes, such as indentation, and comments are passed over; libxml2 keeps the prefix
    // apart from name, so the names are local ones.
    for (xmlNodePtr n = r->nodesetval->nodeTab[0]->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) nomes.emplace_back(reinterpret_cast<const char*>(n->name));
  }
  xmlXPathFreeObject(r);
  return nomes;
}

std::string Golden(const std::string& nome, const std::string& atual) {
  const fs::path p = fs::path(NFSE_WRITERS_TESTDATA_DIR) / "golden" / nome;
  // The marker is returned even when the file has just been written, so that run fails and the
  // next one compares. An existing file is not overwritten; to renew it, delete it first.
  if (!fs::exists(p)) {
    if (std::getenv("TV_ATUALIZAR_GOLDEN")) tv::testing::WriteFile(p, atual);
    return "<sem golden " + p.string() + ">";
  }
  return tv::testing::ReadFile(p);
}

// The text goes through a temporary file because xmllint is given file names. Only exit code 0
// counts as valid.
bool ValidaXsd(const std::string& esquemaRelativo, const std::string& xml, std::string& saida) {
  const fs::path esquema = tv::testing::Esquema(esquemaRelativo);
  const tv::testing::TTempFolder pasta("nfsew_xsd");
  const fs::path arquivo = pasta / "lote.xml";
  tv::testing::WriteFile(arquivo, xml);
  tv::process::TOpcoesInicio op;
  // xmllint is named without a folder, so PATH has to be searched.
  op.ProcurarNoPath = true;
  return tv::process::ExecutarCapturando(
             {"xmllint", "--noout", "--nonet", "--schema", esquema.string(), arquivo.string()},
             saida, op) == 0;
}

bool TemAlertaCom(const TNFSeWClass& w, std::string_view trecho) {
  for (const std::string& a : w.Gerador.ListaDeAlertas)
    if (a.find(trecho) != std::string::npos) return true;
  return false;
}

// The front is already bound to nfse by its member initializer; the layout is chosen only when
// Configurar runs.
TGeracao::TGeracao(TnfseProvedor provedor, std::string identificador) {
  PreencherRps(nfse);
  cfg.Provedor = provedor;
  cfg.Identificador = std::move(identificador);
}

// Settings held in cfg overwrite those made directly on the writer. If GerarXml throws, ok and xml
// keep the values of the generation before.
TGeracao& TGeracao::Gerar() {
  Configurar(w, cfg);
  ok = w.GerarXml();
  xml = w.NFSeWClass().Gerador.ArquivoFormatoXML;
  return *this;
}

}  // namespace NFSeWTeste
