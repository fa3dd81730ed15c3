// SP (São Paulo and Blumenau): the RPS of the layout's writer and the NFS-e
// that the municipality issues ("NFe", else "CompNfse"). For proSP the rates
// in the text are fractions (0.05 for 5 %); proNotaBlu writes percentages.
// Functions over the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "dfe/base/dfe_conversao.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

using T = TnfseTTributacaoRPS;

// The provider decides the scale, not the size of the number: a text of 0.05 becomes 5 for a
// provider in the LerSPAliquotaFracao set and stays 0.05 for one outside it. Both readers take
// their rate from here, so the note holds one scale.
double Aliquota(TLeitor& l, TnfseProvedor provedor) {
  const double a = Decimal(l, "AliquotaServicos");
  return Traco::LerSPAliquotaFracao.Contem(provedor) ? EmPercentual(a) : a;
}

TnfseTTributacaoRPS TributacaoRps(const std::string& c) {
  // Letters and values are paired by position, "T" with ttTribnoMun through "P" with
  // ttExpServicos, so a new letter needs its value at the same index.
  static constexpr std::string_view kLetras[] = {"T", "F", "A", "B", "M", "N", "X", "V", "P"};
  static constexpr T kValores[] = {T::ttTribnoMun,          T::ttTribforaMun,
                                   T::ttTribnoMunIsento,    T::ttTribforaMunIsento,
                                   T::ttTribnoMunImune,     T::ttTribforaMunImune,
                                   T::ttTribnoMunSuspensa,  T::ttTribforaMunSuspensa,
                                   T::ttExpServicos};
  bool ok = false;
  return DFeConversao::TextoParaEnum(ok, c, kLetras, kValores);
}

// Reads from the current group, so the caller must have entered the address element first. Cidade
// holds the municipality's code, not its name; LerNFSe looks the name up afterwards, and LerRps
// leaves it alone.
void LerEnderecoSP(TLeitor& l, TEndereco& e) {
  e.Endereco = Texto(l, "Logradouro");
  e.Numero = Texto(l, "NumeroEndereco");
  e.Complemento = Texto(l, "ComplementoEndereco");
  e.Bairro = Texto(l, "Bairro");
  e.UF = Texto(l, "UF");
  e.CodigoMunicipio = Texto(l, "Cidade");
  e.CEP = Texto(l, "CEP");
}

}  // namespace

namespace NFSeRSP {

// Each group is optional: one that is not found leaves its fields as they were, and the result is
// true even when no RPS element is there. LerNFSe, by contrast, gives false without its root.
bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (Grupo(l, 1, "RPS")) {
    n.DataEmissaoRps = Data(l, "DataEmissao");
    // Only the cancelled code is looked for; an absent StatusRPS or another code counts as a
    // normal RPS.
    n.Status = DFeConversao::MesmoCodigo(Texto(l, "StatusRPS"), "C") ? TnfseStatusRPS::srCancelado
                                                                     : TnfseStatusRPS::srNormal;
    n.TipoTributacaoRPS = TributacaoRps(Texto(l, "TributacaoRPS"));
    s.Discriminacao = Texto(l, "Discriminacao");
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoServico");
    v.ValorServicos = Dinheiro(l, "ValorServicos");
    v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
    v.Aliquota = Aliquota(l, r.Provedor);
    v.IssRetido = DFeConversao::MesmoCodigo(Texto(l, "ISSRetido"), "true")
                      ? TnfseSituacaoTributaria::stRetencao
                      : TnfseSituacaoTributaria::stNormal;
    LerImpostosFederais(l, v);
    n.Tomador.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipalTomador");
    n.Tomador.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadualTomador");
    n.Tomador.RazaoSocial = Texto(l, "RazaoSocialTomador");
    n.Tomador.Contato.Email = Texto(l, "EmailTomador");
    // The same description fills both s.Discriminacao and the note's additional information.
    n.OutrasInformacoes = Texto(l, "Discriminacao");
  }
  r.LerItemListaServico();

  if (Grupo(l, 2, "EnderecoTomador")) LerEnderecoSP(l, n.Tomador.Endereco);
  if (Grupo(l, 1, "ChaveRPS")) {
    n.Prestador.InscricaoMunicipal = Texto(l, "InscricaoPrestador");
    n.IdentificacaoRps.Serie = Texto(l, "SerieRPS");
    n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
    n.IdentificacaoRps.Numero = Texto(l, "NumeroRPS");
    // The ID is the digits of the number alone, so "12-A" gives "12"; the series plays no part
    // here, while LerNFSe builds its ID from the number and the series.
    n.InfID.ID = ZAVaUtil::SomenteDigitos(n.IdentificacaoRps.Numero);
  }
  if (Grupo(l, 1, "CPFCNPJTomador")) n.Tomador.IdentificacaoTomador.CpfCnpj = l.rCampoCNPJCPF();
  return true;
}

// The note's own fields come first, then the amounts and what is derived from them, and the nested
// keys, documents and addresses last. Texto and its kin read from the current group, which Grupo
// changes, so a direct field of the note must be read before the first nested group is entered.
bool LerNFSe(TNFSeRBase& r) {
  using S = TnfseSituacaoTributaria;
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  // CompNfse is sought only when NFe is not found. Leaving here happens before the first write, so
  // the note keeps its former content, the time of receipt included.
  if (!Grupo(l, 1, "NFe") && !Grupo(l, 1, "CompNfse")) return false;
  n.dhRecebimento = tv::Now();

  n.Protocolo = Texto(l, "NumeroLote");
  n.NumeroLote = n.Protocolo;
  n.DataEmissao = DataHora(l, "DataEmissaoNFe");
  n.DataEmissaoRps = Data(l, "DataEmissaoRPS");
  // A plain comparison with the capital letter: "c" or an absent status leaves the note normal.
  const bool cancelada = Texto(l, "StatusNFe") == "C";
  n.Status = cancelada ? TnfseStatusRPS::srCancelado : TnfseStatusRPS::srNormal;
  n.Cancelada = cancelada ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  bool ok = false;
  // The issued note has its own conversion for this code; the letter table of TributacaoRps serves
  // the RPS only.
  n.TipoTributacaoRPS = NFSeConversao::CodigoParaTipoTributacaoRPS(ok, Texto(l, "TributacaoNFe"));
  // An absent flag is "no", as everywhere in the readers; "0" is "no".
  const std::string simples = Texto(l, "OpcaoSimples");
  n.OptanteSimplesNacional =
      simples.empty() || simples == "0" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
  // The note's service code is the municipality's own code, not an item of
  // the national service list.
  s.CodigoTributacaoMunicipio = Texto(l, "CodigoServico");
  s.Discriminacao = Texto(l, "Discriminacao");
  // The length tells the two forms apart: "2020-01-02" has 10 characters and is read as a date,
  // "2020-01-02T03:04:05" has 19 and is read with its time. Without the element the cancellation
  // date is not touched.
  if (const std::string c = Texto(l, "DataCancelamento"); !c.empty())
    n.NfseCancelamento.DataHora = tv::Utf8Length(c) > 10 ? DataHora(l, "DataCancelamento")
                                                         : Data(l, "DataCancelamento");

  v.ValorServicos = Dinheiro(l, "ValorServicos");
  v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
  // Needs the two amounts above: services of 1000.00 with deductions of 200.00 give a base of
  // 800.00 when the note holds no unconditional discount.
  v.BaseCalculo = BaseSemDocumento(v);
  v.Aliquota = Aliquota(l, r.Provedor);
  v.ValorIss = Dinheiro(l, "ValorISS");
  // These tags are spelled ValorPis, not ValorPIS as in the RPS, so LerImpostosFederais does not
  // serve here. The federal rates are not read from the issued note.
  v.ValorPis = Dinheiro(l, "ValorPis");
  v.ValorCofins = Dinheiro(l, "ValorCofins");
  v.ValorInss = Dinheiro(l, "ValorInss");
  v.ValorIr = Dinheiro(l, "ValorIr");
  v.ValorCsll = Dinheiro(l, "ValorCsll");
  // An absent code is no retention; an explicit one other than "false" is.
  const std::string retido = Texto(l, "ISSRetido");
  v.IssRetido = retido.empty() || retido == "false" ? S::stNormal : S::stRetencao;
  // Must follow the five federal taxes, which it takes off: 1000.00 less 200.00 of deductions,
  // 6.50 of PIS and 30.00 of COFINS gives 763.50 with the other amounts at zero.
  v.ValorLiquidoNfse = LiquidoCalculado(v, true);
  // The municipality's values are the same ones: one base, one net value.
  n.ValoresNfse.BaseCalculo = v.BaseCalculo;
  n.ValoresNfse.Aliquota = v.Aliquota;
  n.ValoresNfse.ValorIss = v.ValorIss;
  n.ValoresNfse.ValorLiquidoNfse = v.ValorLiquidoNfse;

  n.PrestadorServico.RazaoSocial = Texto(l, "RazaoSocialPrestador");
  n.PrestadorServico.Contato.Email = Texto(l, "EmailPrestador");
  n.Tomador.RazaoSocial = Texto(l, "RazaoSocialTomador");
  n.Tomador.Contato.Email = Texto(l, "EmailTomador");

  TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
  if (Grupo(l, 2, "ChaveNFe")) {
    ip.InscricaoMunicipal = Texto(l, "InscricaoPrestador");
    n.Numero = Texto(l, "NumeroNFe");
    n.CodigoVerificacao = Texto(l, "CodigoVerificacao");
  }
  if (Grupo(l, 2, "ChaveRPS")) {
    // Read after ChaveNFe, so when both keys are present the provider's registration is the one
    // from the RPS key.
    ip.InscricaoMunicipal = Texto(l, "InscricaoPrestador");
    n.IdentificacaoRps.Numero = Texto(l, "NumeroRPS");
    n.IdentificacaoRps.Serie = Texto(l, "SerieRPS");
    n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
    // An ID that the note already has is kept; the number and the series must be set before one is
    // built from them.
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }
  // A provider may be a person: its CPF stands where a company's CNPJ would.
  if (Grupo(l, 2, "CPFCNPJPrestador")) ip.Cnpj = l.rCampoCNPJCPF();
  if (Grupo(l, 2, "EnderecoPrestador")) {
    TEndereco& e = n.PrestadorServico.Endereco;
    LerEnderecoSP(l, e);
    e.TipoLogradouro = Texto(l, "TipoLogradouro");
    // The name is looked up from the code that LerEnderecoSP has just stored, so it has to come
    // after that call.
    e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
  }
  if (Grupo(l, 2, "CPFCNPJTomador")) n.Tomador.IdentificacaoTomador.CpfCnpj = l.rCampoCNPJCPF();
  if (Grupo(l, 2, "EnderecoTomador")) {
    LerEnderecoSP(l, n.Tomador.Endereco);
    n.Tomador.Endereco.xMunicipio = NomeMunicipio(n.Tomador.Endereco.CodigoMunicipio);
  }
  return true;
}

}  // namespace NFSeRSP
