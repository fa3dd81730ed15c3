// Governa: the identifying fields of an RPS batch of the layout's writer,
// and the NFS-e of the provider's query answer. Money and quantities are in
// the process's number form ("10,00").
// Functions over the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "helpers/date_time.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

void LerIdentificacao(TLeitor& l, TNFSe& n) {
  n.Prestador.InscricaoMunicipal = Texto(l, "CodCadBic");
  n.Prestador.ChaveAcesso = Texto(l, "ChvAcs");
}

Currency Moeda(TLeitor& l, std::string_view tag) {
  const std::string t = Texto(l, tag);
  return MoedaDoCampo(NumeroDoTexto(t), tag, t);
}

}  // namespace

namespace NFSeRGoverna {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  Grupo(l, 1, "LoteRps");
  n.dhRecebimento = tv::Date();
  LerIdentificacao(l, n);
  n.CodigoVerificacao = Texto(l, "CodVer");
  n.IdentificacaoRps.Numero = Texto(l, "NumRps");
  return true;
}

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  n.dhRecebimento = tv::Date();

  // The group that the front cut (RetornoConsultaRPS), or nothing.
  LerIdentificacao(l, n);
  n.Numero = Texto(l, "NumNot");
  n.IdentificacaoRps.Numero = Texto(l, "NumRps");
  n.CodigoVerificacao = Texto(l, "CodVer");

  if (!Grupo(l, 1, "Nfse")) return true;
  n.Numero = Texto(l, "NumNot");
  n.IdentificacaoRps.Numero = Texto(l, "NumRps");
  n.CodigoVerificacao = Texto(l, "CodVer");
  TDadosPrestador& p = n.PrestadorServico;
  p.RazaoSocial = Texto(l, "RzSocialPr");
  p.IdentificacaoPrestador.Cnpj = Texto(l, "CNPJPr");
  p.IdentificacaoPrestador.InscricaoEstadual = Texto(l, "IEPr");
  p.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "CodCadBic");
  p.Endereco.Endereco = Texto(l, "EndLogradouroPr");
  p.Endereco.Numero = Texto(l, "EndNumeroPr");
  p.Endereco.Bairro = Texto(l, "EndBairroPr");
  p.Endereco.Complemento = Texto(l, "EndComplPr");
  p.Endereco.xMunicipio = Texto(l, "EndCidadePr");
  p.Endereco.CEP = Texto(l, "EndCEPPr");
  p.Endereco.UF = Texto(l, "EndUFPr");
  v.ValorServicos = Moeda(l, "VlrUnt");
  v.ValorPis = Moeda(l, "VlrPIS");
  v.ValorCofins = Moeda(l, "VlrCofins");
  v.ValorInss = Moeda(l, "VlrINSS");
  v.ValorIr = Moeda(l, "VlrIR");
  n.DataEmissao = Data(l, "DtemiNfse");
  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = Texto(l, "NomTmd");
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "NumDocTmd");
  n.TipoRecolhimento = Texto(l, "TipRec");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
  n.OutrasInformacoes = Texto(l, "Obs");
  t.Endereco.Endereco = Texto(l, "DesEndTmd");
  t.Endereco.Bairro = Texto(l, "NomBaiTmd");
  t.Endereco.xMunicipio = Texto(l, "NomCidTmd");
  t.Endereco.UF = Texto(l, "CodEstTmd");
  t.Endereco.CEP = Texto(l, "CEPTmd");
  n.Competencia = Texto(l, "DtemiNfse");
  s.CodigoCnae = Texto(l, "CodAti");
  s.Discriminacao = Texto(l, "DesSvc");
  s.Descricao = Texto(l, "DescricaoServ");

  // The net value is the sum of this reading's items, so that reading the
  // note again gives the same value.
  Currency soma;
  bool itens = false;
  for (int k = 1; !l.rExtrai(1, "ItemNfse", {}, k).empty(); ++k) {
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.Descricao = Texto(l, "DesSvc");
    const std::string textoQuantidade = Texto(l, "QdeSvc");
    const std::string textoUnitario = Texto(l, "VlrUnt");
    const double quantidade = NumeroDoTexto(textoQuantidade);
    const double unitario = NumeroDoTexto(textoUnitario);
    i.Quantidade = MoedaDoCampo(quantidade, "QdeSvc", textoQuantidade);
    i.ValorUnitario = MoedaDoCampo(unitario, "VlrUnt", textoUnitario);
    i.ValorTotal = Currency::FromDouble(quantidade * unitario);
    soma += i.ValorTotal;
    itens = true;
  }
  if (itens) v.ValorLiquidoNfse = soma;
  return true;
}

}  // namespace NFSeRGoverna
