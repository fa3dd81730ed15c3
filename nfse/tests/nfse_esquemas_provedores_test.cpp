// Every message of the providers' table (data/xsd/provedores/mensagens.tsv),
// built as the library's calls build it for a rich RPS and sent to a loopback
// provider, validated against the schema the provider publishes: by libxml2
// and, independently, by xmllint. A row that does not validate yet carries
// its cause in the table and is skipped with it; once such a row validates
// the test fails, so that the list of what is left never goes stale. Every
// signature of every data part a row's call sends is checked by xmlsec1 as
// it was sent, the company certificate trusted through the test CA. A signed
// batch of RPS texts that begin with their XML declaration goes out whole.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/nfse_biblioteca.h"
#include "nfse/nfse_chamadas.h"
#include "nfse/nfse_rps_ini.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse_model/nfse_conversao.h"
#include "platform/certstore/certstore.h"
#include "platform/ini/ini_file.h"
#include "platform/process/process.h"
#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDados = NFSE_DADOS_TESTE;
const fs::path kEsquemas = kDados / "xsd" / "provedores";

std::vector<std::string> Campos(const std::string& linha, char separador) {
  std::vector<std::string> campos;
  std::string campo;
  std::istringstream in(linha);
  while (std::getline(in, campo, separador)) campos.push_back(campo);
  if (!linha.empty() && linha.back() == separador) campos.emplace_back();
  return campos;
}

std::string Aparado(const std::string& s) { return std::string(tv::Trim(s)); }

// One row of the table: the call of a provider, the message it sends, the
// schema that defines it and, while it does not validate, why.
struct TMensagem {
  std::string Provedor, Pasta, Chamada, Raiz, Esquemas, Pendente;

  // The schema file of a root: the column is "file" or "root: file, root: file".
  std::string Esquema(const std::string& raiz) const {
    if (Esquemas.find(':') == std::string::npos) return Aparado(Esquemas);
    for (const std::string& par : Campos(Esquemas, ',')) {
      const size_t c = par.find(':');
      if (Aparado(par.substr(0, c)) == raiz) return Aparado(par.substr(c + 1));
    }
    return {};
  }
  // The roots this row accepts: its own and those the schema column names.
  bool AceitaRaiz(const std::string& raiz) const {
    return raiz == Raiz || (Esquemas.find(':') != std::string::npos && !Esquema(raiz).empty());
  }
};

void PrintTo(const TMensagem& m, std::ostream* os) { *os << m.Provedor << " " << m.Chamada << " " << m.Raiz; }

std::vector<TMensagem> Tabela() {
  std::vector<TMensagem> linhas;
  std::ifstream in(kEsquemas / "mensagens.tsv");
  for (std::string linha; std::getline(in, linha);) {
    if (linha.empty() || linha[0] == '#') continue;
    std::vector<std::string> c = Campos(linha, '\t');
    c.resize(6);
    linhas.push_back({c[0], c[1], c[2], c[3], c[4], Aparado(c[5])});
  }
  return linhas;
}

// The provider file lines the table's providers need over the loopback
// ABRASF file (esquemas_provedores.ini, sections "<provider> <section>").
std::map<std::string, std::string> LinhasDoProvedor(const std::string& provedor) {
  std::map<std::string, std::string> secoes;
  std::ifstream in(kDados / "esquemas_provedores.ini");
  std::string secao;
  for (std::string linha; std::getline(in, linha);) {
    const std::string l = Aparado(linha);
    if (l.empty() || l[0] == ';') continue;
    if (l.front() == '[' && l.back() == ']') {
      const std::string nome = l.substr(1, l.size() - 2);
      const size_t espaco = nome.find(' ');
      secao = espaco != std::string::npos && nome.substr(0, espaco) == provedor ? nome.substr(espaco + 1) : "";
      continue;
    }
    if (!secao.empty()) secoes[secao] += l + "\n";
  }
  return secoes;
}

// ---- Schema validation ----------------------------------------------------------

void Juntar(void* ctx, const char* formato, ...) {
  char buf[1024];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(buf, sizeof buf, formato, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += buf;
}

// libxml2's verdict: empty when the text validates, else what it reported.
std::string ErrosLibxml(const fs::path& xsd, const std::string& xml) {
  std::string erros;
  xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(xsd.c_str());
  xmlSchemaSetParserErrors(pc, Juntar, Juntar, &erros);
  xmlSchemaPtr esquema = xmlSchemaParse(pc);
  xmlSchemaFreeParserCtxt(pc);
  if (!esquema) return "o esquema não carrega: " + erros;
  xmlSetGenericErrorFunc(&erros, Juntar);
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "dados.xml", nullptr, XML_PARSE_NONET);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (!doc) {
    xmlSchemaFree(esquema);
    return "XML mal formado: " + erros;
  }
  xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(esquema);
  xmlSchemaSetValidErrors(vc, Juntar, Juntar, &erros);
  const int r = xmlSchemaValidateDoc(vc, doc);
  xmlSchemaFreeValidCtxt(vc);
  xmlFreeDoc(doc);
  xmlSchemaFree(esquema);
  return r == 0 ? std::string() : (erros.empty() ? "inválido" : erros);
}

// xmllint's verdict on the same text.
bool ValidoXmllint(const fs::path& xsd, const std::string& xml) {
  tv::testing::TTempFolder pasta("xmllint");
  tv::testing::WriteFile(pasta / "dados.xml", xml);
  tv::process::TOpcoesInicio opcoes;
  opcoes.ProcurarNoPath = true;
  opcoes.SemConsole = true;
  return tv::process::ExecutarEEsperar(
             {"xmllint", "--noout", "--nonet", "--schema", xsd.string(), (pasta / "dados.xml").string()}, opcoes) == 0;
}

// ---- Signatures ---------------------------------------------------------------------

constexpr const char* kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

bool EhAssinatura(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         std::string(reinterpret_cast<const char*>(n->name)) == "Signature" &&
         std::string(reinterpret_cast<const char*>(n->ns->href)) == kNsDSig;
}

// The signatures of a document, in document order.
void Assinaturas(xmlNode* n, std::vector<xmlNode*>& assinaturas) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (EhAssinatura(n)) assinaturas.push_back(n);
    Assinaturas(n->children, assinaturas);
  }
}

// The URIs of the references below `n`.
void Uris(const xmlNode* n, std::vector<std::string>& uris) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (std::string(reinterpret_cast<const char*>(n->name)) == "Reference")
      if (xmlChar* u = xmlGetProp(n, reinterpret_cast<const xmlChar*>("URI"))) {
        uris.push_back(reinterpret_cast<const char*>(u));
        xmlFree(u);
      }
    Uris(n->children, uris);
  }
}

// The "--id-attr" arguments that name, for xmlsec1, every attribute of the
// value `id` (the attribute's name, on its element's namespace and name).
void AtributosId(const xmlNode* n, const std::string& id, std::vector<std::string>& args) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (const xmlAttr* a = n->properties; a; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
      const bool igual = v && id == reinterpret_cast<const char*>(v);
      xmlFree(v);
      if (!igual) continue;
      const std::string ns = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
      args.push_back("--id-attr:" + std::string(reinterpret_cast<const char*>(a->name)));
      args.push_back((ns.empty() ? "" : ns + ":") + reinterpret_cast<const char*>(n->name));
    }
    AtributosId(n->children, id, args);
  }
}

// xmlsec1's verdict on each signature of a data part as it was sent, the
// company certificate trusted through the test CA: empty when every one
// verifies, else what it said of those that do not.
std::string AssinaturasQueNaoConferem(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "dados.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return {};
  std::vector<xmlNode*> assinaturas;
  Assinaturas(xmlDocGetRootElement(doc), assinaturas);
  std::vector<std::string> idAttrs;
  std::vector<std::string> uris;
  for (xmlNode* a : assinaturas) Uris(a->children, uris);
  for (const std::string& u : uris)
    if (u.size() > 1 && u[0] == '#') AtributosId(xmlDocGetRootElement(doc), u.substr(1), idAttrs);
  xmlFreeDoc(doc);
  if (assinaturas.empty()) return {};
  tv::testing::TTempFolder pasta("xmlsec");
  tv::testing::WriteFile(pasta / "dados.xml", xml);
  std::string falhas;
  for (size_t i = 1; i <= assinaturas.size(); ++i) {
    std::vector<std::string> args = {"xmlsec1", "--verify", "--trusted-pem", NFSeTeste::Icp().Ca.string()};
    args.insert(args.end(), idAttrs.begin(), idAttrs.end());
    args.insert(args.end(), {"--node-xpath",
                             "(//*[local-name()='Signature' and namespace-uri()='" + std::string(kNsDSig) + "'])[" +
                                 std::to_string(i) + "]",
                             (pasta / "dados.xml").string()});
    std::string saida;
    if (tv::testing::ExecutarPrograma(args, saida) != 0)
      falhas += "assinatura " + std::to_string(i) + " de " + std::to_string(assinaturas.size()) + ": " + saida + "\n";
  }
  return falhas;
}

// ---- The data parts a call sends ----------------------------------------------------

// Every service's envelope carries the data part whole in a CDATA section,
// so that the request received gives back exactly the text the library built.
const char* const kServicos[] = {"Recepcionar", "Teste",     "ConsSit",     "ConsLote",     "ConsNFSeRps", "ConsNFSe",
                                 "Cancelar",    "Gerar",     "RecSincrono", "Substituir",   "AbrirSessao", "FecharSessao"};

std::string TextoProvedor(const std::string& url, const std::string& provedor,
                          const std::map<std::string, std::string>& extras) {
  NFSeTeste::TProvedorAbrasf2 p(url);
  p.Linhas = LinhasDoProvedor(provedor);
  for (const auto& [secao, linhas] : extras) p.Linhas[secao] = linhas + p.Linhas[secao];
  p.Linhas.erase("Municipio");
  p.Linhas.erase("Rps");
  for (const char* s : kServicos) p.Linhas[s] += "Texto1=<dados><![CDATA[%DadosMsg%]]></dados>\n";
  return p.Texto();
}

// The data part of one request body: the CDATA text of its envelope, with
// one level of escaping undone where the provider escapes it.
std::string DadosDaRequisicao(const std::string& corpo) {
  std::string dados;
  xmlDocPtr doc = xmlReadMemory(corpo.data(), static_cast<int>(corpo.size()), "corpo.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return corpo;
  if (xmlChar* t = xmlNodeGetContent(xmlDocGetRootElement(doc))) {
    dados = reinterpret_cast<const char*>(t);
    xmlFree(t);
  }
  xmlFreeDoc(doc);
  const std::string inicio = Aparado(dados);
  if (inicio.rfind("&lt;", 0) == 0) {
    for (const auto& [de, para] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                   {"&apos;", "'"}, {"&amp;", "&"}})
      dados = ZAVaUtil::SubstituirTodas(dados, de, para);
  }
  return dados;
}

// The local name of a data part's root; empty when it does not parse.
std::string Raiz(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "dados.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return {};
  std::string nome = reinterpret_cast<const char*>(xmlDocGetRootElement(doc)->name);
  xmlFreeDoc(doc);
  return nome;
}

// A rich RPS: every key of the RPS INI given, both discounts, two items, an
// intermediary and a construction work. Where a schema differs from the
// common writing, the rows check the provider's form: the items of every
// layout that writes them (IssDSF's Itens, Elotech's ListaItensServico), the
// intermediary's CodigoMunicipio (SmarAPDABRASF, ISSJoinville, Elotech,
// DSFv2), DescontoIncondicionado before DescontoCondicionado in the 2.0x
// schemas, 4R's Competencia as a date and time and its RPS signed inside the
// RPS of the same name, SMARAPD's tbnfd.
const char* const kRpsIni =
    "[RPS]\r\nNumero=12\r\nSerie=1\r\nTipo=0\r\n"
    "[NotaFiscal]\r\nDataEmissao=19/12/2026\r\nNaturezaOperacao=1\r\nRegimeEspecialTributacao=1\r\n"
    "OptanteSimplesNacional=1\r\nIncentivadorCultural=1\r\nProducao=1\r\nStatus=0\r\n"
    "OutrasInformacoes=Pedido 77\r\n"
    "[Servico]\r\nValorServicos=150,00\r\nValorDeducoes=10,00\r\nValorPis=0,98\r\nValorCofins=4,50\r\n"
    "ValorInss=1,00\r\nValorIr=1,50\r\nValorCsll=1,00\r\nValorIss=7,00\r\nIssRetido=1\r\nValorIssRetido=0\r\n"
    "OutrasRetencoes=0,50\r\nDescontoIncondicionado=2,00\r\nDescontoCondicionado=1,00\r\nBaseCalculo=140,00\r\n"
    "Aliquota=5\r\nValorLiquidoNfse=135,52\r\nResponsavelRetencao=0\r\nItemListaServico=01.07\r\n"
    "CodigoCnae=6201501\r\nCodigoTributacaoMunicipio=0107\r\nDiscriminacao=Suporte e manutencao de sistemas\r\n"
    "CodigoMunicipio=1111111\r\nQtdItens=2\r\n"
    "[Item_001]\r\nDescricao=Horas de suporte\r\nQuantidade=2\r\nValorUnitario=60,00\r\n"
    "[Item_002]\r\nDescricao=Visita tecnica\r\nQuantidade=1\r\nValorUnitario=30,00\r\n"
    "[Prestador]\r\nCNPJ=11222333000181\r\nInscricaoMunicipal=12345678\r\ncUF=31\r\nCodigoMunicipio=1111111\r\n"
    "RazaoSocial=Empresa Teste Ltda\r\nEmail=empresa@example.com\r\n"
    "[Tomador]\r\nCpfCnpj=11144477735\r\nRazaoSocial=Cliente Um\r\nEndereco=Rua das Flores\r\nNumero=100\r\n"
    "Complemento=Sala 2\r\nBairro=Centro\r\nCodigoMunicipio=1111111\r\nUF=MG\r\nCEP=30100000\r\n"
    "InscricaoEstadual=0620000000\r\nTelefone=(31) 3333-4444\r\nEmail=cliente@example.com\r\n"
    "[Intermediario]\r\nRazaoSocial=Intermediaria Ltda\r\nCpfCnpj=11444777000161\r\nInscricaoMunicipal=45678901\r\n"
    "CodigoMunicipio=1111111\r\n"
    "[ConstrucaoCivil]\r\nCodigoObra=OBRA1\r\nArt=ART1\r\n";

// The rich RPS with the values a provider's schema narrows ("<provider> Rps",
// lines "Section.Key=value"; "NFSe.Numero" and "NFSe.ChaveNFSe" the number
// and the access key of the NFS-e the provider gave it) in place of the
// common ones.
std::string RpsDoProvedor(const std::string& linhas) {
  std::string rps = kRpsIni;
  std::istringstream in(linhas);
  for (std::string l; std::getline(in, l);) {
    const size_t ponto = l.find('.'), igual = l.find('=');
    if (ponto == std::string::npos || igual == std::string::npos || igual < ponto) continue;
    const size_t secao = rps.find("[" + l.substr(0, ponto) + "]\r\n");
    const size_t chave = rps.find("\r\n" + l.substr(ponto + 1, igual - ponto), secao);
    if (secao == std::string::npos || chave == std::string::npos) continue;
    const size_t fim = rps.find("\r\n", chave + 2);
    rps.replace(chave + 2, fim - chave - 2, l.substr(ponto + 1));
  }
  return rps;
}

// A host folder for one provider ("Pomerix.ini", "Cidades.ini", its file)
// served on loopback, the company certificate in a store of its own; the
// call runs as the library runs it and gives back the data parts it sent.
class THostEsquemas {
 public:
  // `extras`: provider file lines over the test data's, by section.
  explicit THostEsquemas(const std::string& provedor, const std::map<std::string, std::string>& extras = {})
      : FServidor(NFSeTeste::Icp().Servidor.Crt, NFSeTeste::Icp().Servidor.Key,
                  [](const tv::testing::TRequisicaoTeste&) { return Resposta(); }) {
    setenv("POMERIX_CERT_STORE", FStore.Path().c_str(), 1);
    const auto& empresa = NFSeTeste::Icp().Empresa;
    tv::certstore::ImportarPFX(FStore.Path(), tv::testing::ReadFile(empresa.Pfx), empresa.Senha.c_str());
    const std::string serial = tv::testing::ValorOpenSsl(
        tv::testing::SaidaOpenSsl({"x509", "-in", empresa.Crt.string(), "-noout", "-serial"}));
    // The municipality a provider's layout is written for, when the test
    // data names one ("<provider> Municipio", key CodigoMunicipio).
    const std::string codigo = Aparado(LinhasDoProvedor(provedor)["Municipio"]);
    if (codigo.rfind("CodigoMunicipio=", 0) == 0) FMunicipio = codigo.substr(16);
    const std::string rps = LinhasDoProvedor(provedor)["Rps"];
    FRps = RpsDoProvedor(rps);
    auto valor = [&rps](const std::string& chave, std::string& destino) {
      if (const size_t n = rps.find(chave + "="); n != std::string::npos)
        destino = rps.substr(n + chave.size() + 1, rps.find('\n', n) - n - chave.size() - 1);
    };
    valor("NFSe.Numero", FNumeroNFSe);
    valor("NFSe.ChaveNFSe", FChaveNFSe);
    tv::testing::WriteFile(FPasta / "Cidades.ini",
                           "[" + FMunicipio + "]\r\nProvedor=" + provedor + "\r\nNomeURL_H=cidadeh\r\nNomeURL_P=cidadep\r\n");
    tv::testing::WriteFile(FPasta / (provedor + ".ini"),
                           tv::Utf8ToWin1252(TextoProvedor(FServidor.Base("127.0.0.1"), provedor, extras)));
    const std::string p = FPasta.Path().string();
    tv::testing::WriteFile(FPasta / "Pomerix.ini",
                           "[Certificado]\r\nNumeroSerie=" + serial +
                               "\r\n[Emitente]\r\nCNPJ=11222333000181\r\nInscMun=12345678\r\nRazSocial=Empresa Teste Ltda\r\n"
                               "[Geral]\r\nUserWeb=usuario\r\nPathIniCidades=" + p + "\r\nPathIniProvedor=" + p +
                               "\r\nCodigoMunicipio=" + FMunicipio + "\r\n[WebService]\r\nWebSenha=segredo\r\nAmbiente=1\r\n"
                               "TimeOut=10000\r\n[Arquivos]\r\nPathGer=" + p + "/salvar\r\n");
  }
  ~THostEsquemas() { unsetenv("POMERIX_CERT_STORE"); }

  // Runs the call of the table's column (a call of the library's exports,
  // or a component call for the messages they do not send) and returns what
  // it reported.
  std::string Chamar(const std::string& chamada) {
    const std::string rps = (FPasta / "rps.ini").string();
    tv::testing::WriteFile(rps, ZAVaUtil::SubstituirTodas(FRps, "1111111", FMunicipio));
    const std::string pasta = FPasta.Path().string() + "/";
    if (chamada == "EnviarSincrono") {
      const NFSeChamadas::TSaidas s = NFSeChamadas::EnviarSincrono(rps, pasta);
      return s.Textos.back().value_or("");
    }
    // The other messages over the same record, the NFS-e the provider gave
    // it filled in, through the component's own calls: the batch and the
    // protocol the provider's answer gave, the NFS-e of the day.
    return NFSeTeste::Erro([&] {
      auto c = NFSeBiblioteca::CriarComponenteNFSe(pasta);
      TMemIniFile ini;
      NFSeRpsIni::Abrir(rps, ini);
      TNFSe& n = c->NotasFiscais().Add().NFSe();
      // The substitute RPS with its items, as a send reads it.
      if (chamada == "SubstituirNFSe")
        NFSeRpsIni::Ler(ini, n, c->Configuracoes().Geral().Provedor());
      else
        NFSeRpsIni::Ler(ini, n, false);
      n.Numero = FNumeroNFSe;
      n.CodigoVerificacao = "ABC12345";
      n.ChaveNFSe = FChaveNFSe;
      n.InfID.ID = n.Numero;
      if (chamada == "CancelarNFSe") {
        c->CancelarNFSe("2");
      } else if (chamada == "SubstituirNFSe") {
        c->SubstituirNFSe("2", n.Numero, "Valor errado");
      } else if (chamada == "ConsultarLoteRps") {
        c->ConsultarLoteRps("12", "PROT1234");
      } else if (chamada == "ConsultarSituacao") {
        c->ConsultarSituacao("PROT1234", "12");
      } else if (chamada == "ConsultarNFSe") {
        c->ConsultarNFSe(tv::EncodeDate(2026, 12, 19), tv::EncodeDate(2026, 12, 19), n.Numero, 1, "", "", "", "", "",
                         n.IdentificacaoRps.Serie);
      } else {
        c->ConsultarNFSeporRps(n.IdentificacaoRps.Numero, n.IdentificacaoRps.Serie,
                               NFSeConversao::TipoRPSParaCodigo(n.IdentificacaoRps.Tipo), "", 0);
      }
    });
  }

  std::vector<std::string> DadosEnviados() const {
    std::vector<std::string> dados;
    for (const auto& r : FServidor.Requisicoes()) dados.push_back(DadosDaRequisicao(r.Corpo));
    return dados;
  }

 private:
  static tv::testing::TRespostaTeste Resposta() {
    return NFSeTeste::RespostaSoap(
        "<EnviarLoteRpsResposta><NumeroLote>12</NumeroLote><DataRecebimento>2026-12-19T10:00:00</DataRecebimento>"
        "<Protocolo>PROT1234</Protocolo></EnviarLoteRpsResposta>");
  }

  // The NFS-e the cancellation and the query name, as the provider gave it.
  std::string FMunicipio = "1111111", FRps, FNumeroNFSe = "2026034", FChaveNFSe;
  NFSeTeste::TConfianca FConfianca;
  tv::testing::TTempFolder FPasta{"pomerix_esquemas"};
  tv::testing::TTempFolder FStore{"pomerix_esquemas_store"};
  tv::testing::TServidorHttpsTeste FServidor;
};

class TEsquemaDoProvedor : public ::testing::TestWithParam<TMensagem> {};

TEST(TabelaDeMensagens, TemUmaLinhaPorMensagemDoProvedor) {
  const std::vector<TMensagem> linhas = Tabela();
  EXPECT_EQ(linhas.size(), 165u);
  for (const TMensagem& m : linhas) {
    EXPECT_FALSE(m.Esquema(m.Raiz).empty()) << m.Provedor << " " << m.Raiz;
    EXPECT_TRUE(fs::is_regular_file(kEsquemas / m.Pasta / m.Esquema(m.Raiz))) << m.Pasta << "/" << m.Esquema(m.Raiz);
  }
}

TEST_P(TEsquemaDoProvedor, MensagemValidaNoEsquemaDoProvedor) {
  const TMensagem& m = GetParam();
  THostEsquemas host(m.Provedor);
  const std::string retorno = host.Chamar(m.Chamada);
  std::string xml, raiz, enviados;
  for (const std::string& dados : host.DadosEnviados()) {
    const std::string r = Raiz(dados);
    enviados += "\n  [" + (r.empty() ? std::string("sem raiz única") : r) + "] " + dados.substr(0, 300);
    if (xml.empty() && !r.empty() && m.AceitaRaiz(r)) {
      xml = dados;
      raiz = r;
    }
  }
  // Every signature of every data part the call sent verifies where it stands.
  for (const std::string& dados : host.DadosEnviados())
    EXPECT_EQ(AssinaturasQueNaoConferem(dados), "") << dados;
  std::string erros;
  if (xml.empty()) {
    erros = "nenhuma mensagem " + m.Raiz + " enviada; retorno: " + retorno + "; enviadas:" + enviados;
  } else {
    const fs::path xsd = kEsquemas / m.Pasta / m.Esquema(raiz);
    erros = ErrosLibxml(xsd, xml);
    EXPECT_EQ(ValidoXmllint(xsd, xml), erros.empty()) << "xmllint differs from libxml2 on:\n" << xml;
  }
  if (!m.Pendente.empty()) {
    if (erros.empty()) FAIL() << "validates now: clear its pending cause (" << m.Pendente << ")\n" << xml;
    GTEST_SKIP() << m.Pendente << "\n" << erros;
  }
  EXPECT_EQ(erros, "") << xml;
}

// A batch whose RPS texts begin with their XML declaration still parses
// when the batch is signed: the signer reads the batch whole.
TEST(LoteAssinado, RpsEmbutidosSemDeclaracaoNoLoteAssinado) {
  THostEsquemas host("GeisWeb", {{"Assinar", "Lote=1\n"}});
  const std::string retorno = host.Chamar("EnviarSincrono");
  const std::vector<std::string> dados = host.DadosEnviados();
  ASSERT_EQ(dados.size(), 1u) << retorno;
  EXPECT_EQ(Raiz(dados[0]), "EnviaLoteRps") << dados[0];
  EXPECT_NE(dados[0].find("<Signature"), std::string::npos) << dados[0];
  EXPECT_EQ(dados[0].find("<?xml", 1), std::string::npos) << dados[0];
}

// Each element is signed where it stands in the message: the RPS signed on
// its own goes into a batch whose root declares namespaces the RPS did not
// (a provider without a schema here), and the batch is signed over the RPS
// signatures; both verify as sent.
TEST(AssinaturaNoLugar, RpsNoLoteComOutrasDeclaracoesVerifica) {
  THostEsquemas host("Tiplanv2", {{"Assinar", "RPS=1\nLote=1\n"}});
  const std::string retorno = host.Chamar("EnviarSincrono");
  const std::vector<std::string> dados = host.DadosEnviados();
  ASSERT_EQ(dados.size(), 1u) << retorno;
  EXPECT_EQ(dados[0].find("<EnviarLoteRpsSincronoEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\" xmlns:xsd="), 0u)
      << dados[0];
  size_t assinaturas = 0;
  for (size_t p = dados[0].find("<Signature "); p != std::string::npos; p = dados[0].find("<Signature ", p + 1))
    ++assinaturas;
  EXPECT_EQ(assinaturas, 2u) << dados[0];
  EXPECT_EQ(AssinaturasQueNaoConferem(dados[0]), "") << dados[0];
}

// Publica's batch and NFS-e queries carry the protocol and the number range
// behind the signature, as its schema orders them: the signature, made over
// the whole text before the move, still verifies.
TEST(AssinaturaMovida, ElementoAposAssinaturaMantemAAssinatura) {
  for (const char* chamada : {"ConsultarLoteRps", "ConsultarNFSe"}) {
    THostEsquemas host("Publica");
    const std::string retorno = host.Chamar(chamada);
    const std::vector<std::string> dados = host.DadosEnviados();
    ASSERT_EQ(dados.size(), 1u) << chamada << ": " << retorno;
    const char* movido = std::string(chamada) == "ConsultarLoteRps" ? "<Protocolo>" : "<Faixa>";
    EXPECT_LT(dados[0].find("</Signature>"), dados[0].find(movido)) << dados[0];
    tv::testing::TTempFolder pasta("assinatura_movida");
    tv::testing::WriteFile(pasta / "dados.xml", dados[0]);
    std::string saida;
    EXPECT_EQ(tv::testing::ExecutarPrograma({"xmlsec1", "--verify", "--trusted-pem", NFSeTeste::Icp().Ca.string(),
                                             (pasta / "dados.xml").string()},
                                            saida),
              0)
        << chamada << ": " << saida;
  }
}

std::string NomeDaLinha(const ::testing::TestParamInfo<TMensagem>& info) {
  std::string nome = info.param.Provedor + "_" + info.param.Chamada + "_" + info.param.Raiz;
  for (char& ch : nome)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return nome;
}

INSTANTIATE_TEST_SUITE_P(Provedores, TEsquemaDoProvedor, ::testing::ValuesIn(Tabela()), NomeDaLinha);

}  // namespace
