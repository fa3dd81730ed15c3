// The ABRASF version 1 RPS with the variants of its providers. Which provider
// takes a variant is data: a trait of the provider catalogue.
#include "nfse_writers/nfsew_abrasf_v1.h"

#include "dfe/base/dfe_auxiliar.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

// The municipality whose providers take the service description without the
// accent and blank treatment.
constexpr std::string_view kMunicipioTextoLivre = "3304557";

}  // namespace

bool TNFSeW_ABRASFv1::GerarXml() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';

  if (Traco::V1DefTiposServicoEnviar.Contem(Provedor)) {
    DefTipos = ServicoEnviar;
  } else if (Traco::V1SemDefTipos.Contem(Provedor)) {
    DefTipos.clear();
  }
  MontarAtributo();
  if (Traco::V1RpsIdComLote.Contem(Provedor) && !NFSe->NumeroLote.empty())
    Atributo = AtributoXml("Id", rps.Numero);

  g.Prefixo.clear();
  g.wGrupo(Traco::V1RaizSemAtributo.Contem(Provedor) ? std::string("Rps") : "Rps" + Atributo);

  if (Traco::V1InfIDRpsNumero.Contem(Provedor)) {
    NFSe->InfID.ID = "rps" + Digitos(rps.Numero);
  } else {
    NFSe->InfID.ID = Digitos(rps.Numero) + rps.Serie;
  }

  g.Prefixo = Prefixo4;
  GerarInfRps();
  g.Prefixo.clear();
  g.wGrupo("/Rps");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

void TNFSeW_ABRASFv1::GerarInfRps() {
  TGerador& g = Gerador;
  if (Identificador.empty()) {
    g.wGrupo("InfRps");
  } else {
    g.wGrupo("InfRps" + AtributoXml(Identificador, Traco::V1InfRpsIdNumero.Contem(Provedor)
                                                       ? NFSe->IdentificacaoRps.Numero
                                                       : NFSe->InfID.ID));
  }
  GerarIdentificacaoRps();
  g.wCampo(K::tcDatHor, "#4", "DataEmissao", 19, 19, 1, NFSe->DataEmissao, "Data de emissão");
  g.wCampo(K::tcStr, "#5", "NaturezaOperacao", 1, 1, 1,
           NFSeConversao::NaturezaOperacaoParaCodigo(NFSe->NaturezaOperacao),
           "Indicador de Natureza de Operação");
  if (NFSe->RegimeEspecialTributacao != TnfseRegimeEspecialTributacao::retNenhum &&
      !Traco::V1SemRegimeEspecial.Contem(Provedor))
    g.wCampo(K::tcStr, "#6", "RegimeEspecialTributacao", 1, 1, 0,
             NFSeConversao::RegimeEspecialTributacaoParaCodigo(NFSe->RegimeEspecialTributacao),
             "Regime Especial de Tributação do ISSQN");
  if (!Traco::V1SemOptanteIncentivador.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#7", "OptanteSimplesNacional", 1, 1, 1,
             NFSeConversao::SimNaoParaCodigo(NFSe->OptanteSimplesNacional),
             "Indicador do Optante pelo Simples Nacional");
    g.wCampo(K::tcStr, "#8", "IncentivadorCultural", 1, 1, 1,
             NFSeConversao::SimNaoParaCodigo(NFSe->IncentivadorCultural),
             "Indicador de Incentivador Cultural");
  }
  g.wCampo(K::tcStr, "#9", "Status", 1, 1, 1, NFSeConversao::StatusRPSParaCodigo(NFSe->Status),
           "Indicador de Status");
  if (Traco::V1OutrasInformacoes.Contem(Provedor))
    g.wCampo(K::tcStr, "#11", "OutrasInformacoes", 1, 255, 0, NFSe->OutrasInformacoes,
             "Outras Informações");
  GerarRpsSubstituido();
  GerarServico();
  GerarPrestador();
  GerarTomador();
  GerarIntermediarioServico();
  GerarConstrucaoCivil();
  if (Traco::V1CondicaoPagamento.Contem(Provedor)) GerarCondicaoPagamento();
  if (Traco::V1ParcelasPagamento.Contem(Provedor)) GerarParcelasPagamento();
  g.wGrupo("/InfRps");
}

void TNFSeW_ABRASFv1::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, Digitos(rps.Numero), "Numero do RPS");
  g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, rps.Serie, "Serie do RPS");
  g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, NFSeConversao::TipoRPSParaCodigo(rps.Tipo),
           "Tipo do RPS");
  g.wGrupo("/IdentificacaoRps");
}

void TNFSeW_ABRASFv1::GerarRpsSubstituido() {
  NFSeEscrita::GerarRpsSubstituido(Gerador, NFSe->RpsSubstituido);
}

void TNFSeW_ABRASFv1::GerarServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const TValores& v = s.Valores;
  const int16_t req = Traco::V1ValoresObrigatorios.Contem(Provedor) ? 1 : 0;
  auto valor = [&g](std::string_view tag, std::string_view id, std::string_view descricao,
                    int16_t ocorrencias,
                    Currency x) { g.wCampo(K::tcDe2, id, tag, 1, 15, ocorrencias, x, descricao); };
  auto issRetido = [&] {
    valor("ValorIssRetido", "#22", "Valor Retenção ISS", 0, v.ValorIssRetido);
  };

  g.wGrupo("Servico");
  g.wGrupo("Valores");
  valor("ValorServicos", "#13", "Valor do Serviço", 1, v.ValorServicos);
  valor("ValorDeducoes", "#14", "Valor das deduções para ISSQN", req, v.ValorDeducoes);
  if (Traco::V1ValorTotalRecebido.Contem(Provedor))
    valor("ValorTotalRecebido", "#14", "Valor Total Recebido", 1, v.ValorTotalRecebido);
  GerarRetencoesFederais(g, v, req);
  g.wCampo(K::tcStr, "#20", "IssRetido", 1, 1, 1,
           NFSeConversao::SituacaoTributariaParaCodigo(v.IssRetido), "Indicador de ISS Retido");
  valor("ValorIss", "#21", "Valor do Imposto sobre Serviço", req, v.ValorIss);
  if (!Traco::V1SemValorIssRetidoAposIss.Contem(Provedor)) issRetido();
  valor("OutrasRetencoes", "#23", "Valor de Outras Retenções",
        Traco::V1OutrasRetencoesObrigatorias.Contem(Provedor) ? 1 : 0, v.OutrasRetencoes);
  if (!Traco::V1SemBaseCalculo.Contem(Provedor))
    valor("BaseCalculo", "#24", "Valor da Base de Cálculo do ISSQN",
          Traco::V1BaseCalculoObrigatoria.Contem(Provedor) ? 1 : 0, v.BaseCalculo);

  const bool simples = NFSe->OptanteSimplesNacional == TnfseSimNao::snSim;
  auto aliquota = [&](K tipo, double taxa, int16_t ocorrencias) {
    g.wCampo(tipo, "#25", "Aliquota", 1, 5, ocorrencias, taxa, "Alíquota");
  };
  const double taxa = v.Aliquota, centesimo = v.Aliquota / 100;
  if (Traco::V1AliquotaTaxa.Contem(Provedor)) {
    aliquota(K::tcDe4, taxa, 1);
  } else if (Traco::V1AliquotaCentesimoSimples.Contem(Provedor)) {
    aliquota(K::tcDe4, centesimo, simples ? 1 : 0);
  } else if (Traco::V1AliquotaCentesimo.Contem(Provedor)) {
    aliquota(K::tcDe4, centesimo, 0);
  } else if (Traco::V1AliquotaTaxaSalvoSimples.Contem(Provedor)) {
    aliquota(K::tcDe4, taxa, simples ? 0 : 1);
  } else if (Traco::V1AliquotaCentesimoObrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe4, centesimo, 1);
  } else if (Traco::V1AliquotaDe2Obrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe2, taxa, 1);
  } else {
    aliquota(K::tcDe4, taxa, 0);
  }

  if (!Traco::V1SemValorLiquido.Contem(Provedor))
    valor("ValorLiquidoNfse", "#26", "Valor Liquido da NFS-e", 0, v.ValorLiquidoNfse);
  if (Traco::V1IssRetidoAposLiquido.Contem(Provedor)) issRetido();
  const int16_t descontos = Traco::V1DescontosObrigatorios.Contem(Provedor) ? 1 : 0;
  valor("DescontoIncondicionado", "#27", "Valor Desconto Incondicionado", descontos,
        v.DescontoIncondicionado);
  valor("DescontoCondicionado", "#28", "Valor Desconto Condicionado", descontos,
        v.DescontoCondicionado);
  g.wGrupo("/Valores");

  constexpr std::string_view kCnae = "Classificação Nacional de Atividades Econômicas";
  constexpr std::string_view kTributacao = "Codigo de tributação pelo ISSQN do municipio";
  if (!Traco::V1CodigosEmVezDoItem.Contem(Provedor)) {
    std::string item = s.ItemListaServico;
    if (Traco::V1ItemListaDigitos.Contem(Provedor)) {
      item = Digitos(item);
    } else if (Traco::V1ItemSemZeroInicial.Contem(Provedor) && !item.empty() && item[0] == '0') {
      item.erase(0, 1);
    }
    g.wCampo(K::tcStr, "#29", "ItemListaServico", 1, 5, 1, item,
             Traco::V1ItemSemLegenda.Contem(Provedor) ? "" : "Lista Prestação de Serviços");
  } else {
    g.wCampo(K::tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, 0, s.CodigoTributacaoMunicipio,
             kTributacao);
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7, 1, Digitos(s.CodigoCnae), kCnae);
  }
  if (!Traco::V1SemCodigosAposItem.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7, 0, Digitos(s.CodigoCnae), kCnae);
    g.wCampo(K::tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, 0, s.CodigoTributacaoMunicipio,
             kTributacao);
  }

  const std::string discriminacao = DiscriminacaoComQuebras(s.Discriminacao, QuebradeLinha);
  if (NFSe->PrestadorServico.Endereco.CodigoMunicipio == kMunicipioTextoLivre) {
    // Accents and blanks as the issuer typed them; still escaped, so that a
    // description holding '&' or '<' keeps the document well-formed.
    g.wCampo(K::tcStr, "#32", "Discriminacao", 1, 2000, 1,
             DFeAuxiliar::PrepararTextoXml(false, discriminacao, false, true, g.Opcoes.QuebraLinha),
             "Discriminação do Serviço", false);
  } else {
    g.wCampo(K::tcStr, "#32", "Discriminacao", 1, 2000, 1, discriminacao,
             "Discriminação do Serviço");
  }
  if (Traco::V1InformacoesComplementares.Contem(Provedor))
    g.wCampo(K::tcStr, "", "InformacoesComplementares", 1, 255, 0, NFSe->OutrasInformacoes);
  g.wCampo(K::tcStr, "#33",
           Traco::V1MunicipioPrestacaoServico.Contem(Provedor) ? "MunicipioPrestacaoServico"
                                                               : "CodigoMunicipio",
           1, 7, 1, Digitos(s.CodigoMunicipio), "Código do Município");

  if (Traco::V1ItensServico.Contem(Provedor)) {
    for (int i = 0; i < s.ItemServico.Count(); ++i) {
      const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
      g.wGrupo("ItensServico");
      g.wCampo(K::tcStr, "#33a", "Descricao", 1, 100, 1, it.Descricao, "Descrição do serviço");
      g.wCampo(K::tcDe2, "#33b", "Quantidade", 1, 15, 1, it.Quantidade, "Quantidade");
      g.wCampo(K::tcDe4, "#33c", "ValorUnitario", 1, 15, 1, it.ValorUnitario, "Valor Unitário");
      g.wGrupo("/ItensServico");
    }
    if (s.ItemServico.Count() > 10)
      g.wAlerta("#33a", "ItensServico", "Quantidade de Itens na lista",
                "Número de ocorrências maior que o máximo permitido - Máximo 10");
  }
  g.wGrupo("/Servico");
}

void TNFSeW_ABRASFv1::GerarPrestador() {
  TGerador& g = Gerador;
  const TIdentificacaoPrestador& p = NFSe->Prestador;
  const std::string doc = Digitos(p.Cnpj);
  g.wGrupo("Prestador");
  if (Traco::V1PrestadorCpfCnpj.Contem(Provedor)) {
    GerarCpfCnpj(g, "#34", doc);
  } else {
    g.wCampo(K::tcStr, "#34", "Cnpj", 14, 14, 1, doc, "CNPJ(MF)");
  }
  g.wCampo(K::tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, p.InscricaoMunicipal,
           "Inscrição Municipal");
  g.wGrupo("/Prestador");
}

void TNFSeW_ABRASFv1::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& idt = t.IdentificacaoTomador;
  const TEndereco& e = t.Endereco;
  if (idt.CpfCnpj.empty() && t.RazaoSocial.empty() && e.Endereco.empty() &&
      t.Contato.Telefone.empty() && t.Contato.Email.empty()) {
    g.wCampo(K::tcStr, "#", "Tomador", 0, 1, 1, "");
    return;
  }
  g.wGrupo("Tomador");
  const bool identifica =
      Traco::V1IdentificacaoTomadorSempre.Contem(Provedor) ||
      (e.UF != "EX" &&
       (!idt.CpfCnpj.empty() || !idt.InscricaoMunicipal.empty() || !idt.InscricaoEstadual.empty()));
  if (identifica) {
    g.wGrupo("IdentificacaoTomador");
    if (!idt.CpfCnpj.empty()) GerarCpfCnpj(g, "#36", Digitos(idt.CpfCnpj));
    g.wCampo(K::tcStr, "#37", "InscricaoMunicipal", 1, 15, 0, idt.InscricaoMunicipal,
             "Inscrição Municipal");
    if (Traco::V1TomadorInscricaoEstadual.Contem(Provedor))
      g.wCampo(K::tcStr, "#38", "InscricaoEstadual", 1, 20, 0, idt.InscricaoEstadual,
               "Inscrição Estadual");
    g.wGrupo("/IdentificacaoTomador");
  }
  g.wCampo(K::tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão Social ou Nome");

  if (!e.Endereco.empty() || !e.Numero.empty() || !e.Bairro.empty() || !e.CodigoMunicipio.empty() ||
      !e.UF.empty() || !e.CEP.empty()) {
    const bool issnet = Traco::V1EnderecoCidadeEstado.Contem(Provedor);
    g.wGrupo("Endereco");
    g.wCampo(K::tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro");
    g.wCampo(K::tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número");
    g.wCampo(K::tcStr, "#41", "Complemento", 1, 60,
             Traco::V1ComplementoObrigatorio.Contem(Provedor) ? 1 : 0, e.Complemento,
             "Complemento (Endereço)");
    g.wCampo(K::tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro");
    g.wCampo(K::tcStr, "#43", issnet ? "Cidade" : "CodigoMunicipio", 7, 7, 0,
             Digitos(e.CodigoMunicipio), "Código do Município");
    g.wCampo(K::tcStr, "#44", issnet ? "Estado" : "Uf", 2, 2, 0, e.UF, "Sigla da UF");
    g.wCampo(K::tcStr, "#45", "Cep", 8, 8, 0, Digitos(e.CEP), "CEP");
    g.wGrupo("/Endereco");
  }

  const TContato& c = t.Contato;
  if (Traco::V1ContatoSemGrupo.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 1, c.Email, "Endereço de Email");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 1, Digitos(c.Telefone), "Telefone");
  } else if (!c.Telefone.empty() || !c.Email.empty()) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 0, Digitos(c.Telefone), "Telefone");
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 0, c.Email, "Endereço de Email");
    g.wGrupo("/Contato");
  }
  g.wGrupo("/Tomador");
}

void TNFSeW_ABRASFv1::GerarIntermediarioServico() {
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  if (i.RazaoSocial.empty() && i.CpfCnpj.empty()) return;
  TGerador& g = Gerador;
  const std::string doc = Digitos(i.CpfCnpj);
  g.wGrupo("IntermediarioServico");
  g.wCampo(K::tcStr, "#48", "RazaoSocial", 1, 115, 0, i.RazaoSocial, "Razão Social ou Nome");
  GerarCpfCnpj(g, "#49", doc);
  g.wCampo(K::tcStr, "#50", "InscricaoMunicipal", 1, 15, 0, i.InscricaoMunicipal,
           "Inscrição Municipal");
  g.wGrupo("/IntermediarioServico");
}

void TNFSeW_ABRASFv1::GerarConstrucaoCivil() {
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  if (c.CodigoObra.empty()) return;
  TGerador& g = Gerador;
  // The ABRASF 1.00 schema's own spelling, unless the provider's types mend it.
  const std::string grupo =
      Traco::V1GrupoConstrucaoCivil.Contem(Provedor) ? "ConstrucaoCivil" : "ContrucaoCivil";
  g.wGrupo(grupo);
  g.wCampo(K::tcStr, "#51", "CodigoObra", 1, 15, 1, c.CodigoObra, "Código da Obra");
  g.wCampo(K::tcStr, "#52", "Art", 1, 15, 1, c.Art, "Arte");
  g.wGrupo("/" + grupo);
}

void TNFSeW_ABRASFv1::GerarCondicaoPagamento() {
  TGerador& g = Gerador;
  const TCondicaoPagamento& cp = NFSe->CondicaoPagamento;
  g.wGrupo("CondicaoPagamento");
  if (cp.QtdParcela <= 0) {
    g.wCampo(K::tcStr, "#53", "Condicao", 1, 15, 1, "A_VISTA", "Forma de Pagamento");
  } else {
    g.wCampo(K::tcStr, "#53", "Condicao", 1, 15, 1,
             NFSeConversao::CondicaoPagamentoParaNome(cp.Condicao), "Forma de Pagamento");
    g.wCampo(K::tcInt, "#54", "QtdParcela", 1, 3, 1, cp.QtdParcela, "Quantidade de Parcelas");
    for (int i = 0; i < cp.Parcelas.Count(); ++i) {
      const TParcelasCollectionItem& p = *cp.Parcelas.Items(i);
      g.wGrupo("Parcelas");
      g.wCampo(K::tcInt, "#55", "Parcela", 1, 3, 1, p.Parcela, "Numero da Parcela");
      g.wCampo(K::tcDatVcto, "#55", "DataVencimento", 10, 10, 1, p.DataVencimento,
               "Data de vencimento");
      g.wCampo(K::tcDe2, "#55", "Valor", 1, 18, 1, p.Valor, "Valor da Parcela");
      g.wGrupo("/Parcelas");
    }
  }
  g.wGrupo("/CondicaoPagamento");
}

void TNFSeW_ABRASFv1::GerarParcelasPagamento() {
  const TCondicaoPagamento& cp = NFSe->CondicaoPagamento;
  if (cp.QtdParcela <= 0) return;
  TGerador& g = Gerador;
  g.wGrupo("CondicaoPagamento");
  for (int i = 0; i < cp.Parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *cp.Parcelas.Items(i);
    g.wGrupo("Parcelas");
    g.wCampo(K::tcInt, "#53", "Condicao", 1, 15, 1,
             NFSeConversao::CondicaoPagamentoParaCodigo(p.Condicao), "Forma de Pagamento");
    g.wCampo(K::tcInt, "#55", "Parcela", 1, 3, 1, p.Parcela, "Numero da Parcela");
    g.wCampo(K::tcDe2, "#55", "Valor", 1, 18, 1, p.Valor, "Valor da Parcela");
    g.wCampo(K::tcStr, "#55", "DataVencimento", 10, 10, 1,
             ZAVaUtil::FormatarData(p.DataVencimento, "yyyy-mm-dd"), "Data de vencimento");
    g.wGrupo("/Parcelas");
  }
  g.wGrupo("/CondicaoPagamento");
}
