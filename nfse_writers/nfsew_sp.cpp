// The SP RPS. No prefix and no namespace; decimals are written without their
// zeros when the value is whole.
#include "nfse_writers/nfsew_sp.h"

#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;
using ZAVaUtil::SomenteDigitos;

namespace {

// A kind outside these three gives an empty text, which then reaches the required TipoRPS field.
std::string CodigoTipoRPS(TnfseTipoRPS t) {
  switch (t) {
    case TnfseTipoRPS::trRPS:
      return "RPS";
    case TnfseTipoRPS::trNFConjugada:
      return "RPS-M";
    case TnfseTipoRPS::trCupom:
      return "RPS-C";
    default:
      return "";
  }
}

// The XML spells the retention out, while the signed summary takes a letter for the same state
// from LetraRetencao. A change in how a state is treated concerns both.
std::string CodigoRetido(TnfseSituacaoTributaria s) {
  switch (s) {
    case TnfseSituacaoTributaria::stRetencao:
      return "true";
    case TnfseSituacaoTributaria::stNormal:
      return "false";
    default:
      return "";
  }
}

// "1" CPF, "2" CNPJ, "3" anything else.
std::string IndicadorDocumento(const std::string& digitos) {
  if (digitos.size() == 11) return "1";
  if (digitos.size() == 14) return "2";
  return "3";
}

}  // namespace

// The fields are joined without separators, so their order and widths carry the meaning. The parts
// are 8 registration, 5 series, 12 number, 8 date, 1 taxation, 1 status, 1 retention, 15 and 15
// amounts, 5 service code, 1 document kind and 14 document, which makes 86.
std::string TNFSeW_SP::ResumoAssinatura(const TNFSe& n) {
  const TValores& v = n.Servico.Valores;
  std::string r;
  r += ZAVaUtil::CompletarZerosEsquerda(n.Prestador.InscricaoMunicipal, 8);
  // The series is filled with blanks on the right, the number with zeros on the left: series A and
  // number 123 give "A    " and 000000000123.
  r += ZAVaUtil::CompletarDireita(n.IdentificacaoRps.Serie, 5, U' ');
  r += ZAVaUtil::CompletarZerosEsquerda(n.IdentificacaoRps.Numero, 12);
  r += ZAVaUtil::FormatarData(n.DataEmissao, "yyyymmdd");
  r += NFSeConversao::TipoTributacaoRPSParaCodigo(n.TipoTributacaoRPS);
  r += n.Status == TnfseStatusRPS::srCancelado ? "C" : "N";
  r += LetraRetencao(v.IssRetido);
  r += CentavosComZeros(v.ValorServicos);
  r += CentavosComZeros(v.ValorDeducoes);
  // The point goes before the zeros come: 7.02 gives 702 and then 00702. The CodigoServico element
  // takes the digits without this filling.
  r += ZAVaUtil::CompletarZerosEsquerda(SomenteDigitos(n.Servico.ItemListaServico), 5);
  const std::string tomador = SomenteDigitos(n.Tomador.IdentificacaoTomador.CpfCnpj);
  // The taker's part is present even without a document: no digits give "3" followed by fourteen
  // zeros.
  r += IndicadorDocumento(tomador) + ZAVaUtil::CompletarZerosEsquerda(tomador, 14);
  const std::string intermediario = SomenteDigitos(n.IntermediarioServico.CpfCnpj);
  const std::string indicador = IndicadorDocumento(intermediario);
  // Without a CPF or CNPJ the intermediary adds nothing at all, not even zeros. With one it adds 1
  // + 14 + 1 = 16 characters, which leads from 86 to 102.
  if (indicador != "3")
    r += indicador + ZAVaUtil::CompletarZerosEsquerda(intermediario, 14) +
         LetraRetencao(n.IntermediarioServico.IssRetido);
  return r;
}

// The signature must already be in the model, since this method only copies it into the XML. The
// decimal options have to be set before GerarRPS writes the amounts.
bool TNFSeW_SP::GerarXml() {
  IniciarDocumento();
  Gerador.Opcoes.DecimalChar = '.';
  Gerador.Opcoes.SuprimirDecimais = true;
  // The ID is the RPS number alone, without the series.
  NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
  Gerador.Prefixo.clear();
  GerarRPS();
  Gerador.gtAjustarRegistros(NFSe->InfID.ID);
  // The option is switched off again so that it does not stay on in the generator after this RPS.
  Gerador.Opcoes.SuprimirDecimais = false;
  return SemAlertas();
}

// The order of the calls is the order of the elements in the RPS, with the signature first. Except
// for the key, the taker's address and the CPF/CNPJ wrappers, the fields lie directly under the
// root.
void TNFSeW_SP::GerarRPS() {
  TGerador& g = Gerador;
  g.wGrupo("RPS");
  g.wCampo(K::tcStr, "", "Assinatura", 1, 2000, 1, NFSe->Assinatura);
  GerarChaveRPS();
  GerarIdentificacaoRPS();
  GerarValores();
  GerarTomador();
  GerarIntermediario();
  GerarServico();
  GerarConstrucaoCivil();
  // The municipality is written only for providers with this trait, and not when the RPS is taxed
  // in the municipality or exempt there, the cases ttTribnoMun and ttTribnoMunIsento.
  if (Traco::SPMunicipioPrestacao.Contem(Provedor) &&
      NFSe->TipoTributacaoRPS != TnfseTTributacaoRPS::ttTribnoMun &&
      NFSe->TipoTributacaoRPS != TnfseTTributacaoRPS::ttTribnoMunIsento)
    g.wCampo(K::tcStr, "", "MunicipioPrestacao", 1, 7, 0,
             std::to_string(NFSe->Servico.MunicipioIncidencia));
  g.wGrupo("/RPS");
}

void TNFSeW_SP::GerarChaveRPS() {
  TGerador& g = Gerador;
  g.wGrupo("ChaveRPS");
  g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, NFSe->Prestador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "SerieRPS", 1, 2, 1, NFSe->IdentificacaoRps.Serie);
  g.wCampo(K::tcStr, "", "NumeroRPS", 1, 12, 1, NFSe->IdentificacaoRps.Numero, "Numero do RPS");
  g.wGrupo("/ChaveRPS");
}

void TNFSeW_SP::GerarIdentificacaoRPS() {
  TGerador& g = Gerador;
  g.wCampo(K::tcStr, "", "TipoRPS", 1, 5, 1, CodigoTipoRPS(NFSe->IdentificacaoRps.Tipo));
  g.wCampo(K::tcDat, "", "DataEmissao", 1, 10, 1, NFSe->DataEmissao);
  // The same test as in ResumoAssinatura: cancelled gives "C", any other status "N". The signed
  // text and the element have to agree.
  g.wCampo(K::tcStr, "", "StatusRPS", 1, 1, 1,
           NFSe->Status == TnfseStatusRPS::srCancelado ? "C" : "N");
  g.wCampo(K::tcStr, "", "TributacaoRPS", 1, 1, 1,
           NFSeConversao::TipoTributacaoRPSParaCodigo(NFSe->TipoTributacaoRPS));
}

// The rate is built as text here because it needs two to four decimals, while the amounts follow
// the generator's decimal options.
std::string TNFSeW_SP::TextoAliquota() const {
  const double aliquota = NFSe->Servico.Valores.Aliquota;
  if (aliquota <= 0) return "0";
  // Providers with this trait take the rate as a fraction: 2.5 becomes 0.025 and is written
  // "0.025". For the others 2.5 stays a percentage and is written "2.50".
  const double taxa = Traco::SPAliquotaCentesimo.Contem(Provedor) ? aliquota / 100 : aliquota;
  // The pattern's own decimal point, whatever the process's separator.
  return ZAVaUtil::FormatarValorDecimal(taxa, "0.00##", '.');
}

// Services and deductions are required, the five withheld taxes optional. The first two also enter
// the signed summary in cents, from the same model fields.
void TNFSeW_SP::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wCampo(K::tcDe2, "", "ValorServicos", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "ValorDeducoes", 1, 15, 1, v.ValorDeducoes);
  g.wCampo(K::tcDe2, "", "ValorPIS", 1, 15, 0, v.ValorPis);
  g.wCampo(K::tcDe2, "", "ValorCOFINS", 1, 15, 0, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "ValorINSS", 1, 15, 0, v.ValorInss);
  g.wCampo(K::tcDe2, "", "ValorIR", 1, 15, 0, v.ValorIr);
  g.wCampo(K::tcDe2, "", "ValorCSLL", 1, 15, 0, v.ValorCsll);
  g.wCampo(K::tcStr, "", "CodigoServico", 1, 5, 1, SomenteDigitos(NFSe->Servico.ItemListaServico));
  g.wCampo(K::tcStr, "", "AliquotaServicos", 1, 6, 1, TextoAliquota());
  g.wCampo(K::tcStr, "", "ISSRetido", 1, 5, 1, CodigoRetido(v.IssRetido));
}

void TNFSeW_SP::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const std::string doc = SomenteDigitos(t.IdentificacaoTomador.CpfCnpj);
  // A taker without document digits gets no CPFCNPJTomador group; the remaining taker fields are
  // still offered.
  if (!doc.empty()) {
    g.wGrupo("CPFCNPJTomador");
    g.wCampoCNPJCPF("", "", doc, true, true);
    g.wGrupo("/CPFCNPJTomador");
  }
  g.wCampo(K::tcStr, "", "InscricaoMunicipalTomador", 1, 8, 0,
           SomenteDigitos(t.IdentificacaoTomador.InscricaoMunicipal));
  g.wCampo(K::tcStr, "", "InscricaoEstadualTomador", 1, 19, 0,
           SomenteDigitos(t.IdentificacaoTomador.InscricaoEstadual));
  g.wCampo(K::tcStr, "", "RazaoSocialTomador", 1, 75, 0, t.RazaoSocial);
  // The address group is opened whatever the address holds, and its fields are all optional.
  g.wGrupo("EnderecoTomador");
  g.wCampo(K::tcStr, "", "TipoLogradouro", 0, 10, 0, t.Endereco.TipoLogradouro);
  g.wCampo(K::tcStr, "", "Logradouro", 1, 50, 0, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "NumeroEndereco", 1, 9, 0, t.Endereco.Numero);
  g.wCampo(K::tcStr, "", "ComplementoEndereco", 1, 30, 0, t.Endereco.Complemento);
  g.wCampo(K::tcStr, "", "Bairro", 1, 50, 0, t.Endereco.Bairro);
  // Cidade receives the municipality code, not the name of the city.
  g.wCampo(K::tcStr, "", "Cidade", 1, 10, 0, t.Endereco.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "UF", 1, 2, 0, t.Endereco.UF);
  g.wCampo(K::tcStr, "", "CEP", 1, 8, 0, SomenteDigitos(t.Endereco.CEP));
  g.wGrupo("/EnderecoTomador");
  g.wCampo(K::tcStr, "", "EmailTomador", 1, 75, 0, t.Contato.Email);
}

void TNFSeW_SP::GerarIntermediario() {
  TGerador& g = Gerador;
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  const std::string doc = SomenteDigitos(i.CpfCnpj);
  // The document decides for the whole block: without it the registration, retention and e-mail of
  // the intermediary are dropped even when filled.
  if (doc.empty()) return;
  g.wGrupo("CPFCNPJIntermediario");
  g.wCampoCNPJCPF("", "", doc, true, true);
  g.wGrupo("/CPFCNPJIntermediario");
  g.wCampo(K::tcStr, "", "InscricaoMunicipalIntermediario", 1, 8, 0,
           SomenteDigitos(i.InscricaoMunicipal));
  g.wCampo(K::tcStr, "", "ISSRetidoIntermediario", 1, 5, 0, CodigoRetido(i.IssRetido));
  g.wCampo(K::tcStr, "", "EmailIntermediario", 1, 75, 0, i.EMail);
}

void TNFSeW_SP::GerarServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wCampo(K::tcStr, "", "Discriminacao", 1, 2000, 1, s.Discriminacao);
  g.wCampo(K::tcDe2, "", "ValorCargaTributaria", 1, 15, 0, s.ValorCargaTributaria);
  g.wCampo(K::tcDe4, "", "PercentualCargaTributaria", 1, 5, 0, s.PercentualCargaTributaria);
  g.wCampo(K::tcStr, "", "FonteCargaTributaria", 1, 10, 0, s.FonteCargaTributaria);
}

// All three fields are optional, so no test is needed for an RPS that has no construction work.
void TNFSeW_SP::GerarConstrucaoCivil() {
  TGerador& g = Gerador;
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  g.wCampo(K::tcStr, "", "CodigoCEI", 1, 12, 0, c.nCei);
  g.wCampo(K::tcStr, "", "MatriculaObra", 1, 12, 0, c.nMatri);
  g.wCampo(K::tcStr, "", "NumeroEncapsulamento", 1, 12, 0, c.nNumeroEncapsulamento);
}
