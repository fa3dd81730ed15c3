// ABRASF version 1: the RPS (InfRps inside Rps) and the issued NFS-e, whose
// groups lie one level below the InfNfse (or Nfse) group that the common
// part found. The fields of each group are read by the routines generated
// from nfse_model/data/campos_abrasf_v1.tsv (the table the writer is
// generated from too); what stays here is no field: which group is cut at
// which level, values computed from others or copied between parts of the
// record, and the readings shared with other layouts (addresses, the service
// item, the municipality code). The readers are functions over the reader's
// state, declared where the front picks them.
#include "nfse_model/nfse_classes.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/campos_abrasf_v1_leitura.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;
namespace C = NFSeCamposABRASFv1;

namespace {

Currency Produto(Currency quantidade, Currency unitario) {
  return Currency::FromDouble(quantidade.ToDouble() * unitario.ToDouble());
}

// The construction group under the name the provider writes it: the
// ABRASF 1.00 schema's ContrucaoCivil, unless the provider's types mend it.
const char* GrupoConstrucaoCivilDe(TnfseProvedor provedor) {
  return Traco::V1GrupoConstrucaoCivil.Contem(provedor) ? "ConstrucaoCivil" : "ContrucaoCivil";
}

}  // namespace

namespace NFSeRABRASFv1 {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;

  if (!Grupo(l, 2, "InfRps") && !Grupo(l, 1, "Rps")) return true;
  C::RpsInfData(l, n, p);
  // The flags that follow are read from the group this cut leaves.
  if (Grupo(l, 1, "InfRps")) C::RpsInfDataHora(l, n, p);
  C::RpsInf(l, n, p);

  if (Grupo(l, 3, 2, "IdentificacaoRps")) {
    C::RpsIdentificacaoRps(l, n, p);
    n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }
  if (Grupo(l, 3, 2, "RpsSubstituido")) C::RpsRpsSubstituido(l, n, p);

  if (Grupo(l, 3, 2, "Servico")) {
    C::RpsServico(l, n, p);
    s.Descricao.clear();
    r.LerItemListaServico();
    s.CodigoMunicipio = CompletarCodigoMunicipio(s.CodigoMunicipio);
    if (Grupo(l, 4, 3, "Valores")) {
      C::RpsValores(l, n, p);
      // These providers write the rate as a fraction, or already in percent.
      if (Traco::LerRpsV1AliquotaFracao.Contem(p)) v.Aliquota = EmPercentual(v.Aliquota);
    }
    if (Traco::LerRpsV1ItensServico.Contem(p)) {
      for (int k = 1; !l.rExtrai(4, "ItensServico", "", k).empty(); ++k) {
        TItemServicoCollectionItem& item = *s.ItemServico.New();
        C::RpsItem(l, n, item, p);
        if (item.ValorTotal.IsZero())
          item.ValorTotal = Produto(item.Quantidade, item.ValorUnitario);
      }
    }
  }

  if (Grupo(l, 3, 2, "Prestador")) {
    C::RpsPrestador(l, n, p);
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = n.Prestador.Cnpj;
  }

  if (Grupo(l, 3, "Tomador") || Grupo(l, 3, "TomadorServico") || Grupo(l, 2, "Tomador") ||
      Grupo(l, 2, "TomadorServico")) {
    TDadosTomador& t = n.Tomador;
    C::RpsTomador(l, n, p);
    LerEnderecoRps(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = n.PrestadorServico.Endereco.UF;
    if (Grupo(l, 4, 3, "IdentificacaoTomador")) {
      C::RpsIdentificacaoTomador(l, n, p);
      if (Grupo(l, 5, "CpfCnpj")) C::RpsTomadorCpfCnpj(l, n, p);
    }
    if (Grupo(l, 4, "Contato")) C::RpsContato(l, n, p);
  }

  if (Grupo(l, 3, "IntermediarioServico")) {
    C::RpsIntermediario(l, n, p);
    if (Grupo(l, 4, "CpfCnpj")) C::RpsIntermediarioCpfCnpj(l, n, p);
  }
  if (Grupo(l, 3, GrupoConstrucaoCivilDe(p))) C::RpsConstrucaoCivil(l, n, p);
  return true;
}

bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  const TnfseProvedor p = r.Provedor;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  const int b = r.FNivel;

  if (Traco::LerNFSeV1NumeroRps.Contem(p)) {
    C::NFSeNumeroRps(l, n, p);
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  } else if (Grupo(l, b + 1, "IdentificacaoRps")) {
    C::NFSeIdentificacaoRps(l, n, p);
    if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }

  if (Traco::LerNFSeV1ValoresNfse.Contem(p)) {
    if (Grupo(l, b + 1, "ValoresNfse")) {
      C::NFSeValoresNfse(l, n, p);
      if (v.ValorLiquidoNfse <= Currency()) v.ValorLiquidoNfse = v.ValorIss;
    }
    C::NFSeCodigoTributacao(l, n, p);
  }

  if (Grupo(l, b + 1, "Servico")) {
    r.LerItemListaServico();
    C::NFSeServico(l, n, p);
    s.Descricao.clear();
    if (Grupo(l, b + 2, "Valores")) {
      C::NFSeValores(l, n, p);
      // These providers write the rate as a fraction, or already in percent.
      if (Traco::LerNFSeV1AliquotaFracao.Contem(p)) v.Aliquota = EmPercentual(v.Aliquota);
      C::NFSeAliquotaServicos(l, n, p);
    }
    CalcularLiquidoEBase(v);
    if (Traco::LerNFSeV1ItensServico.Contem(p)) {
      for (int k = 1; !l.rExtrai(b + 2, "ItensServico", "", k).empty(); ++k) {
        TItemServicoCollectionItem& item = *s.ItemServico.New();
        C::NFSeItem(l, n, item, p);
        item.ValorTotal = Produto(item.Quantidade, item.ValorUnitario);
      }
    }
  }

  if (Grupo(l, b + 1, "PrestadorServico")) {
    TDadosPrestador& ps = n.PrestadorServico;
    C::NFSePrestadorServico(l, n, p);
    LerEndereco(l, ps.Endereco);
    if (Grupo(l, b + 2, "IdentificacaoPrestador")) {
      C::NFSeIdentificacaoPrestador(l, n, p);
      if (ps.IdentificacaoPrestador.Cnpj.empty() && Grupo(l, b + 3, "CpfCnpj"))
        C::NFSePrestadorCpfCnpj(l, n, p);
    }
    if (Grupo(l, b + 2, "Contato")) C::NFSeContatoPrestador(l, n, p);
  }

  if (Grupo(l, b + 1, "Tomador") || Grupo(l, b + 1, "TomadorServico")) {
    TDadosTomador& t = n.Tomador;
    C::NFSeTomador(l, n, p);
    LerEndereco(l, t.Endereco);
    if (t.Endereco.UF.empty()) t.Endereco.UF = n.PrestadorServico.Endereco.UF;
    if (Grupo(l, b + 2, "IdentificacaoTomador")) {
      C::NFSeIdentificacaoTomador(l, n, p);
      // Cpf, else Cnpj, else a number written straight into CpfCnpj.
      if (Grupo(l, b + 3, "CpfCnpj")) C::NFSeTomadorCpfCnpj(l, n, p);
    }
    if (Grupo(l, b + 2, "Contato")) C::NFSeContato(l, n, p);
  }

  if (Grupo(l, b + 1, "IntermediarioServico")) {
    C::NFSeIntermediario(l, n, p);
    if (Grupo(l, b + 2, "CpfCnpj")) C::NFSeIntermediarioCpfCnpj(l, n, p);
  }
  if (Grupo(l, b + 1, "OrgaoGerador")) C::NFSeOrgaoGerador(l, n, p);
  if (Grupo(l, b + 1, GrupoConstrucaoCivilDe(p))) C::NFSeConstrucaoCivil(l, n, p);

  if (Traco::LerNFSeV1CondicaoPagamento.Contem(p) && Grupo(l, b + 1, "CondicaoPagamento")) {
    TCondicaoPagamento& c = n.CondicaoPagamento;
    C::NFSeCondicaoPagamento(l, n, p);
    c.Parcelas.Clear();
    for (int k = 1; !l.rExtrai(b + 2, "Parcelas", "", k).empty(); ++k)
      C::NFSeParcela(l, n, *c.Parcelas.New(), p);
  }
  return true;
}

}  // namespace NFSeRABRASFv1
