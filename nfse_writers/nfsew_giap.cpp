// The Giap RPS: every field required, '.' decimals, no namespace.
#include "nfse_writers/nfsew_giap.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_apoio.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {

// Writes a notaFiscal element holding the issuer, the place of service, the taker and the service
// detail, in that order. GerarXml opens the root, sets the identifier and delegates to
// GerarNotaFiscal, whose routines append to the shared Gerador; the call order is therefore the
// layout. Documents, postal codes and service codes pass through this helper, which strips their
// punctuation. After the root is closed the identifier goes to gtAjustarRegistros, so it must be
// set before that point.
std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool TNFSeW_Giap::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Prefixo = Prefixo4;
  g.Opcoes.DecimalChar = '.';
  Atributo.clear();
  g.wGrupo("notaFiscal");
  // Digits of the number followed by the untouched series: number "0045" with series "U" gives
  // "0045U", leading zeros kept.
  NFSe->InfID.ID = Digitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarNotaFiscal();
  g.wGrupo("/notaFiscal");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

void TNFSeW_Giap::GerarNotaFiscal() {
  GerarPrestador();
  GerarTomador();
  GerarDetalheServico();
}

// Writes two sibling groups, dadosPrestador and dadosServico, so GerarNotaFiscal has no separate
// call for the place of service.
void TNFSeW_Giap::GerarPrestador() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  // Leaves the tag out when the value is blank. Trimming serves the test alone; a value that
  // passes is written with its spaces.
  auto seDado = [&g](std::string_view tag, const std::string& valor) {
    if (!tv::Trim(valor).empty()) g.wCampo(K::tcStr, "", tag, 1, 11, 1, valor);
  };
  g.wGrupo("dadosPrestador");
  g.wCampo(K::tcDatVcto, "", "dataEmissao", 1, 21, 1, n.DataEmissaoRps);
  g.wCampo(K::tcStr, "", "im", 1, 11, 1, n.Prestador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "numeroRps", 1, 11, 1, n.IdentificacaoRps.Numero);
  // These three describe an issued note. A record that has none of them yet yields a group with
  // just the date, the registration and the RPS number.
  seDado("numeroNota", n.Numero);
  seDado("codigoVerificacao", n.CodigoVerificacao);
  seDado("link", n.Link);
  g.wGrupo("/dadosPrestador");

  // The address comes from PrestadorServico, while the registration above comes from Prestador;
  // both parts of the record have to be filled.
  const TEndereco& e = n.PrestadorServico.Endereco;
  g.wGrupo("dadosServico");
  g.wCampo(K::tcStr, "", "bairro", 1, 25, 1, e.Bairro);
  g.wCampo(K::tcStr, "", "cep", 1, 9, 1, Digitos(e.CEP));
  g.wCampo(K::tcStr, "", "cidade", 1, 30, 1, e.xMunicipio);
  g.wCampo(K::tcStr, "", "complemento", 1, 30, 1, e.Complemento);
  g.wCampo(K::tcStr, "", "logradouro", 1, 50, 1, e.Endereco);
  g.wCampo(K::tcStr, "", "numero", 1, 10, 1, e.Numero);
  g.wCampo(K::tcStr, "", "pais", 1, 9, 1, e.xPais);
  g.wCampo(K::tcStr, "", "uf", 1, 2, 1, e.UF);
  g.wGrupo("/dadosServico");
}

void TNFSeW_Giap::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  const TIdentificacaoTomador& i = t.IdentificacaoTomador;
  g.wGrupo("dadosTomador");
  g.wCampo(K::tcStr, "", "bairro", 1, 50, 1, e.Bairro);
  g.wCampo(K::tcStr, "", "cep", 1, 9, 1, Digitos(e.CEP));
  // Code 9999999 is not looked up: the city's name is then taken from the record. Other codes go
  // through NomeMunicipioDoTexto, and the record's own name is ignored.
  g.wCampo(K::tcStr, "", "cidade", 1, 50, 1,
           e.CodigoMunicipio == "9999999" ? e.xMunicipio : NomeMunicipioDoTexto(e.CodigoMunicipio));
  g.wCampo(K::tcStr, "", "complemento", 1, 60, 1, e.Complemento);
  g.wCampo(K::tcStr, "", "documento", 1, 14, 1, Digitos(i.CpfCnpj));
  g.wCampo(K::tcStr, "", "email", 1, 60, 1, t.Contato.Email);
  g.wCampo(K::tcStr, "", "ie", 1, 14, 1, Digitos(i.InscricaoEstadual));
  g.wCampo(K::tcStr, "", "logradouro", 1, 50, 1, e.Endereco);
  g.wCampo(K::tcStr, "", "nomeTomador", 1, 120, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "numero", 1, 50, 1, e.Numero);
  g.wCampo(K::tcStr, "", "pais", 1, 50, 1, e.xPais);
  // Two outcomes only: a document that DigitosDeCpf does not accept comes out as "J".
  g.wCampo(K::tcStr, "", "tipoDoc", 1, 120, 1, DigitosDeCpf(i.CpfCnpj) ? "F" : "J");
  g.wCampo(K::tcStr, "", "uf", 1, 50, 1, e.UF);
  g.wGrupo("/dadosTomador");
}

void TNFSeW_Giap::GerarDetalheServico() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("detalheServico");
  g.wCampo(K::tcDe2, "", "cofins", 1, 2, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "csll", 1, 2, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "deducaoMaterial", 1, 2, 1, v.ValorDeducoes);
  g.wCampo(K::tcDe2, "", "descontoIncondicional", 1, 2, 1, v.DescontoIncondicionado);
  g.wCampo(K::tcDe2, "", "inss", 1, 2, 1, v.ValorInss);
  g.wCampo(K::tcDe2, "", "ir", 1, 2, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "issRetido", 1, 2, 1, v.ValorIssRetido);
  // Called between two fields because the item group belongs inside detalheServico, after
  // issRetido and before obs.
  GerarItem();
  g.wCampo(K::tcStr, "", "obs", 1, 4000, 1, NFSe->OutrasInformacoes);
  g.wCampo(K::tcDe2, "", "pisPasep", 1, 2, 1, v.ValorPis);
  g.wGrupo("/detalheServico");
}

// Writes a single item from the service's totals; the record's item collection is not read, so
// several items still give one.
void TNFSeW_Giap::GerarItem() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wGrupo("item");
  g.wCampo(K::tcDe2, "", "aliquota", 1, 15, 1, s.Valores.Aliquota);
  g.wCampo(K::tcStr, "", "cnae", 1, 8, 1, Digitos(s.CodigoCnae));
  // Without its point, "14.01" becomes "1401" and fills the four characters the field allows.
  g.wCampo(K::tcStr, "", "codigo", 1, 4, 1, Digitos(s.ItemListaServico));
  g.wCampo(K::tcStr, "", "descricao", 1, 4000, 1,
           DiscriminacaoComQuebras(s.Discriminacao, QuebradeLinha));
  g.wCampo(K::tcDe2, "", "valor", 1, 15, 1, s.Valores.ValorServicos);
  g.wGrupo("/item");
}
