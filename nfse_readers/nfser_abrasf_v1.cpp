// ABRASF version 1: the RPS (InfRps inside Rps) and the issued NFS-e, whose
// groups lie one level below the InfNfse (or Nfse) group that the common
// part found.
#include "nfse_readers/nfser_abrasf_v1.h"

#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;

namespace {

Currency Produto(Currency quantidade, Currency unitario) {
  return Currency::FromDouble(quantidade.ToDouble() * unitario.ToDouble());
}

// The values group as both version 1 documents write it; the rate as written.
void LerValores(TLeitor& l, TValores& v) {
  v.ValorServicos = Dinheiro(l, "ValorServicos");
  v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
  v.ValorPis = Dinheiro(l, "ValorPis");
  v.ValorCofins = Dinheiro(l, "ValorCofins");
  v.ValorInss = Dinheiro(l, "ValorInss");
  v.ValorIr = Dinheiro(l, "ValorIr");
  v.ValorCsll = Dinheiro(l, "ValorCsll");
  v.IssRetido = IssRetido(l, "IssRetido");
  v.ValorIss = Dinheiro(l, "ValorIss");
  v.OutrasRetencoes = Dinheiro(l, "OutrasRetencoes");
  v.BaseCalculo = Dinheiro(l, "BaseCalculo");
  v.Aliquota = Decimal(l, "Aliquota");
  v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
  v.ValorIssRetido = Dinheiro(l, "ValorIssRetido");
  v.DescontoCondicionado = Dinheiro(l, "DescontoCondicionado");
  v.DescontoIncondicionado = Dinheiro(l, "DescontoIncondicionado");
}

// The construction group under the name the provider writes it: the
// ABRASF 1.00 schema's ContrucaoCivil, unless the provider's types mend it.
const char* GrupoConstrucaoCivilDe(TnfseProvedor provedor) {
  return Traco::V1GrupoConstrucaoCivil.Contem(provedor) ? "ConstrucaoCivil" : "ContrucaoCivil";
}

}  // namespace

bool TNFSeRABRASFv1::LerRpsABRASFv1() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (!Grupo(l, 2, "InfRps") && !Grupo(l, 1, "Rps")) return true;
  n.DataEmissaoRps = Data(l, "DataEmissao");
  if (Grupo(l, 1, "InfRps")) n.DataEmissao = DataHora(l, "DataEmissao");

  n.NaturezaOperacao = NaturezaOperacao(l, "NaturezaOperacao");
  n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
  n.OptanteSimplesNacional = SimNao(l, "OptanteSimplesNacional");
  n.IncentivadorCultural = SimNao(l, "IncentivadorCultural");
  n.Status = StatusRps(l, "Status");
  n.OutrasInformacoes = Texto(l, "OutrasInformacoes");

  if (Grupo(l, 3, 2, "IdentificacaoRps")) {
    n.IdentificacaoRps.Numero = Texto(l, "Numero");
    n.IdentificacaoRps.Serie = Texto(l, "Serie");
    n.IdentificacaoRps.Tipo = TipoRps(l, "Tipo");
    n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }
  if (Grupo(l, 3, 2, "RpsSubstituido")) {
    n.RpsSubstituido.Numero = Texto(l, "Numero");
    n.RpsSubstituido.Serie = Texto(l, "Serie");
    n.RpsSubstituido.Tipo = TipoRps(l, "Tipo");
  }

  if (Grupo(l, 3, 2, "Servico")) {
    s.CodigoCnae = Texto(l, "CodigoCnae");
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacaoMunicipio");
    s.Discriminacao = Texto(l, "Discriminacao");
    s.Descricao.clear();
    s.CodigoMunicipio = Texto(l, "MunicipioPrestacaoServico");
    if (s.CodigoMunicipio.empty()) s.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    LerItemListaServico();
    s.CodigoMunicipio = CompletarCodigoMunicipio(s.CodigoMunicipio);
    if (Grupo(l, 4, 3, "Valores")) {
      LerValores(l, v);
      v.ValorTotalRecebido = Dinheiro(l, "ValorTotalRecebido");
      // These providers write the rate as a fraction, or already in percent.
      if (Traco::LerRpsV1AliquotaFracao.Contem(Provedor)) v.Aliquota = EmPercentual(v.Aliquota);
    }
    if (Traco::LerRpsV1ItensServico.Contem(Provedor)) {
      for (int k = 1; !l.rExtrai(4, "ItensServico", "", k).empty(); ++k) {
        TItemServicoCollectionItem& item = *s.ItemServico.New();
        item.Descricao = Texto(l, "Descricao");
        item.Quantidade = Dinheiro(l, "Quantidade");
        item.ValorUnitario = Dinheiro(l, "ValorUnitario");
        item.ValorTotal = Dinheiro(l, "ValorTotal");
        if (item.ValorTotal.IsZero()) item.ValorTotal = Produto(item.Quantidade, item.ValorUnitario);
      }
    }
  }

  if (Grupo(l, 3, 2, "Prestador")) {
    n.Prestador.Cnpj = Texto(l, "Cnpj");
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
    n.Prestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
  }

  if (Grupo(l, 3, "Tomador") || Grupo(l, 3, "TomadorServico") || Grupo(l, 2, "Tomador") ||
      Grupo(l, 2, "TomadorServico")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "RazaoSocial");
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
    LerEnderecoRps(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = n.PrestadorServico.Endereco.UF;
    if (Grupo(l, 4, 3, "IdentificacaoTomador")) {
      t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      if (Grupo(l, 5, "CpfCnpj")) t.IdentificacaoTomador.CpfCnpj = CpfOuCnpj(l);
    }
    if (Grupo(l, 4, "Contato")) LerContato(l, t.Contato);
  }

  if (Grupo(l, 3, "IntermediarioServico")) {
    n.IntermediarioServico.RazaoSocial = Texto(l, "RazaoSocial");
    n.IntermediarioServico.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (Grupo(l, 4, "CpfCnpj")) n.IntermediarioServico.CpfCnpj = CpfOuCnpj(l);
  }
  if (Grupo(l, 3, GrupoConstrucaoCivilDe(Provedor))) {
    n.ConstrucaoCivil.CodigoObra = Texto(l, "CodigoObra");
    n.ConstrucaoCivil.Art = Texto(l, "Art");
  }
  return true;
}

bool TNFSeRABRASFv1::LerNFSeABRASFv1() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  const int b = FNivel;
  auto digitosCpfOuCnpj = [&]() {
    std::string r = ZAVaUtil::SomenteDigitos(Texto(l, "Cpf"));
    if (r.empty()) r = ZAVaUtil::SomenteDigitos(Texto(l, "Cnpj"));
    return r;
  };

  if (Traco::LerNFSeV1NumeroRps.Contem(Provedor)) {
    n.IdentificacaoRps.Numero = Texto(l, "NumeroRps");
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  } else if (Grupo(l, b + 1, "IdentificacaoRps")) {
    n.IdentificacaoRps.Numero = Texto(l, "Numero");
    n.IdentificacaoRps.Serie = Texto(l, "Serie");
    n.IdentificacaoRps.Tipo = TipoRps(l, "Tipo");
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }

  if (Traco::LerNFSeV1ValoresNfse.Contem(Provedor)) {
    if (Grupo(l, b + 1, "ValoresNfse")) {
      v.BaseCalculo = Dinheiro(l, "BaseCalculo");
      v.Aliquota = Decimal(l, "Aliquota");
      v.ValorIss = Dinheiro(l, "ValorIss");
      v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
      if (v.ValorLiquidoNfse <= Currency()) v.ValorLiquidoNfse = v.ValorIss;
    }
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacao");
  }

  if (Grupo(l, b + 1, "Servico")) {
    LerItemListaServico();
    s.CodigoCnae = Texto(l, "CodigoCnae");
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacaoMunicipio");
    s.Discriminacao = Texto(l, "Discriminacao");
    s.Descricao.clear();
    s.CodigoMunicipio =
        Texto(l, Traco::LerNFSeV1MunicipioPrestacao.Contem(Provedor) ? "MunicipioPrestacaoServico" : "CodigoMunicipio");
    if (Grupo(l, b + 2, "Valores")) {
      LerValores(l, v);
      // These providers write the rate as a fraction, or already in percent.
      if (Traco::LerNFSeV1AliquotaFracao.Contem(Provedor)) v.Aliquota = EmPercentual(v.Aliquota);
      if (v.Aliquota == 0) v.Aliquota = Decimal(l, "AliquotaServicos");
    }
    CalcularLiquidoEBase(v);
    if (Traco::LerNFSeV1ItensServico.Contem(Provedor)) {
      for (int k = 1; !l.rExtrai(b + 2, "ItensServico", "", k).empty(); ++k) {
        TItemServicoCollectionItem& item = *s.ItemServico.New();
        item.Descricao = Texto(l, "Descricao");
        item.Quantidade = Currency::FromInt(Inteiro(l, "Quantidade"));
        item.ValorUnitario = Dinheiro(l, "ValorUnitario");
        item.ValorTotal = Produto(item.Quantidade, item.ValorUnitario);
      }
    }
  }

  if (Grupo(l, b + 1, "PrestadorServico")) {
    TDadosPrestador& ps = n.PrestadorServico;
    ps.RazaoSocial = Texto(l, "RazaoSocial");
    ps.NomeFantasia = Texto(l, "NomeFantasia");
    LerEndereco(l, ps.Endereco);
    if (Grupo(l, b + 2, "IdentificacaoPrestador")) {
      ps.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      ps.IdentificacaoPrestador.Cnpj = ZAVaUtil::SomenteDigitos(Texto(l, "Cnpj"));
      if (ps.IdentificacaoPrestador.Cnpj.empty() && Grupo(l, b + 3, "CpfCnpj"))
        ps.IdentificacaoPrestador.Cnpj = digitosCpfOuCnpj();
    }
    if (Grupo(l, b + 2, "Contato")) LerContato(l, ps.Contato);
  }

  if (Grupo(l, b + 1, "Tomador") || Grupo(l, b + 1, "TomadorServico")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "RazaoSocial");
    t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
    LerEndereco(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = n.PrestadorServico.Endereco.UF;
    if (Grupo(l, b + 2, "IdentificacaoTomador")) {
      t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      if (Grupo(l, b + 3, "CpfCnpj")) {
        std::string doc = digitosCpfOuCnpj();
        // A number written straight into CpfCnpj.
        if (doc.empty()) doc = ZAVaUtil::SomenteDigitos(Texto(l, "CpfCnpj"));
        t.IdentificacaoTomador.CpfCnpj = doc;
      }
    }
    if (Grupo(l, b + 2, "Contato")) LerContato(l, t.Contato);
  }

  if (Grupo(l, b + 1, "IntermediarioServico")) {
    n.IntermediarioServico.RazaoSocial = Texto(l, "RazaoSocial");
    n.IntermediarioServico.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (Grupo(l, b + 2, "CpfCnpj")) n.IntermediarioServico.CpfCnpj = digitosCpfOuCnpj();
  }
  if (Grupo(l, b + 1, "OrgaoGerador")) {
    n.OrgaoGerador.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    n.OrgaoGerador.Uf = Texto(l, "Uf");
  }
  if (Grupo(l, b + 1, GrupoConstrucaoCivilDe(Provedor))) {
    n.ConstrucaoCivil.CodigoObra = Texto(l, "CodigoObra");
    n.ConstrucaoCivil.Art = Texto(l, "Art");
  }

  if (Traco::LerNFSeV1CondicaoPagamento.Contem(Provedor) && Grupo(l, b + 1, "CondicaoPagamento")) {
    TCondicaoPagamento& c = n.CondicaoPagamento;
    bool ok = false;
    c.Condicao = NFSeConversao::NomeParaCondicaoPagamento(ok, Texto(l, "Condicao"));
    c.QtdParcela = Inteiro(l, "QtdParcela");
    c.Parcelas.Clear();
    for (int k = 1; !l.rExtrai(b + 2, "Parcelas", "", k).empty(); ++k) {
      TParcelasCollectionItem& p = *c.Parcelas.New();
      p.Parcela = Inteiro(l, "Parcela");
      p.DataVencimento = DataHora(l, "DataVencimento");
      p.Valor = Dinheiro(l, "Valor");
    }
  }
  return true;
}
