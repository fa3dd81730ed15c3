// ABRASF version 2: the RPS and the issued NFS-e. The RPS nests its
// declaration in an outer Rps whose cut ends at the inner Rps, so most groups
// are found through their second level; the NFS-e is read both nested
// (InfNfse holding the declaration) and flat (InfNfse holding the groups).
// The fields of each group are read by the routines generated from
// nfse_model/data/campos_abrasf_v2.tsv (the table the writer is generated
// from too); what stays here is no field: which group is cut at which level,
// values computed from others or copied between parts of the record, and the
// readings shared with other layouts (addresses, the service item). The
// readers are functions over the reader's state, declared where the front
// picks them.
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/campos_abrasf_v2_leitura.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;
namespace C = NFSeCamposABRASFv2;

namespace NFSeRABRASFv2 {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (Grupo(l, 2, "ValoresServico")) C::RpsValoresServico(l, n, p);

  if (Grupo(l, 2, "ListaServicos")) {
    C::RpsListaServicos(l, n, p);
    r.LerItemListaServico();
    for (int k = 1; k <= 10; ++k) {
      if (l.rExtrai(2, "Servico", "", k).empty()) break;
      TItemServicoCollectionItem& item = *s.ItemServico.New();
      C::RpsItem(l, n, item, p);
      if (Grupo(l, 3, "Valores")) C::RpsItemValores(l, n, item, p);
    }
  }

  if (!Grupo(l, 2, 1, "InfDeclaracaoPrestacaoServico")) return true;
  C::RpsDeclaracao(l, n, p);

  if (Grupo(l, 3, 2, "Rps")) {
    C::RpsRps(l, n, p);
    n.DataEmissao = n.DataEmissaoRps;
    if (Grupo(l, 3, "IdentificacaoRps")) {
      C::RpsIdentificacaoRps(l, n, p);
      n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
    }
  }

  if (Grupo(l, 3, 2, "Servico")) {
    C::RpsServico(l, n, p);
    r.LerItemListaServico();
    s.Descricao.clear();
    if (Grupo(l, 4, 3, "Valores")) {
      C::RpsValores(l, n, p);
      // These providers write no retained amount: it is the ISS when retained.
      if (Traco::LerRpsV2IssRetidoDoIss.Contem(p))
        v.ValorIssRetido =
            v.IssRetido == TnfseSituacaoTributaria::stRetencao ? v.ValorIss : Currency();
      CalcularLiquidoEBase(v);
    }
  }

  if (Grupo(l, 3, 2, "Prestador")) {
    TIdentificacaoPrestador& id = n.PrestadorServico.IdentificacaoPrestador;
    C::RpsPrestador(l, n, p);
    n.Prestador.InscricaoMunicipal = id.InscricaoMunicipal;
    if (r.VersaoNFSe != TVersaoNFSe::ve100 && !Traco::LerRpsV2PrestadorCpfCnpj.Contem(p)) {
      C::RpsPrestadorCnpj(l, n, p);
    } else if (Grupo(l, 4, 3, "CpfCnpj")) {
      C::RpsPrestadorCpfCnpj(l, n, p);
    }
    n.Prestador.Cnpj = id.Cnpj;
  }

  if (!Grupo(l, 3, "Tomador") && !Grupo(l, 3, "TomadorServico") && !Grupo(l, 2, "Tomador") &&
      !Grupo(l, 2, "TomadorServico"))
    return true;
  TEndereco& e = n.Tomador.Endereco;
  C::RpsTomador(l, n, p);
  LerEnderecoRps(l, e, "CodigoMunicipioIBGE");
  if (e.UF.empty()) e.UF = n.PrestadorServico.Endereco.UF;

  if (Grupo(l, 4, 3, "IdentificacaoTomador")) {
    C::RpsIdentificacaoTomador(l, n, p);
    if (Grupo(l, 5, 4, "CpfCnpj")) C::RpsTomadorCpfCnpj(l, n, p);
  }
  if (Grupo(l, 4, 3, "Contato")) C::RpsContato(l, n, p);
  return true;
}

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  TDadosPrestador& ps = n.PrestadorServico;

  if (Grupo(l, 3, "ValoresNfse")) {
    C::NFSeValoresNfse(l, n, p);
    const TValoresNfse& vn = n.ValoresNfse;
    if (Traco::LerNFSeV2ValoresDoNfse.Contem(p)) {
      v.BaseCalculo = vn.BaseCalculo;
      v.Aliquota = vn.Aliquota;
      v.ValorIss = vn.ValorIss;
      v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
      if (Traco::LerNFSeV2ServicosDoLiquido.Contem(p)) v.ValorServicos = vn.ValorLiquidoNfse;
    }
  }

  if (Grupo(l, 3, "PrestadorServico") || Grupo(l, 3, "DadosPrestador") ||
      Grupo(l, 3, "Prestador")) {
    C::NFSePrestadorServico(l, n, p);
    LerEndereco(l, ps.Endereco);
    C::NFSeEnderecoPrestador(l, n, p);
    if (Grupo(l, 4, "IdentificacaoPrestador")) {
      C::NFSeIdentificacaoPrestador(l, n, p);
      if (ps.IdentificacaoPrestador.Cnpj.empty() && Grupo(l, 5, "CpfCnpj"))
        C::NFSePrestadorCpfCnpj(l, n, p);
    }
    if (Grupo(l, 4, "Contato")) C::NFSeContatoPrestador(l, n, p);
  }
  if (Grupo(l, 3, "EnderecoPrestadorServico")) {
    LerEndereco(l, ps.Endereco);
    C::NFSeEnderecoPrestador(l, n, p);
  }
  if (Grupo(l, 3, "ContatoPrestadorServico")) C::NFSeContatoPrestador(l, n, p);

  if (Grupo(l, 3, "OrgaoGerador")) C::NFSeOrgaoGerador(l, n, p);
  if (Grupo(l, 3, "ConstrucaoCivil")) C::NFSeConstrucaoCivil(l, n, p);
  if (Grupo(l, 3, "Intermediario")) C::NFSeIntermediario(l, n, p);

  const bool declaracao =
      Grupo(l, 3, "InfDeclaracaoPrestacaoServico") || Grupo(l, 3, "DeclaracaoPrestacaoServico");
  // The level of the declaration's groups.
  const int nivel = declaracao ? 4 : 3;
  const TLeitorTexto grupoDeclaracao = declaracao ? l.Grupo : TLeitorTexto();
  if (Traco::LerNFSeV2IdDaDeclaracao.Contem(p)) {
    std::string id = l.rAtributo("Id");
    if (id.empty()) id = l.rAtributo("id");
    n.InfID.ID = id;
  }
  // Without a declaration group these fields stand in InfNfse, where the
  // common part has read them already: only what InfNfse states replaces them.
  if (!declaracao) l.Grupo = l.Nivel(2);
  if (declaracao) {
    C::NFSeDeclaracao(l, n, p);
  } else {
    C::NFSeInfNfse(l, n, p);
  }

  auto lerIdentificacao = [&]() {
    C::NFSeIdentificacaoRps(l, n, p);
    if (Traco::LerNFSeV2TipoSempreRps.Contem(p)) n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  };
  if (!Traco::LerNFSeV2RpsNaDeclaracao.Contem(p) && Grupo(l, nivel, "Rps")) {
    C::NFSeRps(l, n, p);
    if (Grupo(l, nivel + 1, "IdentificacaoRps")) lerIdentificacao();
    if (Grupo(l, nivel + 1, "RpsSubstituido")) C::NFSeRpsSubstituido(l, n, p);
  } else {
    l.Grupo = Traco::LerNFSeV2RpsNaDeclaracao.Contem(p) ? grupoDeclaracao : TLeitorTexto();
    C::NFSeRpsDeclaracao(l, n, p);
    if (Traco::LerNFSeV2NumeroRpsDaNFSe.Contem(p)) {
      if (Grupo(l, nivel, "InfNfse")) C::NFSeNumeroRps(l, n, p);
    } else if (Grupo(l, nivel, "IdentificacaoRps")) {
      lerIdentificacao();
    }
    if (Grupo(l, nivel, "RpsSubstituido")) C::NFSeRpsSubstituido(l, n, p);
  }

  n.Cancelada = n.Status == TnfseStatusRPS::srCancelado ? TnfseSimNao::snSim : TnfseSimNao::snNao;

  if (Traco::LerNFSeV2IssRetidoDaNFSe.Contem(p) && r.FNivel >= 1 &&
      Grupo(l, r.FNivel, "IssRetido")) {
    // The provider's own retention codes, on a group cut for that one element.
    C::NFSeIssRetidoDoProvedor(l, n, p);
    bool ok = false;
    s.ResponsavelRetencao = NFSeConversao::CodigoParaResponsavelRetencao(ok, "");
    // That cut took the NFS-e group's level: it is cut again, so that a flat
    // NFS-e keeps its service, provider and taker groups.
    if (r.FNivel == 2) {
      Grupo(l, 2, "InfNfse");
    } else if (!Grupo(l, 1, "InfNfse")) {
      Grupo(l, 1, "Nfse");
    }
  }

  if (Traco::LerNFSeV2VariosServicos.Contem(p)) {
    s.ItemServico.Clear();
    for (int k = 1; !l.rExtrai(nivel, "Servico", "", k).empty(); ++k) {
      r.LerItemListaServico();
      TItemServicoCollectionItem& item = *s.ItemServico.New();
      C::NFSeServicoItem(l, n, item, p);
      if (Grupo(l, nivel + 1, "Valores")) {
        C::NFSeServicoItemValores(l, n, item, p);
        // One unit of the service's value.
        item.Quantidade = Currency::FromInt(1);
        item.ValorUnitario = item.ValorServicos;
        item.ValorTotal = item.ValorServicos;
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
  } else if (Grupo(l, nivel, "Servico")) {
    C::NFSeServico(l, n, p);
    r.LerItemListaServico();

    if (Grupo(l, nivel + 1, "Valores")) {
      C::NFSeValores(l, n, p);
      if (Traco::LerNFSeV2AliquotaFracao.Contem(p)) v.Aliquota = EmPercentual(v.Aliquota);
      // These providers write no retained amount: it is the ISS when retained.
      if (Traco::LerNFSeV2IssRetidoDoIss.Contem(p)) {
        if (v.IssRetido == TnfseSituacaoTributaria::stRetencao) {
          C::NFSeValorIssRetido(l, n, p);
        } else {
          v.ValorIssRetido = Currency();
        }
      }
      if (v.ValorIssRetido.IsZero() && v.IssRetido == TnfseSituacaoTributaria::stRetencao) {
        if (Traco::LerNFSeV2IssRetidoCalculado.Contem(p))
          v.ValorIssRetido = Currency::FromDouble(v.ValorServicos.ToDouble() * v.Aliquota / 100);
        // A retained ISS is the retained amount: it moves there, never lost.
        if (v.ValorIssRetido.IsZero()) v.ValorIssRetido = v.ValorIss;
        v.ValorIss = Currency();
      }
      CalcularLiquidoEBase(v);
    }
  }

  if (Grupo(l, nivel, "Prestador")) {
    C::NFSePrestador(l, n, p);
    if (r.VersaoNFSe != TVersaoNFSe::ve100 &&
        !Traco::LerNFSeV2PrestadorCpfCnpj.Contem(p)) {
      C::NFSePrestadorCnpj(l, n, p);
      ps.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
      ps.IdentificacaoPrestador.InscricaoMunicipal = n.Prestador.InscricaoMunicipal;
    } else {
      C::NFSePrestadorProprio(l, n, p);
      if (Grupo(l, nivel + 1, "CpfCnpj")) C::NFSePrestadorCpfCnpj(l, n, p);
      n.Prestador.Cnpj = ps.IdentificacaoPrestador.Cnpj;
    }
  }

  if (Grupo(l, nivel, "TomadorServico") || Grupo(l, nivel, "Tomador")) {
    TDadosTomador& t = n.Tomador;
    C::NFSeTomador(l, n, p);
    LerEndereco(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = ps.Endereco.UF;
    if (Grupo(l, nivel + 1, "IdentificacaoTomador")) {
      C::NFSeIdentificacaoTomador(l, n, p);
      if (Grupo(l, nivel + 2, "CpfCnpj")) C::NFSeTomadorCpfCnpj(l, n, p);
    }
    if (Grupo(l, nivel + 1, "Contato")) C::NFSeContato(l, n, p);
  }

  if (Grupo(l, nivel, "ValoresServico")) C::NFSeValoresServico(l, n, p);
  return true;
}

}  // namespace NFSeRABRASFv2
