// The Governa RPS: groups carry Prefixo4, the fields inside InfRps Prefixo3;
// ',' decimals.
#include "nfse_writers/nfsew_governa.h"

#include "helpers/date_time.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

// Builds a LoteRps around a single RPS. The header identifies the provider and the layout version,
// then GerarRps writes the flat taker, service and value fields and the item list into InfRps. The
// provider's municipality decides the version numbers, and the record's RegRec decides which group
// of collection fields appears. The routines share the Gerador's current prefix and switch it
// around each group, so every tag must be closed under the prefix that opened it.
bool TNFSeW_Governa::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Opcoes.DecimalChar = ',';
  g.Prefixo = Prefixo4;
  // The same list is asked again in GerarRps for VrsImp, so the two numbers move together: 4 with
  // 5 for a listed municipality, 1 with 3 for the others.
  const bool versao4 = Municipios::GovernaVersao4.Contem(NFSe->PrestadorServico.Endereco.CodigoMunicipio);
  g.wGrupo("LoteRps");
  g.wCampo(K::tcStr, "", "CodCadBic", 1, 15, 1, NFSe->Prestador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "VrsArq", 1, 1, 1, versao4 ? "4" : "1");
  // The access key is a credential: its size alert does not repeat it.
  wCampoCredencial(K::tcStr, "", "ChvAcs", 30, 30, 1, NFSe->Prestador.ChaveAcesso, "");
  GerarRps();
  g.wGrupo("/LoteRps");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

void TNFSeW_Governa::GerarRps() {
  TGerador& g = Gerador;
  g.Prefixo = Prefixo4;
  g.wGrupo("Rps");
  g.wGrupo("InfRps");
  // Switched after both groups are open; the fields written here and by GerarTomador and
  // GerarServicoValores, which set no prefix, depend on it.
  g.Prefixo = Prefixo3;
  g.wCampo(K::tcStr, "", "NumRps", 1, 10, 1, NFSe->IdentificacaoRps.Numero, "Numero do RPS");
  g.wCampo(K::tcStr, "", "CodVer", 1, 10, 1, NFSe->CodigoVerificacao);
  g.wCampo(K::tcStr, "", "VrsImp", 1, 1, 1,
           Municipios::GovernaVersao4.Contem(NFSe->PrestadorServico.Endereco.CodigoMunicipio) ? "5" : "3");
  GerarTomador();
  GerarServicoValores();
  GerarItens();
  // GerarItens returns with Prefixo3 active, but InfRps and Rps were opened with Prefixo4.
  g.Prefixo = Prefixo4;
  g.wGrupo("/InfRps");
  g.wGrupo("/Rps");
}

// Opens no group: the taker's fields sit directly in InfRps, told apart by the Tmd ending of their
// names.
void TNFSeW_Governa::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  g.wCampo(K::tcStr, "", "NumDocTmd", 11, 14, 1, t.IdentificacaoTomador.CpfCnpj);
  g.wCampo(K::tcStr, "", "InsEstTmd", 1, 20, 1, t.IdentificacaoTomador.InscricaoEstadual);
  g.wCampo(K::tcStr, "", "TlfTmd", 1, 11, 1, t.Contato.Telefone);
  g.wCampo(K::tcStr, "", "InsMunTmd", 1, 20, 1, t.IdentificacaoTomador.InscricaoMunicipal);
  g.wCampo(K::tcStr, "", "NomTmd", 5, 100, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "DesEndTmd", 5, 100, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "NomBaiTmd", 1, 60, 1, t.Endereco.Bairro);
  g.wCampo(K::tcStr, "", "NomCidTmd", 1, 60, 1, t.Endereco.xMunicipio);
  g.wCampo(K::tcStr, "", "CodEstTmd", 2, 2, 1, t.Endereco.UF);
  g.wCampo(K::tcStr, "", "CEPTmd", 8, 8, 1, t.Endereco.CEP);
  g.wCampo(K::tcStr, "", "EmlTmd", 1, 50, 1, t.Contato.Email);
}

void TNFSeW_Governa::GerarServicoValores() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  // An empty code means that the record has no such regime. The flag is used twice below, and both
  // places must agree or the two field sets would be mixed.
  const std::string regRec = NFSeConversao::RegRecParaCodigo(n.RegRec);
  const bool regime = !regRec.empty();

  g.wCampo(K::tcStr, "", "CodAti", 4, 10, 1, n.Servico.CodigoTributacaoMunicipio);
  g.wCampo(K::tcDe2, "", "PerAlq", 1, 15, 1, v.Aliquota);
  if (regime) {
    TDateTime competencia = DataDoTexto(n.Competencia);
    // A result of 0 counts as no date. With no competence and an issue date of 15 March 2024,
    // AnoCpt is 2024 and MesCpt is 03.
    if (competencia == 0) competencia = n.DataEmissao;
    g.wCampo(K::tcStr, "", "RegRec", 1, 1, 2, regRec);
    g.wCampo(K::tcStr, "", "FrmRec", 1, 1, 1, NFSeConversao::FrmRecParaCodigo(n.FrmRec));
    g.wCampo(K::tcStr, "", "AnoCpt", 1, 1, 1, tv::FormatDateTime("yyyy", competencia));
    g.wCampo(K::tcStr, "", "MesCpt", 1, 1, 1, tv::FormatDateTime("mm", competencia));
  } else {
    // Without a regime these two stand in for the four fields above; FrmTrb is constant and just
    // TipRec comes from the record.
    g.wCampo(K::tcStr, "", "FrmTrb", 1, 2, 1, "11");
    g.wCampo(K::tcStr, "", "TipRec", 1, 1, 1, n.TipoRecolhimento);
  }
  // Formatted to text here because the field takes exactly eight characters: 5 March 2024 becomes
  // 20240305.
  g.wCampo(K::tcStr, "", "DatEmsRps", 8, 8, 1, tv::FormatDateTime("yyyymmdd", n.DataEmissao));
  // Passed as empty text: no date of the final note is taken from the record.
  g.wCampo(K::tcStr, "", "DatEmsNFSe", 8, 8, 1, "");
  g.wCampo(K::tcDe2, "", "VlrDed", 1, 16, 1, v.ValorDeducoes);
  g.wCampo(K::tcDe2, "", "VlrDsc", 1, 1, 1, v.DescontoCondicionado);
  g.wCampo(K::tcDe2, "", "VlrPIS", 1, 16, 1, v.ValorPis);
  g.wCampo(K::tcDe2, "", "VlrINSS", 1, 16, 1, v.ValorInss);
  g.wCampo(K::tcDe2, "", "VlrCofins", 1, 16, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "VlrIR", 1, 16, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "VlrCSLL", 1, 16, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "VlrOtrRtn", 1, 16, 1, v.valorOutrasRetencoes);
  g.wCampo(K::tcStr, "", "DesOtrRtn", 1, 16, 1, v.DescricaoOutrasRetencoes);
  if (regime) {
    // State and municipality each fall back to the taker's address on their own, when the
    // service's value is empty.
    g.wCampo(K::tcStr, "", "EstServ", 1, 1, 2,
             n.Servico.UFPrestacao.empty() ? n.Tomador.Endereco.UF : n.Servico.UFPrestacao);
    g.wCampo(K::tcStr, "", "MunSvc", 1, 1, 2,
             n.Servico.CodigoMunicipio.empty() ? n.Tomador.Endereco.CodigoMunicipio
                                               : n.Servico.CodigoMunicipio);
    g.wCampo(K::tcDe2, "", "VlrRep", 1, 16, 1, v.ValorRepasse);
  }
  g.wCampo(K::tcStr, "", "Obs", 1, 16, 1, n.OutrasInformacoes);
}

// The ItensRps group is written even for an empty list, then without any ItemRps inside.
void TNFSeW_Governa::GerarItens() {
  TGerador& g = Gerador;
  const TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  g.Prefixo = Prefixo4;
  g.wGrupo("ItensRps");
  for (int k = 0; k < itens.Count(); ++k) {
    const TItemServicoCollectionItem& it = *itens[k];
    g.Prefixo = Prefixo4;
    g.wGrupo("ItemRps");
    // The item's fields use Prefixo3 and its group Prefixo4, so the prefix changes twice in each
    // round of the loop.
    g.Prefixo = Prefixo3;
    // Numbered by position from 1, not by anything stored in the item.
    g.wCampo(K::tcInt, "", "SeqItem", 1, 2, 1, k + 1);
    g.wCampo(K::tcDe2, "", "QdeSvc", 1, 9, 1, it.Quantidade);
    g.wCampo(K::tcDe2, "", "VlrUnt", 1, 16, 1, it.ValorUnitario);
    g.wCampo(K::tcStr, "", "DesSvc", 0, 100, 1, it.Descricao);
    g.Prefixo = Prefixo4;
    g.wGrupo("/ItemRps");
  }
  g.Prefixo = Prefixo4;
  g.wGrupo("/ItensRps");
  // Hands the field prefix back to the caller, as it was on entry.
  g.Prefixo = Prefixo3;
}
