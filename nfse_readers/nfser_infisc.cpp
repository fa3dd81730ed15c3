// Infisc: the NFS-e as the provider issues it, forms 1.00 and 1.1.
#include "nfse_readers/nfser_infisc.h"

#include "dfe/base/dfe_conversao.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

using R = TnfseRegimeEspecialTributacao;

// Digits at fixed positions of dEmi ("yyyy-mm-dd") and hEmi ("hh:nn"). An
// absent date leaves the emission date as it was, an absent time is
// midnight; digits missing from a date or time that is there raise the
// integer conversion error.
void LerEmissao(TLeitor& l, TNFSe& n) {
  const std::string d = Texto(l, "dEmi");
  const std::string h = Texto(l, "hEmi");
  n.Competencia = d;
  if (d.empty()) return;
  auto parte = [](const std::string& t, size_t de, size_t n) {
    return tv::StrToInt(de < t.size() ? t.substr(de, n) : std::string());
  };
  const int hora = h.empty() ? 0 : parte(h, 0, 2);
  const int minuto = h.empty() ? 0 : parte(h, 3, 2);
  n.DataEmissao = tv::EncodeDateTime(parte(d, 0, 4), parte(d, 5, 2), parte(d, 8, 2), hora, minuto, 0, 0);
}

TnfseStatusRPS Anulada(TLeitor& l) {
  const std::string a = Texto(l, "anulada");
  return DFeConversao::MesmoCodigo(a, "S") ? TnfseStatusRPS::srCancelado : TnfseStatusRPS::srNormal;
}

// xLgr to CEP of `end`/`ender`, with the municipality's name.
void LerEnderecoInfisc(TLeitor& l, TEndereco& e) {
  e.Endereco = Texto(l, "xLgr");
  e.Numero = Texto(l, "nro");
  e.Complemento = Texto(l, "xCpl");
  e.Bairro = Texto(l, "xBairro");
  e.CodigoMunicipio = Texto(l, "cMun");
  e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
  e.UF = Texto(l, "UF");
  e.CEP = Texto(l, "CEP");
}

// The inverse of the form 1.1 writer's table: what it writes as "1", "2" and
// "3" reads back as a value that it writes the same way again.
void LerRegimeTributario(const std::string& codigo, R& regime) {
  if (codigo == "1") regime = R::retSimplesNacional;
  else if (codigo == "2") regime = R::retMicroempresarioEmpresaPP;
  else if (codigo == "3") regime = R::retLucroReal;
}

}  // namespace

bool TNFSeRInfisc::LerNFSeInfiscV100() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  VersaoXML = "1";

  if (Grupo(l, 1, "Id")) {
    n.CodigoVerificacao = Texto(l, "cNFS-e");
    n.NaturezaOperacao = NaturezaOperacao(l, "natOp");
    n.SeriePrestacao = Texto(l, "serie");
    n.Numero = Texto(l, "nNFS-e");
    LerEmissao(l, n);
    s.CodigoMunicipio = Texto(l, "cMunFG");
    n.ChaveNFSe = Texto(l, "refNF");
    n.Status = Anulada(l);
    n.InfID.ID = ZAVaUtil::SomenteDigitos(n.CodigoVerificacao);
    s.MunicipioIncidencia = tv::StrToIntDef(s.CodigoMunicipio, 0);
  }

  if (Grupo(l, 1, "emit")) {
    n.Prestador.Cnpj = Texto(l, "CNPJ");
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
    n.PrestadorServico.RazaoSocial = Texto(l, "xNome");
    n.Prestador.InscricaoMunicipal = Texto(l, "IM");
    n.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = n.Prestador.InscricaoMunicipal;
    n.PrestadorServico.NomeFantasia = Texto(l, "xFant");
    if (Grupo(l, 2, "end")) {
      LerEnderecoInfisc(l, n.PrestadorServico.Endereco);
      n.PrestadorServico.Contato.Telefone = Texto(l, "fone");
      n.PrestadorServico.Contato.Email = Texto(l, "xEmail");
    }
  }

  if (Grupo(l, 1, "TomS")) {
    n.Tomador.IdentificacaoTomador.CpfCnpj = l.rCampoCNPJCPF();
    n.Tomador.RazaoSocial = Texto(l, "xNome");
    n.Tomador.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "IM");
    if (Grupo(l, 2, "ender")) {
      LerEnderecoInfisc(l, n.Tomador.Endereco);
      n.Tomador.Contato.Telefone = Texto(l, "fone");
      n.Tomador.Contato.Email = Texto(l, "xEmail");
    }
  }

  for (int k = 1; !l.rExtrai(1, "det", {}, k).empty(); ++k) {
    if (!Grupo(l, 2, "serv")) continue;
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.Codigo = Texto(l, "cServ");
    i.Descricao = Texto(l, "xServ");
    i.Discriminacao = i.Codigo + " - " + i.Descricao;
    i.Quantidade = Dinheiro(l, "qTrib");
    i.ValorUnitario = Dinheiro(l, "vUnit");
    i.ValorServicos = Dinheiro(l, "vServ");
    i.DescontoIncondicionado = Dinheiro(l, "vDesc");
    i.BaseCalculo = Dinheiro(l, "vBCISS");
    i.Aliquota = Decimal(l, "pISS");
    i.ValorIss = Dinheiro(l, "vISS");
    i.ValorIr = Dinheiro(l, "vRetIRF");
    i.ValorPis = Dinheiro(l, "vRetLei10833-PIS-PASEP");
    i.ValorCofins = Dinheiro(l, "vRetLei10833-COFINS");
    i.ValorCsll = Dinheiro(l, "vRetLei10833-CSLL");
    i.ValorInss = Dinheiro(l, "vRetINSS");
  }

  if (Grupo(l, 1, "total")) {
    TValores& v = s.Valores;
    v.ValorServicos = Dinheiro(l, "vServ");
    v.DescontoIncondicionado = Dinheiro(l, "vDesc");
    v.ValorLiquidoNfse = Dinheiro(l, "vtLiq");
    if (Grupo(l, 2, "ISS")) {
      v.BaseCalculo = Dinheiro(l, "vBCISS");
      v.ValorIss = Dinheiro(l, "vISS");
      v.ValorIssRetido = Dinheiro(l, "vSTISS");
      if (v.ValorIssRetido > Currency()) {
        v.IssRetido = TnfseSituacaoTributaria::stRetencao;
        s.MunicipioIncidencia = tv::StrToIntDef(n.Tomador.Endereco.CodigoMunicipio, 0);
      }
    }
  }

  if (Grupo(l, 1, "Observacoes")) n.OutrasInformacoes = Texto(l, "xInf");
  return true;
}

bool TNFSeRInfisc::LerNFSeInfiscV11() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  VersaoXML = "1.1";

  l.Grupo = l.Arquivo;
  s.CodigoMunicipio = Texto(l, "infAdicLT");

  if (Grupo(l, 1, "Id")) {
    n.Numero = Texto(l, "nNFS-e");
    n.CodigoVerificacao = Texto(l, "cNFS-e");
    n.SeriePrestacao = Texto(l, "serie");
    n.ModeloNFSe = Texto(l, "mod");
    LerEmissao(l, n);
    n.Status = Anulada(l);
    bool ok = false;
    n.Cancelada = NFSeConversao::LetraParaSimNao(ok, Texto(l, "cancelada"));
    if (!ok) n.Cancelada = TnfseSimNao::snNao;
    n.MotivoCancelamento = Texto(l, "motCanc");
    n.InfID.ID = ZAVaUtil::SomenteDigitos(n.CodigoVerificacao);
    n.ChaveNFSe = Texto(l, "refNF");
    n.Producao = NFSeConversao::CodigoParaSimNao(ok, Texto(l, "ambienteEmi"));
    if (!ok) n.Producao = TnfseSimNao::snSim;
  }

  if (Grupo(l, 1, "prest")) {
    TIdentificacaoPrestador& p = n.Prestador;
    p.Cnpj = Texto(l, "CNPJ");
    p.InscricaoEstadual = Texto(l, "IE");
    n.PrestadorServico.RazaoSocial = Texto(l, "xNome");
    n.PrestadorServico.NomeFantasia = Texto(l, "xFant");
    p.InscricaoMunicipal = Texto(l, "IM");
    TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
    ip.Cnpj = p.Cnpj;
    ip.InscricaoMunicipal = p.InscricaoMunicipal;
    ip.InscricaoEstadual = p.InscricaoEstadual;
    n.PrestadorServico.Contato.Telefone = Texto(l, "fone");
    n.PrestadorServico.Contato.Email = Texto(l, "xEmail");
    LerRegimeTributario(Texto(l, "regimeTrib"), n.RegimeEspecialTributacao);
    if (Grupo(l, 2, "end")) {
      TEndereco& e = n.PrestadorServico.Endereco;
      LerEnderecoInfisc(l, e);
      e.CodigoPais = Inteiro(l, "cPais");
      e.xPais = Texto(l, "xPais");
    }
  }

  if (Grupo(l, 1, "TomS")) {
    TDadosTomador& t = n.Tomador;
    t.IdentificacaoTomador.CpfCnpj = l.rCampoCNPJCPF();
    t.RazaoSocial = Texto(l, "xNome");
    t.Contato.Email = Texto(l, "xEmail");
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "IE");
    t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "IM");
    t.Contato.Telefone = Texto(l, "fone");
    if (Grupo(l, 2, "ender")) {
      LerEnderecoInfisc(l, t.Endereco);
      t.Endereco.CodigoPais = Inteiro(l, "cPais");
      t.Endereco.xPais = Texto(l, "xPais");
    }
  }

  s.MunicipioIncidencia = 0;
  for (int k = 1; !l.rExtrai(1, "det", {}, k).empty(); ++k) {
    if (!Grupo(l, 2, "serv")) continue;
    if (s.MunicipioIncidencia == 0) s.MunicipioIncidencia = InteiroDoCampo(l, "localTributacao");
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.CodServ = Texto(l, "cServ");
    i.CodLCServ = Texto(l, "cLCServ");
    i.Descricao = Texto(l, "xServ");
    i.Discriminacao = i.CodServ + " - " + i.Descricao;
    i.Quantidade = Dinheiro(l, "qTrib");
    i.ValorUnitario = Dinheiro(l, "vUnit");
    i.ValorTotal = Dinheiro(l, "vServ");
    i.ValorServicos = i.ValorTotal;
    i.DescontoIncondicionado = Dinheiro(l, "vDesc");
    i.BaseCalculo = Dinheiro(l, "vBCISS");
    i.Aliquota = Decimal(l, "pISS");
    i.ValorIss = Dinheiro(l, "vISS");
    i.ValorIr = Dinheiro(l, "vRetIR");
    i.ValorPis = Dinheiro(l, "vRetPISPASEP");
    i.ValorCofins = Dinheiro(l, "vRetCOFINS");
    i.ValorCsll = Dinheiro(l, "vRetCSLL");
    i.ValorInss = Dinheiro(l, "vRetINSS");
    if (Grupo(l, 2, "ISSST")) {
      i.AlicotaISSST = Dinheiro(l, "pISSST");
      i.ValorISSST = Dinheiro(l, "vISSST");
    }
  }

  for (int k = 1; !l.rExtrai(1, "despesas", {}, k).empty(); ++k) {
    TDespesaCollectionItem& d = *n.Despesa.New();
    d.nItemDesp = Texto(l, "nItemDesp");
    d.xDesp = Texto(l, "xDesp");
    d.dDesp = Data(l, "dDesp");
    d.vDesp = Dinheiro(l, "vDesp");
  }

  if (Grupo(l, 1, "total")) {
    TValores& v = s.Valores;
    v.ValorServicos = Dinheiro(l, "vServ");
    v.DescontoIncondicionado = Dinheiro(l, "vDesc");
    v.ValorLiquidoNfse = Dinheiro(l, "vtLiq");
    v.ValorDespesasNaoTributaveis = Dinheiro(l, "vtDespesas");
    if (Grupo(l, 2, "ISS")) {
      v.BaseCalculo = Dinheiro(l, "vBCISS");
      v.ValorIss = Dinheiro(l, "vISS");
      v.ValorIssRetido = Dinheiro(l, "vSTISS");
      if (v.ValorIssRetido > Currency()) v.IssRetido = TnfseSituacaoTributaria::stRetencao;
    }
    if (Grupo(l, 2, "Ret")) {
      v.ValorIr = Dinheiro(l, "vRetIR");
      v.ValorPis = Dinheiro(l, "vRetPISPASEP");
      v.ValorCofins = Dinheiro(l, "vRetCOFINS");
      v.ValorCsll = Dinheiro(l, "vRetCSLL");
      v.ValorInss = Dinheiro(l, "vRetINSS");
    }
  }

  if (Grupo(l, 1, "transportadora")) {
    TDadosTransportadora& t = n.Transportadora;
    t.xNomeTrans = Texto(l, "xNomeTrans");
    t.xCpfCnpjTrans = Texto(l, "xCpfCnpjTrans");
    t.xInscEstTrans = Texto(l, "xInscEstTrans");
    t.xPlacaTrans = Texto(l, "xPlacaTrans");
    t.xEndTrans = Texto(l, "xEndTrans");
    t.xMunTrans = Texto(l, "xMunTrans");
    t.xUFTrans = Texto(l, "xUfTrans");
    t.cMunTrans = InteiroDoCampo(l, "cMunTrans");
    t.cPaisTrans = InteiroDoCampo(l, "cPaisTrans");
    // Only 0 and 1 name a payer; another code leaves the payer as it was.
    const int32_t frete = InteiroDoCampo(l, "vTipoFreteTrans");
    if (frete == 0) t.vTipoFreteTrans = TnfseFrete::tfPrestador;
    else if (frete == 1) t.vTipoFreteTrans = TnfseFrete::tfTomador;
  }

  if (Grupo(l, 1, "faturas")) {
    for (int k = 1; !l.rExtrai(2, "fat", {}, k).empty(); ++k) {
      TParcelasCollectionItem& p = *n.CondicaoPagamento.Parcelas.New();
      p.Parcela = InteiroDoCampo(l, "nFat");
      p.DataVencimento = Data(l, "dVenc");
      p.Valor = Dinheiro(l, "vFat");
    }
  }

  n.OutrasInformacoes.clear();
  for (int k = 1; !l.rExtrai(1, "infAdic", {}, k).empty(); ++k)
    n.OutrasInformacoes += Texto(l, "infAdic");
  return true;
}
