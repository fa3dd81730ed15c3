// CONAM: one routine reads both the RPS of the layout's writer and the
// issued note, which shares its shape (Reg20Item with Reg30 retentions).
// Dates are in the process's short date form, decimals with "," or ".".
// A function over the reader's state, declared where the front picks it
// (nfser_layouts.cpp).
#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_servicos.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace NFSeRCONAM {

// Copies one Reg20Item (or CompNfse) group into the note record and works out what the layout
// leaves open: the period, the ISS split and the net value. Everything goes through the reader's
// current group, so all fields of the note are taken before Reg30 is selected for the federal
// retentions. The retained ISS decides how the amounts divide between ValorIss, ValorIssRetido and
// ValorLiquidoNfse. When neither group is found the result is still true and the record stays as
// it was.
bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (!Grupo(l, 1, "Reg20Item") && !Grupo(l, 1, "CompNfse")) return true;

  n.Numero = Texto(l, "NumNf");
  n.SeriePrestacao = Texto(l, "SerNf");
  // DtEmi comes first and DtEmiNf only fills in for it. When both are empty, DataEmissao and
  // Competencia keep what the record already held.
  std::string emissao = Texto(l, "DtEmi");
  if (emissao.empty()) emissao = Texto(l, "DtEmiNf");
  if (!emissao.empty()) {
    n.DataEmissao = DataDoTexto(emissao);
    // No issue date gives no period (not "12/1899").
    n.Competencia = n.DataEmissao == 0 ? std::string() : tv::FormatDateTime("mm/yyyy", n.DataEmissao);
  }
  n.DataEmissaoRps = DataDoTexto(Texto(l, "DtEmiRps"));
  TDateTime gerada = 0;
  // A generation time that does not convert with the process settings is replaced by the current
  // time, so dhRecebimento then differs from one reading of the same document to the next.
  if (!tv::TryStrToDateTime(Texto(l, "DtHrGerNf"), gerada, tv::ProcessFormatSettings()))
    gerada = tv::Now();
  n.dhRecebimento = gerada;
  n.IdentificacaoRps.Numero = Texto(l, "NumRps");
  n.IdentificacaoRps.Serie = Texto(l, "SerRps");
  n.CodigoVerificacao = Texto(l, "CodVernf");
  const Currency issRetido = Dinheiro(l, "VlIssRet");
  n.OptanteSimplesNacional = Texto(l, "TipoTribPre") == "SN" ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  // "/  /" is the blank date mask, a filled element without a date. It is skipped like an empty
  // text, so it never reaches the conversion and DataOptanteSimplesNacional stays untouched.
  const std::string adesao = Texto(l, "DtAdeSN");
  if (!adesao.empty() && adesao != "/  /") n.DataOptanteSimplesNacional = DataDoTexto(adesao);

  TDadosPrestador& p = n.PrestadorServico;
  p.RazaoSocial = Texto(l, "RazSocPre");
  p.IdentificacaoPrestador.Cnpj = Texto(l, "CpfCnpjPre");
  p.IdentificacaoPrestador.InscricaoEstadual = Texto(l, "IEPr");
  p.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "CodCadBic");
  p.Endereco.Endereco = Texto(l, "LogPre");
  p.Endereco.Numero = Texto(l, "NumEndPre");
  p.Endereco.Bairro = Texto(l, "BairroPre");
  p.Endereco.Complemento = Texto(l, "ComplEndPre");
  p.Endereco.xMunicipio = Texto(l, "MunPre");
  p.Endereco.CEP = Texto(l, "CepPre");
  p.Endereco.UF = Texto(l, "SiglaUFPre");

  // VlNFS serves as the services amount and as the provisional net value; the net value is settled
  // again once the retention is known.
  const Currency valorNota = Dinheiro(l, "VlNFS");
  n.ValoresNfse.ValorLiquidoNfse = valorNota;
  v.ValorServicos = valorNota;
  n.ValoresNfse.Aliquota = Decimal(l, "AlqIss");
  v.Aliquota = n.ValoresNfse.Aliquota;
  const Currency iss = Dinheiro(l, "VlIss");
  n.ValoresNfse.ValorIss = iss;
  n.ValoresNfse.BaseCalculo = Dinheiro(l, "VlBasCalc");
  v.BaseCalculo = n.ValoresNfse.BaseCalculo;
  v.ValorDeducoes = Dinheiro(l, "VlDed");
  v.JustificativaDeducao = Texto(l, "DiscrDed");

  // Retained ISS moves the tax out of ValorIss and off the net value. With VlNFS 1000, VlIss 50
  // and VlIssRet 50, the service values get ValorIss 0, ValorIssRetido 50 and a net of 950, while
  // ValoresNfse.ValorIss keeps the 50. With VlIssRet 0 they get ValorIss 50 and a net of 1000.
  if (issRetido > Currency()) {
    v.IssRetido = TnfseSituacaoTributaria::stRetencao;
    v.ValorIssRetido = issRetido;
    v.ValorIss = Currency();
    v.ValorLiquidoNfse = v.ValorServicos - issRetido;
  } else {
    v.IssRetido = TnfseSituacaoTributaria::stNormal;
    v.ValorIssRetido = Currency();
    v.ValorIss = iss;
    v.ValorLiquidoNfse = valorNota;
  }
  // Replaces the VlNFS stored earlier, so that the note's values and the service values show the
  // same net.
  n.ValoresNfse.ValorLiquidoNfse = v.ValorLiquidoNfse;

  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = Texto(l, "RazSocTom");
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "CpfCnpjTom");
  t.Endereco.Endereco = Texto(l, "LogTom");
  t.Endereco.Numero = Texto(l, "NumEndTom");
  t.Endereco.Complemento = Texto(l, "ComplEndTom");
  t.Endereco.Bairro = Texto(l, "BairroTom");
  t.Endereco.xMunicipio = Texto(l, "MunTom");
  t.Endereco.UF = Texto(l, "SiglaUFTom");
  t.Endereco.CEP = Texto(l, "CepTom");
  s.ItemListaServico = Texto(l, "CodSrv");
  // The description tables are looked up by digits alone, so "14.01" is searched as "1401";
  // ItemListaServico keeps the text as written.
  const std::string digitos = ZAVaUtil::SomenteDigitos(s.ItemListaServico);
  s.xItemListaServico = r.TabServicosExt ? tv::ToAnsi(NFSeConversao::DescricaoDaTabServicos(digitos))
                                         : NFSeConversao::ItemListaServicoParaDescricao(digitos);
  s.Discriminacao = Texto(l, "DiscrSrv");
  n.Situacao = Texto(l, "SitNf");
  n.MotivoCancelamento = Texto(l, "MotivoCncNf");

  // From here on the current group is no longer the note, so any further note field has to be read
  // above this line.
  if (Grupo(l, 1, "Reg30")) {
    // Items are numbered from 1 and the loop ends at the first number that yields no group. These
    // amounts are only stored: the net value has already been set and takes off nothing but the
    // ISS.
    for (int k = 1; !l.rExtrai(1, "Reg30Item", {}, k).empty(); ++k) {
      const std::string sigla = Texto(l, "TributoSigla");
      // The two pointers pick the rate and amount fields for the tax; a sigla outside the list
      // leaves them null and the item is passed over. If a sigla occurs twice, the later item
      // wins.
      Currency* aliquota = nullptr;
      Currency* valor = nullptr;
      if (sigla == "IR") aliquota = &v.AliquotaIr, valor = &v.ValorIr;
      else if (sigla == "PIS") aliquota = &v.AliquotaPis, valor = &v.ValorPis;
      else if (sigla == "COFINS") aliquota = &v.AliquotaCofins, valor = &v.ValorCofins;
      else if (sigla == "CSLL") aliquota = &v.AliquotaCsll, valor = &v.ValorCsll;
      else if (sigla == "INSS") aliquota = &v.AliquotaInss, valor = &v.ValorInss;
      if (!aliquota) continue;
      *aliquota = Dinheiro(l, "TributoAliquota");
      *valor = Dinheiro(l, "TributoValor");
    }
  }
  // Needs IdentificacaoRps.Numero and Serie, so it has to stay after both have been read.
  n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  return true;
}

}  // namespace NFSeRCONAM
