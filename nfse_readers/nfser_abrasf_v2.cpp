// ABRASF version 2: the RPS and the issued NFS-e. The RPS nests its
// declaration in an outer Rps whose cut ends at the inner Rps, so most groups
// are found through their second level; the NFS-e is read both nested
// (InfNfse holding the declaration) and flat (InfNfse holding the groups).
#include "nfse_readers/nfser_abrasf_v2.h"

#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;

namespace {

// "YYYY/MM" from a competence written as the year and a one- or two-digit month.
std::string CompetenciaSigCorp(const std::string& c) {
  if (c.empty()) return {};
  std::string mes = c.size() > 4 ? c.substr(4, 2) : std::string();
  if (mes.size() == 1) mes = "0" + mes;
  return c.substr(0, 4) + "/" + mes;
}

}  // namespace

bool TNFSeRABRASFv2::LerRpsABRASFv2() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (Grupo(l, 2, "ValoresServico")) {
    v.ValorServicos = Dinheiro(l, "ValorServicos");
    v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
    v.ValorIss = Dinheiro(l, "ValorIss");
  }

  if (Grupo(l, 2, "ListaServicos")) {
    v.IssRetido = IssRetido(l, "IssRetido");
    s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
    LerItemListaServico();
    s.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    s.CodigoPais = Inteiro(l, "CodigoPais");
    s.ExigibilidadeISS = ExigibilidadeISS(l, "ExigibilidadeISS");
    s.MunicipioIncidencia = Inteiro(l, "MunicipioIncidencia");
    v.Aliquota = Decimal(l, "Aliquota");
    for (int k = 1; k <= 10; ++k) {
      if (l.rExtrai(2, "Servico", "", k).empty()) break;
      TItemServicoCollectionItem& item = *s.ItemServico.New();
      item.Descricao = Texto(l, "Discriminacao");
      if (Grupo(l, 3, "Valores")) {
        item.ValorServicos = Dinheiro(l, "ValorServicos");
        item.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
        item.ValorIss = Dinheiro(l, "ValorIss");
        item.Aliquota = Decimal(l, "Aliquota");
        item.BaseCalculo = Dinheiro(l, "BaseCalculo");
      }
    }
  }

  if (!Grupo(l, 2, 1, "InfDeclaracaoPrestacaoServico")) return true;
  n.Competencia = Competencia(l, Provedor, true);
  n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
  n.OptanteSimplesNacional = SimNao(l, "OptanteSimplesNacional");
  n.IncentivadorCultural = SimNao(l, "IncentivoFiscal");
  if (Traco::LerProducao.Contem(Provedor)) n.Producao = SimNao(l, "Producao");

  if (Grupo(l, 3, 2, "Rps")) {
    n.DataEmissaoRps = Data(l, "DataEmissao");
    n.DataEmissao = n.DataEmissaoRps;
    n.Status = StatusRps(l, "Status");
    if (Grupo(l, 3, "IdentificacaoRps")) {
      n.IdentificacaoRps.Numero = Texto(l, "Numero");
      n.IdentificacaoRps.Serie = Texto(l, "Serie");
      n.IdentificacaoRps.Tipo = TipoRps(l, "Tipo");
      n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
    }
  }

  if (Grupo(l, 3, 2, "Servico")) {
    v.IssRetido = IssRetido(l, "IssRetido");
    s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
    s.CodigoCnae = Texto(l, "CodigoCnae");
    LerItemListaServico();
    s.Discriminacao = Texto(l, "Discriminacao");
    s.Descricao.clear();
    s.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    s.CodigoPais = Inteiro(l, "CodigoPais");
    s.ExigibilidadeISS =
        ExigibilidadeISS(l, Traco::LerExigibilidadeSemISS.Contem(Provedor) ? "Exigibilidade" : "ExigibilidadeISS");
    s.MunicipioIncidencia = Inteiro(l, "MunicipioIncidencia");
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacaoMunicipio");

    if (Grupo(l, 4, 3, "Valores")) {
      v.ValorServicos = Dinheiro(l, "ValorServicos");
      v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
      v.ValorPis = Dinheiro(l, "ValorPis");
      v.ValorIss = Dinheiro(l, "ValorIss");
      v.Aliquota = Decimal(l, "Aliquota");
      v.OutrasRetencoes = Dinheiro(l, "OutrasRetencoes");
      v.ValorCofins = Dinheiro(l, "ValorCofins");
      v.ValorInss = Dinheiro(l, "ValorInss");
      v.ValorIr = Dinheiro(l, "ValorIr");
      v.ValorCsll = Dinheiro(l, "ValorCsll");
      v.DescontoIncondicionado = Dinheiro(l, "DescontoIncondicionado");
      v.DescontoCondicionado = Dinheiro(l, "DescontoCondicionado");
      // These providers write no retained amount: it is the ISS when retained.
      if (Traco::LerRpsV2IssRetidoDoIss.Contem(Provedor)) {
        v.ValorIssRetido = v.IssRetido == TnfseSituacaoTributaria::stRetencao
                               ? Dinheiro(l, "ValorIss")
                               : Currency();
      } else {
        v.ValorIssRetido = Dinheiro(l, "ValorIssRetido");
      }
      CalcularLiquidoEBase(v);
    }
  }

  if (Grupo(l, 3, 2, "Prestador")) {
    TIdentificacaoPrestador& id = n.PrestadorServico.IdentificacaoPrestador;
    id.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    n.Prestador.InscricaoMunicipal = id.InscricaoMunicipal;
    if (VersaoNFSe != TVersaoNFSe::ve100 && !Traco::LerRpsV2PrestadorCpfCnpj.Contem(Provedor)) {
      id.Cnpj = Texto(l, "Cnpj");
    } else if (Grupo(l, 4, 3, "CpfCnpj")) {
      id.Cnpj = CpfOuCnpj(l);
    }
    n.Prestador.Cnpj = id.Cnpj;
  }

  if (!Grupo(l, 3, "Tomador") && !Grupo(l, 3, "TomadorServico") && !Grupo(l, 2, "Tomador") &&
      !Grupo(l, 2, "TomadorServico"))
    return true;
  TDadosTomador& t = n.Tomador;
  TEndereco& e = t.Endereco;
  t.RazaoSocial = Texto(l, "RazaoSocial");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
  LerEnderecoRps(l, e, "CodigoMunicipioIBGE");
  if (e.UF.empty()) e.UF = n.PrestadorServico.Endereco.UF;
  e.CodigoPais = Inteiro(l, "CodigoPais");

  if (Grupo(l, 4, 3, "IdentificacaoTomador")) {
    t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (Grupo(l, 5, 4, "CpfCnpj")) t.IdentificacaoTomador.CpfCnpj = CpfOuCnpj(l);
  }
  if (Grupo(l, 4, 3, "Contato")) LerContato(l, t.Contato);
  return true;
}

bool TNFSeRABRASFv2::LerNFSeABRASFv2() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  TDadosPrestador& ps = n.PrestadorServico;

  if (Grupo(l, 3, "ValoresNfse")) {
    TValoresNfse& vn = n.ValoresNfse;
    vn.BaseCalculo = Dinheiro(l, "BaseCalculo");
    vn.Aliquota = Decimal(l, "Aliquota");
    vn.ValorIss = Dinheiro(l, "ValorIss");
    vn.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
    if (Traco::LerNFSeV2ValoresDoNfse.Contem(Provedor)) {
      v.BaseCalculo = vn.BaseCalculo;
      v.Aliquota = vn.Aliquota;
      v.ValorIss = vn.ValorIss;
      v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
      if (Traco::LerNFSeV2ServicosDoLiquido.Contem(Provedor)) v.ValorServicos = vn.ValorLiquidoNfse;
    }
  }

  if (Grupo(l, 3, "PrestadorServico") || Grupo(l, 3, "DadosPrestador") || Grupo(l, 3, "Prestador")) {
    ps.RazaoSocial = Texto(l, "RazaoSocial");
    ps.NomeFantasia = Texto(l, "NomeFantasia");
    LerEndereco(l, ps.Endereco);
    ps.Endereco.CodigoPais = Inteiro(l, "CodigoPais");
    if (Grupo(l, 4, "IdentificacaoPrestador")) {
      ps.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      ps.IdentificacaoPrestador.Cnpj = Texto(l, "Cnpj");
      if (ps.IdentificacaoPrestador.Cnpj.empty() && Grupo(l, 5, "CpfCnpj"))
        ps.IdentificacaoPrestador.Cnpj = CpfOuCnpj(l);
    }
    if (Grupo(l, 4, "Contato")) LerContato(l, ps.Contato);
  }
  if (Grupo(l, 3, "EnderecoPrestadorServico")) {
    LerEndereco(l, ps.Endereco);
    ps.Endereco.CodigoPais = Inteiro(l, "CodigoPais");
  }
  if (Grupo(l, 3, "ContatoPrestadorServico")) LerContato(l, ps.Contato);

  if (Grupo(l, 3, "OrgaoGerador")) {
    n.OrgaoGerador.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    n.OrgaoGerador.Uf = Texto(l, "Uf");
  }
  if (Grupo(l, 3, "ConstrucaoCivil")) {
    n.ConstrucaoCivil.CodigoObra = Texto(l, "CodigoObra");
    n.ConstrucaoCivil.Art = Texto(l, "Art");
  }
  if (Grupo(l, 3, "Intermediario")) n.IntermediarioServico.CpfCnpj = Texto(l, "Cnpj");

  const bool declaracao =
      Grupo(l, 3, "InfDeclaracaoPrestacaoServico") || Grupo(l, 3, "DeclaracaoPrestacaoServico");
  const int r = declaracao ? 4 : 3;
  const TLeitorTexto grupoDeclaracao = declaracao ? l.Grupo : TLeitorTexto();
  if (Traco::LerNFSeV2IdDaDeclaracao.Contem(Provedor)) {
    std::string id = l.rAtributo("Id");
    if (id.empty()) id = l.rAtributo("id");
    n.InfID.ID = id;
  }
  // Without a declaration group these fields stand in InfNfse, where the
  // common part has read them already: only what InfNfse states replaces them.
  if (!declaracao) l.Grupo = l.Nivel(2);
  auto presente = [&](std::string_view tag) { return declaracao || !Texto(l, tag).empty(); };
  if (presente("Competencia")) {
    n.Competencia = Traco::LerNFSeV2CompetenciaAnoMes.Contem(Provedor)
                        ? CompetenciaSigCorp(Texto(l, "Competencia"))
                        : Competencia(l, Provedor, false);
  }
  if (presente("RegimeEspecialTributacao"))
    n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
  if (presente("OptanteSimplesNacional"))
    n.OptanteSimplesNacional = SimNao(l, "OptanteSimplesNacional");
  if (presente("IncentivoFiscal")) n.IncentivadorCultural = SimNao(l, "IncentivoFiscal");
  if (Traco::LerProducao.Contem(Provedor) && presente("Producao")) n.Producao = SimNao(l, "Producao");

  auto lerIdentificacao = [&]() {
    n.IdentificacaoRps.Numero = Texto(l, "Numero");
    n.IdentificacaoRps.Serie = Texto(l, "Serie");
    n.IdentificacaoRps.Tipo =
        Traco::LerNFSeV2TipoSempreRps.Contem(Provedor) ? TnfseTipoRPS::trRPS : TipoRps(l, "Tipo");
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  };
  auto lerSubstituido = [&]() {
    n.RpsSubstituido.Numero = Texto(l, "Numero");
    n.RpsSubstituido.Serie = Texto(l, "Serie");
    n.RpsSubstituido.Tipo = TipoRps(l, "Tipo");
  };
  if (!Traco::LerNFSeV2RpsNaDeclaracao.Contem(Provedor) && Grupo(l, r, "Rps")) {
    n.DataEmissaoRps =
        Traco::LerNFSeV2EmissaoRpsPorForma.Contem(Provedor) ? DataEmissaoPorForma(l, "DataEmissao")
                                                             : Data(l, "DataEmissao");
    n.Status = StatusRps(l, "Status");
    if (Grupo(l, r + 1, "IdentificacaoRps")) lerIdentificacao();
    if (Grupo(l, r + 1, "RpsSubstituido")) lerSubstituido();
  } else {
    l.Grupo = Traco::LerNFSeV2RpsNaDeclaracao.Contem(Provedor) ? grupoDeclaracao : TLeitorTexto();
    n.DataEmissaoRps = Data(l, "DataEmissao");
    n.Status = StatusRps(l, "Status");
    if (Traco::LerNFSeV2NumeroRpsDaNFSe.Contem(Provedor)) {
      if (Grupo(l, r, "InfNfse")) n.IdentificacaoRps.Numero = Texto(l, "NumeroRps");
    } else if (Grupo(l, r, "IdentificacaoRps")) {
      lerIdentificacao();
    }
    if (Grupo(l, r, "RpsSubstituido")) lerSubstituido();
  }

  n.Cancelada = n.Status == TnfseStatusRPS::srCancelado ? TnfseSimNao::snSim : TnfseSimNao::snNao;

  if (Traco::LerNFSeV2IssRetidoDaNFSe.Contem(Provedor) && FNivel >= 1 && Grupo(l, FNivel, "IssRetido")) {
    v.IssRetido = IssRetido(l, "IssRetido", Provedor);
    bool ok = false;
    s.ResponsavelRetencao = NFSeConversao::CodigoParaResponsavelRetencao(ok, "");
    // That cut took the NFS-e group's level: it is cut again, so that a flat
    // NFS-e keeps its service, provider and taker groups.
    if (FNivel == 2) {
      Grupo(l, 2, "InfNfse");
    } else if (!Grupo(l, 1, "InfNfse")) {
      Grupo(l, 1, "Nfse");
    }
  }

  if (Traco::LerNFSeV2VariosServicos.Contem(Provedor)) {
    s.ItemServico.Clear();
    for (int k = 1; !l.rExtrai(r, "Servico", "", k).empty(); ++k) {
      LerItemListaServico();
      TItemServicoCollectionItem& item = *s.ItemServico.New();
      v.IssRetido = IssRetido(l, "IssRetido");
      item.Descricao = Texto(l, "Discriminacao");
      s.CodigoMunicipio = Texto(l, "CodigoMunicipio");
      s.ExigibilidadeISS = ExigibilidadeISS(l, "ExigibilidadeISS");
      s.MunicipioIncidencia = Inteiro(l, "MunicipioIncidencia");
      s.CodigoCnae = Texto(l, "CodigoCnae");
      s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacaoMunicipio");
      s.CodigoPais = Inteiro(l, "CodigoPais");
      s.NumeroProcesso = Texto(l, "NumeroProcesso");
      s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
      if (Grupo(l, r + 1, "Valores")) {
        item.Quantidade = Currency::FromInt(1);
        item.ValorServicos = Dinheiro(l, "ValorServicos");
        item.ValorUnitario = item.ValorServicos;
        item.ValorTotal = item.ValorServicos;
        item.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
        item.ValorIss = Dinheiro(l, "ValorIss");
        item.Aliquota = Decimal(l, "Aliquota");
        item.BaseCalculo = Dinheiro(l, "BaseCalculo");
        item.DescontoIncondicionado = Dinheiro(l, "DescontoIncondicionado");
        item.DescontoCondicionado = Dinheiro(l, "DescontoCondicionado");
        item.ValorPis = Dinheiro(l, "ValorPis");
        item.ValorCofins = Dinheiro(l, "ValorCofins");
        item.ValorInss = Dinheiro(l, "ValorInss");
        item.ValorIr = Dinheiro(l, "ValorIr");
        item.ValorCsll = Dinheiro(l, "ValorCsll");
        item.ValorTaxaTurismo = Dinheiro(l, "ValorTTS");
        item.QuantidadeDiaria = Dinheiro(l, "QuantDiarias");
      }
    }
    for (int i = 0; i < s.ItemServico.Count(); ++i) {
      const TItemServicoCollectionItem& item = *s.ItemServico.Items(i);
      v.ValorDeducoes += item.ValorDeducoes;
      v.ValorPis += item.ValorPis;
      v.ValorCofins += item.ValorCofins;
      v.ValorIr += item.ValorIr;
      v.ValorCsll += item.ValorCsll;
      v.ValorInss += item.ValorInss;
    }
  } else if (Grupo(l, r, "Servico")) {
    if (!Traco::LerNFSeV2IssRetidoDaNFSe.Contem(Provedor)) {
      v.IssRetido = IssRetido(l, "IssRetido");
      s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
    }
    LerItemListaServico();
    s.CodigoCnae = Texto(l, "CodigoCnae");
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoTributacaoMunicipio");
    s.Discriminacao = Texto(l, "Discriminacao");
    s.Descricao = Texto(l, "Descricao");
    s.CodigoMunicipio = Texto(l, "CodigoMunicipio");
    s.CodigoPais = Inteiro(l, "CodigoPais");
    s.ExigibilidadeISS =
        ExigibilidadeISS(l, Traco::LerExigibilidadeSemISS.Contem(Provedor) ? "Exigibilidade" : "ExigibilidadeISS");
    s.MunicipioIncidencia = Inteiro(l, "MunicipioIncidencia");
    if (s.MunicipioIncidencia == 0) s.MunicipioIncidencia = Inteiro(l, "CodigoMunicipio");

    if (Grupo(l, r + 1, "Valores")) {
      v.ValorServicos = Dinheiro(l, "ValorServicos");
      v.ValorDeducoes = Dinheiro(l, "ValorDeducoes");
      v.ValorPis = Dinheiro(l, "ValorPis");
      v.ValorCofins = Dinheiro(l, "ValorCofins");
      v.ValorInss = Dinheiro(l, "ValorInss");
      v.ValorIr = Dinheiro(l, "ValorIr");
      v.ValorCsll = Dinheiro(l, "ValorCsll");
      v.OutrasRetencoes = Dinheiro(l, "OutrasRetencoes");
      if (v.ValorIss.IsZero()) v.ValorIss = Dinheiro(l, "ValorIss");
      if (v.Aliquota == 0) v.Aliquota = Decimal(l, "Aliquota");
      if (v.Aliquota == 0) v.Aliquota = Decimal(l, "AliquotaServicos");
      if (Traco::LerNFSeV2AliquotaFracao.Contem(Provedor)) v.Aliquota = EmPercentual(v.Aliquota);
      // These providers write no retained amount: it is the ISS when retained.
      if (Traco::LerNFSeV2IssRetidoDoIss.Contem(Provedor)) {
        v.ValorIssRetido = v.IssRetido == TnfseSituacaoTributaria::stRetencao
                               ? Dinheiro(l, "ValorIss")
                               : Currency();
      } else {
        v.ValorIssRetido = Dinheiro(l, "ValorIssRetido");
      }
      v.DescontoCondicionado = Dinheiro(l, "DescontoCondicionado");
      v.DescontoIncondicionado = Dinheiro(l, "DescontoIncondicionado");
      if (v.ValorIssRetido.IsZero() && v.IssRetido == TnfseSituacaoTributaria::stRetencao) {
        if (Traco::LerNFSeV2IssRetidoCalculado.Contem(Provedor))
          v.ValorIssRetido = Currency::FromDouble(v.ValorServicos.ToDouble() * v.Aliquota / 100);
        // A retained ISS is the retained amount: it moves there, never lost.
        if (v.ValorIssRetido.IsZero()) v.ValorIssRetido = v.ValorIss;
        v.ValorIss = Currency();
      }
      CalcularLiquidoEBase(v);
    }
  }

  if (Grupo(l, r, "Prestador")) {
    n.Prestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (VersaoNFSe != TVersaoNFSe::ve100 &&
        !Traco::LerNFSeV2PrestadorCpfCnpj.Contem(Provedor)) {
      n.Prestador.Cnpj = Texto(l, "Cnpj");
      ps.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
      ps.IdentificacaoPrestador.InscricaoMunicipal = n.Prestador.InscricaoMunicipal;
    } else {
      ps.IdentificacaoPrestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      if (Traco::LerNFSeV2PrestadorRazaoSocial.Contem(Provedor)) ps.RazaoSocial = Texto(l, "RazaoSocial");
      if (Grupo(l, r + 1, "CpfCnpj")) ps.IdentificacaoPrestador.Cnpj = CpfOuCnpj(l);
      n.Prestador.Cnpj = ps.IdentificacaoPrestador.Cnpj;
    }
  }

  if (Grupo(l, r, "TomadorServico") || Grupo(l, r, "Tomador")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "RazaoSocial");
    LerEndereco(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = ps.Endereco.UF;
    if (Grupo(l, r + 1, "IdentificacaoTomador")) {
      t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
      if (Grupo(l, r + 2, "CpfCnpj")) t.IdentificacaoTomador.CpfCnpj = CpfOuCnpj(l);
    }
    if (Grupo(l, r + 1, "Contato")) LerContato(l, t.Contato);
  }

  if (Grupo(l, r, "ValoresServico")) {
    v.ValorPis = Dinheiro(l, "ValorPis");
    v.ValorCofins = Dinheiro(l, "ValorCofins");
    v.ValorInss = Dinheiro(l, "ValorInss");
    v.ValorIr = Dinheiro(l, "ValorIr");
    v.ValorCsll = Dinheiro(l, "ValorCsll");
    v.ValorIss = Dinheiro(l, "ValorIss");
    v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquidoNfse");
    v.DescontoIncondicionado = Dinheiro(l, "DescontoIncondicionado");
    v.DescontoCondicionado = Dinheiro(l, "DescontoCondicionado");
  }
  return true;
}
