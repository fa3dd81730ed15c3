// The EGoverneISS RPS. Fields stand in alphabetical order, carry no field
// identifier or description, and their prefixes are the provider's own
// (its request envelope declares them), not the prefix settings.
#include "nfse_writers/nfsew_egoverneiss.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {
// Each level has its own prefix: kRaiz for NotaFiscal itself, kNota for its fields and the Tomador
// tag, kTomador for what stands inside Tomador. The generator holds one current prefix, so the
// methods switch it as they enter and leave a level.
constexpr const char* kRaiz = "rgm:";
constexpr const char* kNota = "rgm1:";
constexpr const char* kTomador = "rgm2:";
}  // namespace

bool TNFSeW_EGoverneISS::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  // Set before the note is written, from the number's digits and the series as given: number
  // "12-3" with series "A" gives "123A". No padding or cut is applied.
  NFSe->InfID.ID =
      ZAVaUtil::SomenteDigitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarNotaFiscal();
  return SemAlertas();
}

// Writes the note in the order the layout needs, handing parts of it to three methods that expect
// kNota as the current prefix and leave it so.
void TNFSeW_EGoverneISS::GerarNotaFiscal() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.Prefixo = kRaiz;
  g.wGrupo("NotaFiscal");
  g.Prefixo = kNota;
  g.wCampo(K::tcDe4, "", "Aliquota", 1, 15, 1, v.Aliquota);
  g.wCampo(K::tcStr, "", "Atividade", 1, 9, 1, NFSe->Servico.CodigoTributacaoMunicipio);
  // Called in mid-list because its fields, from CEPPrestacaoServico to EstadoPrestacaoServico,
  // fall alphabetically between Atividade and Homologacao. It opens no group of its own.
  GerarPrestacaoServico();
  // The flag is the inverse of Producao: code "1" gives "false", any other code "true".
  g.wCampo(K::tcStr, "", "Homologacao", 4, 5, 1,
           NFSeConversao::SimNaoParaCodigo(NFSe->Producao) == "1" ? "false" : "true");
  g.wCampo(K::tcStr, "", "InformacoesAdicionais", 0, 2300, 0, NFSe->OutrasInformacoes);
  g.wCampo(K::tcStr, "", "NotificarTomadorPorEmail", 4, 5, 1,
           NFSe->Tomador.Contato.Email.empty() ? "false" : "true");
  g.wCampo(K::tcStr, "", "SubstituicaoTributaria", 5, 5, 1, "false");
  GerarTomador();
  GerarValores();
  // The closing tag must carry the prefix of the opening one, so kRaiz comes back first.
  g.Prefixo = kRaiz;
  g.wGrupo("/NotaFiscal");
}

// The place of the service is taken from the provider's address, not from the taker's or the
// service's data.
void TNFSeW_EGoverneISS::GerarPrestacaoServico() {
  TGerador& g = Gerador;
  const TEndereco& e = NFSe->PrestadorServico.Endereco;
  g.wCampo(K::tcStr, "", "CEPPrestacaoServico", 1, 36, 1, e.CEP);
  // The access key is a credential: no alert repeats it.
  wCampoCredencial(K::tcStr, "", "ChaveAutenticacao", 1, 36, 1, NFSe->Prestador.ChaveAcesso, "");
  g.wCampo(K::tcStr, "", "CidadePrestacaoServico", 1, 36, 1, e.xMunicipio);
  g.wCampo(K::tcStr, "", "EnderecoPrestacaoServico", 1, 36, 1, e.Endereco);
  g.wCampo(K::tcStr, "", "EstadoPrestacaoServico", 1, 36, 1, e.UF);
}

void TNFSeW_EGoverneISS::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const std::string& doc = t.IdentificacaoTomador.CpfCnpj;
  // A taker without a document gets no Tomador group; the prefix then never leaves kNota, and
  // TomadorEstrangeiro below is written the same either way.
  if (!doc.empty()) {
    g.wGrupo("Tomador");
    g.Prefixo = kTomador;
    // By the digits, so that a CPF typed with its dots and dash is still a CPF.
    const bool cpf = ZAVaUtil::SomenteDigitos(doc).size() <= 11;
    // Both tags are passed, one of them empty. The document goes in as typed: "123.456.789-09" has
    // 11 digits, so it fills CPF with its punctuation and leaves CNPJ empty.
    g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, cpf ? std::string() : doc);
    g.wCampo(K::tcStr, "", "CPF", 1, 14, 1, cpf ? doc : std::string());
    const TTelefone fone = DividirTelefone(t.Contato.Telefone);
    // An area code of exactly three characters is declared optional; any other length, empty
    // included, is declared required.
    g.wCampo(K::tcStr, "", "DDD", 0, 3, fone.DDD.size() == 3 ? 0 : 1, fone.DDD);
    g.wCampo(K::tcStr, "", "Email", 1, 120, 1, t.Contato.Email);
    g.wGrupo("Endereco");
    g.wCampo(K::tcStr, "", "Bairro", 1, 50, 1, t.Endereco.Bairro);
    g.wCampo(K::tcStr, "", "CEP", 1, 8, 1, ZAVaUtil::SomenteDigitos(t.Endereco.CEP));
    g.wCampo(K::tcStr, "", "Cidade", 1, 50, 1, t.Endereco.xMunicipio);
    g.wCampo(K::tcStr, "", "Complemento", 1, 30, 0, t.Endereco.Complemento);
    g.wCampo(K::tcStr, "", "Estado", 1, 8, 1, t.Endereco.UF);
    g.wCampo(K::tcStr, "", "Logradouro", 1, 50, 1, t.Endereco.Endereco);
    g.wCampo(K::tcStr, "", "Numero", 1, 9, 1, t.Endereco.Numero);
    g.wCampo(K::tcStr, "", "Pais", 1, 8, 1, t.Endereco.xPais);
    g.wCampo(K::tcStr, "", "TipoLogradouro", 0, 10, 1, t.Endereco.TipoLogradouro);
    g.wGrupo("/Endereco");
    g.wCampo(K::tcStr, "", "InscricaoMunicipal", 1, 11, 0,
             t.IdentificacaoTomador.InscricaoMunicipal);
    g.wCampo(K::tcStr, "", "Nome", 1, 120, 1, t.RazaoSocial);
    g.wCampo(K::tcStr, "", "Telefone", 0, 8, 1, fone.Numero);
    // Back to kNota before closing, since Tomador was opened under it.
    g.Prefixo = kNota;
    g.wGrupo("/Tomador");
  }
  // Judged even when no Tomador group was written. A blank country or exactly "BRASIL", in
  // capitals, counts as domestic.
  const std::string pais(tv::Trim(t.Endereco.xPais));
  g.wCampo(K::tcStr, "", "TomadorEstrangeiro", 4, 5, 1,
           !pais.empty() && pais != "BRASIL" ? "true" : "false");
}

// Relies on kNota being current. The service value and the deductions are declared required, the
// taxes and other withholdings optional.
void TNFSeW_EGoverneISS::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wCampo(K::tcDe2, "", "Valor", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "ValorCSLL", 1, 15, 0, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "ValorCOFINS", 1, 15, 0, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "ValorDeducao", 1, 15, 1, v.ValorDeducoes);
  g.wCampo(K::tcDe2, "", "ValorINSS", 1, 15, 0, v.ValorInss);
  g.wCampo(K::tcDe2, "", "ValorIR", 1, 15, 0, v.ValorIr);
  g.wCampo(K::tcDe2, "", "ValorOutrosImpostos", 1, 15, 0, v.OutrasRetencoes);
  g.wCampo(K::tcDe2, "", "ValorPisPasep", 1, 15, 0, v.ValorPis);
}
