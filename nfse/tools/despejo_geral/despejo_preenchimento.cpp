/*
 * Fills invoices with fixed sample data and lists the ways to vary them. PreencherCompleto lays
 * down a full ordinary invoice, the Acrescentar functions each add or replace one subject on top
 * of it, and PreencherTudo chains nearly all of them and then fills further fields. Preenchimentos
 * gives these combinations names, while VariantesEnumeracao gives one setter per value of each
 * listed enumeration field, to be applied to a record that is already filled. The lists are built
 * once, on first use, and returned by reference. The amounts are constants that partly depend on
 * each other, so a change to the service value has to be carried through the others.
 */
#include "nfse/tools/despejo_geral/despejo_preenchimento.h"

#include "nfse_model/nfse_classes.h"
#include "testing/builders.h"

namespace DespejoGeral {

namespace {

using tv::testing::DiaHora;
using tv::testing::Moeda;

// Stands alone, without PreencherCompleto: there is no customer, no service item and no tax
// amount. The CNPJ is plain digits here and punctuated in PreencherCompleto, so both forms are
// used.
void PreencherMinimo(TNFSe& n) {
  n.IdentificacaoRps.Numero = "7";
  n.IdentificacaoRps.Serie = "1";
  n.DataEmissao = DiaHora(2024, 1, 2, 8, 0, 0);
  n.Prestador.Cnpj = "11222333000181";
  n.Prestador.InscricaoMunicipal = "123";
  n.Servico.ItemListaServico = "0107";
  n.Servico.Discriminacao = "Serviço";
  n.Servico.Valores.ValorServicos = Moeda("100.00");
}

// New() adds to the list and nothing clears it, so after PreencherCompleto the invoice holds four
// items: the "Suporte" one at index 0 and these three behind it.
void AcrescentarItens(TNFSe& n) {
  for (int i = 0; i < 3; ++i) {
    TItemServicoCollectionItem* it = n.Servico.ItemServico.New();
    it->Codigo = std::to_string(101 + i);
    // The ampersand and angle brackets have to be escaped in XML, so an item description written
    // raw would break the message.
    it->Descricao = "Item " + std::to_string(i + 1) + " & <outro>";
    // The last item has a different service code from the others, so the items do not all share
    // one.
    it->ItemListaServico = i == 2 ? "14.01" : "1.07";
    it->CodServ = std::to_string(201 + i);
    it->CodLCServ = "0107";
    it->Unidade = "UN";
    it->TipoUnidade = i == 1 ? TUnidade::tuHora : TUnidade::tuQtde;
    // Only the first item multiplies out: 2 x 100.25 = 200.50. The other two keep that total with
    // a quantity of 1.5, so their total cannot be worked out again from quantity and price.
    it->Quantidade = Moeda(i == 0 ? "2" : "1.5");
    it->ValorUnitario = Moeda("100.25");
    it->ValorTotal = Moeda("200.50");
    it->ValorServicos = Moeda("200.50");
    it->ValorDeducoes = Moeda("10.00");
    // The total less the deduction: 200.50 - 10.00 = 190.50.
    it->BaseCalculo = Moeda("190.50");
    it->Aliquota = 2.5;
    // 2.5% of the 190.50 base is 4.7625, rounded to 4.76.
    it->ValorIss = Moeda("4.76");
    it->DescontoCondicionado = Moeda("1.10");
    it->DescontoIncondicionado = Moeda("2.20");
    it->Discriminacao = "Discriminação do item " + std::to_string(i + 1);
    // The middle item alone is not taxable, which puts both cases in one invoice.
    it->Tributavel = i == 1 ? TnfseSimNao::snNao : TnfseSimNao::snSim;
    it->ValorPis = Moeda("0.65");
    it->ValorCofins = Moeda("3.00");
    it->ValorInss = Moeda("5.50");
    it->ValorIr = Moeda("1.50");
    it->ValorCsll = Moeda("1.00");
    it->QuantidadeDiaria = Moeda("3");
    it->ValorTaxaTurismo = Moeda("4.50");
    it->AlicotaISSST = Moeda("2.00");
    it->ValorISSST = Moeda("4.01");
    it->vDed = Moeda("1.00");
    it->vBCINSS = Moeda("200.50");
    it->pRetINSS = Moeda("11.00");
    it->vRed = Moeda("0.50");
    it->vBCRetIR = Moeda("200.50");
    it->pRetIR = Moeda("1.50");
    it->vBCCOFINS = Moeda("200.50");
    it->pRetCOFINS = Moeda("3.00");
    it->vBCCSLL = Moeda("200.50");
    it->pRetCSLL = Moeda("1.00");
    it->vBCPISPASEP = Moeda("200.50");
    it->pRetPISPASEP = Moeda("0.65");
  }
}

// Relies on the 1500.50 service value of PreencherCompleto. Only the deduction lowers the base,
// 1500.50 - 50.00 = 1450.50; the three discounts do not enter into it.
void AcrescentarDescontos(TNFSe& n) {
  TValores& v = n.Servico.Valores;
  v.ValorDeducoes = Moeda("50.00");
  v.DescontoCondicionado = Moeda("12.34");
  v.DescontoIncondicionado = Moeda("5.66");
  v.OutrosDescontos = Moeda("1.01");
  v.JustificativaDeducao = "Materiais aplicados";
  v.BaseCalculo = Moeda("1450.50");
  n.DeducaoMateriais = TnfseSimNao::snSim;
  // The single deduction entry carries the same 50.00 as the total above. It is also the entry
  // that the Servico.Deducao[0] setters of VariantesEnumeracao reach for.
  TDeducaoCollectionItem* d = n.Servico.Deducao.New();
  d->DeducaoPor = TnfseDeducaoPor::dpValor;
  d->TipoDeducao = TnfseTipoDeducao::tdMateriais;
  d->CpfCnpjReferencia = "11222333000181";
  d->NumeroNFReferencia = "456";
  d->ValorTotalReferencia = Moeda("300.00");
  d->PercentualDeduzir = Moeda("10.00");
  d->ValorDeduzir = Moeda("50.00");
}

// The intermediary is in a different municipality from the 3550308 that PreencherCompleto gives to
// the provider, the customer and the service, so a mix-up of the codes would be visible.
void AcrescentarIntermediario(TNFSe& n) {
  TIdentificacaoIntermediarioServico& i = n.IntermediarioServico;
  i.RazaoSocial = "Intermediária S/A";
  i.CpfCnpj = "44.555.666/0001-91";
  i.InscricaoMunicipal = "5544";
  i.CodigoMunicipio = "3304557";
  i.IssRetido = TnfseSituacaoTributaria::stNormal;
  i.EMail = "inter@example.com";
}

void AcrescentarConstrucao(TNFSe& n) {
  TDadosConstrucaoCivil& c = n.ConstrucaoCivil;
  c.CodigoObra = "OBRA-1";
  c.Art = "ART-99";
  c.LogradouroObra = "Av. da Obra";
  c.ComplementoObra = "Lote 3";
  c.NumeroObra = "500";
  c.BairroObra = "Distrito";
  c.CEPObra = "13000-000";
  c.CodigoMunicipioObra = "3509502";
  c.UFObra = "SP";
  c.CodigoPaisObra = 1058;
  c.xPaisObra = "Brasil";
  c.nCei = "123456789012";
  c.nProj = "P-7";
  c.nMatri = "M-8";
  c.nNumeroEncapsulamento = "E-9";
  // This setting belongs to the invoice and not to the construction data, so it has to be set
  // apart from c.
  n.EmpreitadaGlobal = TnfseTEmpreitadaGlobal::EgConstrucaoCivil;
}

// Puts withheld taxes on the 1500.50 invoice of PreencherCompleto, replacing its IssRetido and its
// net value. BaseCalculo is not touched, so after AcrescentarDescontos it stays at 1450.50 while
// the amounts here are still worked out on 1500.50.
void AcrescentarRetencoes(TNFSe& n) {
  TValores& v = n.Servico.Valores;
  v.IssRetido = TnfseSituacaoTributaria::stRetencao;
  v.ValorIssRetido = Moeda("75.03");
  // Each amount is its rate below applied to 1500.50 and rounded to cents: 0.65% gives 9.75, 3%
  // gives 45.02, 11% gives 165.06, 1.5% gives 22.51 and 1% gives 15.01.
  v.ValorPis = Moeda("9.75");
  v.ValorCofins = Moeda("45.02");
  v.ValorInss = Moeda("165.06");
  v.ValorIr = Moeda("22.51");
  v.ValorCsll = Moeda("15.01");
  v.AliquotaPis = Moeda("0.65");
  v.AliquotaCofins = Moeda("3.00");
  v.AliquotaInss = Moeda("11.00");
  v.AliquotaIr = Moeda("1.50");
  v.AliquotaCsll = Moeda("1.00");
  v.OutrasRetencoes = Moeda("3.30");
  v.valorOutrasRetencoes = Moeda("3.30");
  v.DescricaoOutrasRetencoes = "Outras";
  // The service value less everything withheld: 1500.50 - 257.35 of the five taxes - 75.03 of ISS
  // - 3.30 of other retentions = 1164.82.
  v.ValorLiquidoNfse = Moeda("1164.82");
  v.AliquotaSN = Moeda("4.50");
  // The sum of the five amounts above: 9.75 + 45.02 + 165.06 + 22.51 + 15.01 = 257.35.
  v.ValorTotalTributos = Moeda("257.35");
  n.Servico.ResponsavelRetencao = TnfseResponsavelRetencao::ptTomador;
}

// Turns the customer of PreencherCompleto into a foreign one by overwriting it, so it must run
// afterwards. Fields not named here, such as the complement and the contact, keep their earlier
// values. PreencherTudo leaves this step out, and its customer stays the domestic one.
void AcrescentarExterior(TNFSe& n) {
  TDadosTomador& t = n.Tomador;
  // Without this the CPF from PreencherCompleto would remain next to the foreign document.
  t.IdentificacaoTomador.CpfCnpj.clear();
  t.IdentificacaoTomador.DocTomadorEstrangeiro = "P1234567";
  t.TomadorExterior = TnfseSimNao::snSim;
  t.NifTomador = "NIF-998";
  t.RazaoSocial = "Foreign Buyer Inc.";
  t.Endereco.Endereco = "5th Avenue";
  t.Endereco.Numero = "1";
  t.Endereco.Bairro = "Manhattan";
  t.Endereco.CodigoMunicipio = "9999999";
  t.Endereco.xMunicipio = "New York";
  t.Endereco.UF = "EX";
  t.Endereco.CEP = "";
  t.Endereco.CodigoPais = 2496;
  t.Endereco.xPais = "Estados Unidos";
  // The service gets the same country code as the customer's address; keep the two equal.
  n.Servico.CodigoPais = 2496;
  n.Servico.ExigibilidadeISS = TnfseExigibilidadeISS::exiExportacao;
}

// Marks the invoice as cancelled and points to RPS 122 of series A, the number just before the 123
// that PreencherCompleto uses.
void AcrescentarSubstituicao(TNFSe& n) {
  n.Status = TnfseStatusRPS::srCancelado;
  n.RpsSubstituido.Numero = "122";
  n.RpsSubstituido.Serie = "A";
  n.RpsSubstituido.Tipo = TnfseTipoRPS::trRPS;
  n.NfseSubstituida = "2024000000000099";
  n.MotivoCancelamento = "Erro na emissão";
}

// For fields that sit directly on TNFSe: E is deduced from the member pointer. Adds one named
// setter for each number from 0 to Count - 1, such as "Status=0", so it relies on the enumeration
// being numbered without gaps. The lambda copies campo and i because it outlives this call.
template <class E>
void Valores(std::vector<TVarianteEnum>& v, const std::string& nome, E TNFSe::*campo) {
  for (int i = 0; i < TNFSeEnumInfo<E>::Count; ++i)
    v.push_back({nome + "=" + std::to_string(i), [campo, i](TNFSe& n) { n.*campo = static_cast<E>(i); }});
}

// For fields inside nested records or list items, which a member pointer of TNFSe cannot reach.
// The accessor runs only when the setter is applied, so an item it looks up must exist by then.
// The caller has to name E, because it cannot be deduced from a lambda.
template <class E>
void Valores(std::vector<TVarianteEnum>& v, const std::string& nome, const std::function<E&(TNFSe&)>& campo) {
  for (int i = 0; i < TNFSeEnumInfo<E>::Count; ++i)
    v.push_back({nome + "=" + std::to_string(i), [campo, i](TNFSe& n) { campo(n) = static_cast<E>(i); }});
}

}  // namespace

// The base for the other fillings. Expects a new record, since the service item is added to the
// list and not replaced: on a record that already had items, "Suporte" would no longer be at index
// 0.
void PreencherCompleto(TNFSe& n) {
  n.IdentificacaoRps.Numero = "123";
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.DataEmissao = DiaHora(2024, 5, 17, 10, 30, 15);
  n.NaturezaOperacao = TnfseNaturezaOperacao::no1;
  n.OptanteSimplesNacional = TnfseSimNao::snNao;
  n.IncentivadorCultural = TnfseSimNao::snNao;
  n.Status = TnfseStatusRPS::srNormal;
  n.Prestador.Cnpj = "11.222.333/0001-81";
  n.Prestador.InscricaoMunicipal = "12345";
  n.PrestadorServico.RazaoSocial = "Prestadora Ltda";
  n.PrestadorServico.Endereco.CodigoMunicipio = "3550308";
  n.PrestadorServico.Endereco.UF = "SP";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = Moeda("1500.50");
  // 5% of 1500.50 is 75.025, kept as 75.03.
  v.ValorIss = Moeda("75.03");
  v.BaseCalculo = Moeda("1500.50");
  // Nothing is withheld here, so the net value equals the service value; AcrescentarRetencoes
  // replaces it.
  v.ValorLiquidoNfse = Moeda("1500.50");
  v.Aliquota = 5;
  v.IssRetido = TnfseSituacaoTributaria::stNormal;
  // Written without a dot here and as "1.07" on the item below, so both spellings occur in one
  // invoice.
  n.Servico.ItemListaServico = "0107";
  n.Servico.CodigoCnae = "6201-5/01";
  n.Servico.CodigoTributacaoMunicipio = "01.07";
  n.Servico.Discriminacao = "Suporte técnico;Manutenção mensal";
  n.Servico.CodigoMunicipio = "3550308";
  n.Servico.CodigoPais = 1058;
  n.Servico.ExigibilidadeISS = TnfseExigibilidadeISS::exiExigivel;
  n.Servico.MunicipioIncidencia = 3550308;
  // One item that accounts for the whole service value: 1 x 1500.50.
  TItemServicoCollectionItem* it = n.Servico.ItemServico.New();
  it->Descricao = "Suporte";
  it->ItemListaServico = "1.07";
  it->Quantidade = Moeda("1");
  it->ValorUnitario = Moeda("1500.50");
  it->ValorTotal = Moeda("1500.50");
  it->ValorServicos = Moeda("1500.50");
  it->Discriminacao = "Suporte técnico";
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  t.IdentificacaoTomador.InscricaoMunicipal = "998877";
  t.RazaoSocial = "José da Silva";
  t.Endereco.Endereco = "Rua das Flores";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "Sala 2";
  t.Endereco.Bairro = "Centro";
  t.Endereco.CodigoMunicipio = "3550308";
  t.Endereco.UF = "SP";
  t.Endereco.CEP = "01001-000";
  t.Endereco.CodigoPais = 1058;
  t.Contato.Telefone = "(11) 3333-4444";
  t.Contato.Email = "jose@example.com";
}

// PreencherCompleto has to come first, because the steps after it overwrite or extend its values.
// Of the Acrescentar functions only the foreign customer is left out. The assignments that follow
// win over all of them.
void PreencherTudo(TNFSe& n) {
  PreencherCompleto(n);
  AcrescentarItens(n);
  AcrescentarDescontos(n);
  AcrescentarIntermediario(n);
  AcrescentarConstrucao(n);
  AcrescentarRetencoes(n);
  AcrescentarSubstituicao(n);
  n.InfID.ID = "RPS123A";
  n.DataEmissaoRps = DiaHora(2024, 5, 16, 9, 0, 0);
  n.Competencia = "2024-05-01";
  n.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retMicroempresaMunicipal;
  // Reverses the snNao of PreencherCompleto, as IncentivadorCultural does further down, so the two
  // fillings cover both answers.
  n.OptanteSimplesNacional = TnfseSimNao::snSim;
  n.OptanteMEISimei = TnfseSimNao::snNao;
  n.DataOptanteSimplesNacional = DiaHora(2020, 1, 1, 0, 0, 0);
  n.IncentivadorCultural = TnfseSimNao::snSim;
  n.SeriePrestacao = "99";
  n.OutrasInformacoes = "Outras informações";
  n.InformacoesComplementares = "Complemento";
  n.ValorCredito = Moeda("7.50");
  n.Numero = "2024000000000123";
  n.CodigoVerificacao = "ABCD-1234";
  n.TipoRecolhimento = "A";
  n.TipoTributacaoRPS = TnfseTTributacaoRPS::ttTribnoMun;
  n.TipoEmissao = TnfseTEmissao::teNormalNFSe;
  n.Canhoto = TnfseCanhoto::tcCabecalho;
  n.id_sis_legado = 42;
  n.PercentualCargaTributaria = 13.45;
  // 13.45% of 1500.50 is 201.817, rounded to 201.82; the same pair is repeated on the service
  // below and should stay equal.
  n.ValorCargaTributaria = 201.82;
  n.PercentualCargaTributariaMunicipal = 5;
  // The municipal share at 5% comes to the same 75.03 as the ISS.
  n.ValorCargaTributariaMunicipal = 75.03;
  n.PercentualCargaTributariaEstadual = 0;
  n.ValorCargaTributariaEstadual = 0;
  n.Prestador.InscricaoEstadual = "111222333";
  n.Prestador.Senha = "senha-do-prestador";
  n.Prestador.FraseSecreta = "frase";
  n.Prestador.ChaveAcesso = "chave";
  n.Prestador.cUF = 35;
  n.Prestador.Usuario = 9;
  n.Prestador.CNPJ_Prefeitura = "46.395.000/0001-39";
  n.Prestador.ValorReceitaBruta = Moeda("120000.00");
  n.Prestador.DataInicioAtividade = DiaHora(2010, 3, 4, 0, 0, 0);
  n.Prestador.Endereco.CodigoMunicipio = "3550308";
  n.PrestadorServico.NomeFantasia = "Prestadora";
  n.PrestadorServico.Endereco.Endereco = "Rua do Prestador";
  n.PrestadorServico.Endereco.Numero = "10";
  n.PrestadorServico.Endereco.Bairro = "Bela Vista";
  n.PrestadorServico.Endereco.CEP = "01310-100";
  n.PrestadorServico.Endereco.xMunicipio = "São Paulo";
  n.PrestadorServico.Contato.Telefone = "1144445555";
  n.PrestadorServico.Contato.Email = "prestadora@example.com";
  n.PrestadorServico.Contato.DDD = "11";
  n.Servico.xCodigoTributacaoMunicipio = "Suporte";
  n.Servico.NumeroProcesso = "PROC-1";
  n.Servico.Descricao = "Descrição do serviço";
  n.Servico.Operacao = TOperacao::toSemDeducao;
  n.Servico.Tributacao = TTributacao::ttTributavel;
  n.Servico.UFPrestacao = "SP";
  n.Servico.ValorCargaTributaria = Moeda("201.82");
  n.Servico.PercentualCargaTributaria = Moeda("13.45");
  n.Servico.FonteCargaTributaria = "IBPT";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "ISENTO";
  n.Tomador.Endereco.TipoLogradouro = "Rua";
  n.Tomador.Endereco.TipoBairro = "Bairro";
  n.Tomador.Endereco.xMunicipio = "São Paulo";
  n.Tomador.Contato.DDD = "11";
  n.Tomador.AtualizaTomador = TnfseSimNao::snSim;
  n.CondicaoPagamento.Condicao = TnfseCondicaoPagamento::cpAPrazo;
  n.CondicaoPagamento.QtdParcela = 2;
  // Two instalments of 750.25 add up to the 1500.50 service value, and their number must agree
  // with QtdParcela. The month is 5 + i, so they fall due on 17 June and 17 July 2024.
  for (int i = 1; i <= 2; ++i) {
    TParcelasCollectionItem* p = n.CondicaoPagamento.Parcelas.New();
    p->Condicao = TnfseCondicaoPagamento::cpAPrazo;
    p->Parcela = i;
    p->DataVencimento = DiaHora(2024, 5 + i, 17, 0, 0, 0);
    p->Valor = Moeda("750.25");
  }
  n.email.New()->emailCC = "copia@example.com";
  TDespesaCollectionItem* d = n.Despesa.New();
  d->nItemDesp = "1";
  d->xDesp = "Deslocamento";
  d->dDesp = DiaHora(2024, 5, 10, 0, 0, 0);
  d->vDesp = Moeda("30.00");
  TDadosTransportadora& tr = n.Transportadora;
  tr.xNomeTrans = "Transportes Ltda";
  tr.xCpfCnpjTrans = "22333444000155";
  tr.xInscEstTrans = "223344";
  tr.xPlacaTrans = "ABC1D23";
  tr.xEndTrans = "Rodovia 1";
  tr.cMunTrans = 3550308;
  tr.xMunTrans = "São Paulo";
  tr.xUFTrans = "SP";
  tr.cPaisTrans = 1058;
  tr.xPaisTrans = "Brasil";
  tr.vTipoFreteTrans = TnfseFrete::tfTomador;
  TAssinaComChaveParamsCollectionItem* a = n.AssinaComChaveParams.New();
  a->Param = "Chave";
  a->Conteudo = "conteudo";
  // Set by number, as the setters of VariantesEnumeracao do, and not by the name of a value.
  n.RegRec = static_cast<TnfseRegRec>(1);
  n.FrmRec = static_cast<TnfseFrmRec>(1);
}

// Apart from "minimo" and "tudo", each named filling is PreencherCompleto alone or with a single
// subject added, so a difference seen in one of them but not in "completo" comes from that
// subject.
const std::vector<TPreenchimento>& Preenchimentos() {
  static const std::vector<TPreenchimento> kLista = {
      {"minimo", PreencherMinimo},
      {"completo", PreencherCompleto},
      {"itens", [](TNFSe& n) { PreencherCompleto(n); AcrescentarItens(n); }},
      {"descontos", [](TNFSe& n) { PreencherCompleto(n); AcrescentarDescontos(n); }},
      {"intermediario", [](TNFSe& n) { PreencherCompleto(n); AcrescentarIntermediario(n); }},
      {"construcao", [](TNFSe& n) { PreencherCompleto(n); AcrescentarConstrucao(n); }},
      {"retencoes", [](TNFSe& n) { PreencherCompleto(n); AcrescentarRetencoes(n); }},
      {"exterior", [](TNFSe& n) { PreencherCompleto(n); AcrescentarExterior(n); }},
      {"substituicao", [](TNFSe& n) { PreencherCompleto(n); AcrescentarSubstituicao(n); }},
      {"tudo", PreencherTudo},
  };
  return kLista;
}

// Each entry changes one field and leaves the rest of the record as it was, so it should be
// applied to a freshly filled record, or the changes pile up. The list is filled inside a lambda
// called on the spot, which lets it be a constant built only once.
const std::vector<TVarianteEnum>& VariantesEnumeracao() {
  static const std::vector<TVarianteEnum> kLista = [] {
    std::vector<TVarianteEnum> v;
    Valores(v, "NaturezaOperacao", &TNFSe::NaturezaOperacao);
    Valores(v, "RegimeEspecialTributacao", &TNFSe::RegimeEspecialTributacao);
    Valores(v, "OptanteSimplesNacional", &TNFSe::OptanteSimplesNacional);
    Valores(v, "OptanteMEISimei", &TNFSe::OptanteMEISimei);
    Valores(v, "LogradouLocalPrestacaoServico", &TNFSe::LogradouLocalPrestacaoServico);
    Valores(v, "IncentivadorCultural", &TNFSe::IncentivadorCultural);
    Valores(v, "Producao", &TNFSe::Producao);
    Valores(v, "Status", &TNFSe::Status);
    Valores(v, "DeducaoMateriais", &TNFSe::DeducaoMateriais);
    Valores(v, "TipoEmissao", &TNFSe::TipoEmissao);
    Valores(v, "EmpreitadaGlobal", &TNFSe::EmpreitadaGlobal);
    Valores(v, "Cancelada", &TNFSe::Cancelada);
    Valores(v, "Canhoto", &TNFSe::Canhoto);
    Valores(v, "TipoTributacaoRPS", &TNFSe::TipoTributacaoRPS);
    Valores(v, "RegRec", &TNFSe::RegRec);
    Valores(v, "FrmRec", &TNFSe::FrmRec);
    // From here on the fields lie below TNFSe, so each is reached through a function. Returning
    // auto& matters: the setter has to write to the field itself and not to a copy.
    Valores<TnfseTipoRPS>(v, "IdentificacaoRps.Tipo", [](TNFSe& n) -> auto& { return n.IdentificacaoRps.Tipo; });
    Valores<TnfseSituacaoTributaria>(v, "Servico.Valores.IssRetido",
                                     [](TNFSe& n) -> auto& { return n.Servico.Valores.IssRetido; });
    Valores<TnfseExigibilidadeISS>(v, "Servico.ExigibilidadeISS",
                                   [](TNFSe& n) -> auto& { return n.Servico.ExigibilidadeISS; });
    Valores<TnfseResponsavelRetencao>(v, "Servico.ResponsavelRetencao",
                                      [](TNFSe& n) -> auto& { return n.Servico.ResponsavelRetencao; });
    Valores<TOperacao>(v, "Servico.Operacao", [](TNFSe& n) -> auto& { return n.Servico.Operacao; });
    Valores<TTributacao>(v, "Servico.Tributacao", [](TNFSe& n) -> auto& { return n.Servico.Tributacao; });
    Valores<TnfseSimNao>(v, "Tomador.TomadorExterior", [](TNFSe& n) -> auto& { return n.Tomador.TomadorExterior; });
    Valores<TnfseSimNao>(v, "Tomador.AtualizaTomador", [](TNFSe& n) -> auto& { return n.Tomador.AtualizaTomador; });
    Valores<TnfseSituacaoTributaria>(v, "IntermediarioServico.IssRetido",
                                     [](TNFSe& n) -> auto& { return n.IntermediarioServico.IssRetido; });
    Valores<TnfseCondicaoPagamento>(v, "CondicaoPagamento.Condicao",
                                    [](TNFSe& n) -> auto& { return n.CondicaoPagamento.Condicao; });
    Valores<TnfseFrete>(v, "Transportadora.vTipoFreteTrans",
                        [](TNFSe& n) -> auto& { return n.Transportadora.vTipoFreteTrans; });
    // Needs a record with at least one deduction, which AcrescentarDescontos supplies and
    // PreencherCompleto alone does not; "descontos" and "tudo" both qualify.
    Valores<TnfseDeducaoPor>(v, "Servico.Deducao[0].DeducaoPor",
                             [](TNFSe& n) -> auto& { return n.Servico.Deducao.Items(0)->DeducaoPor; });
    Valores<TnfseTipoDeducao>(v, "Servico.Deducao[0].TipoDeducao",
                              [](TNFSe& n) -> auto& { return n.Servico.Deducao.Items(0)->TipoDeducao; });
    // Index 0 is the "Suporte" item that PreencherCompleto adds, so any filling built on it will
    // do, while "minimo" has no item to change.
    Valores<TUnidade>(v, "Servico.ItemServico[0].TipoUnidade",
                      [](TNFSe& n) -> auto& { return n.Servico.ItemServico.Items(0)->TipoUnidade; });
    Valores<TnfseSimNao>(v, "Servico.ItemServico[0].Tributavel",
                         [](TNFSe& n) -> auto& { return n.Servico.ItemServico.Items(0)->Tributavel; });
    return v;
  }();
  return kLista;
}

}  // namespace DespejoGeral

namespace DespejoGeral {

// The order matters: DespejarMensagens takes the first entry as the base that the other fourteen
// are compared with, and 3550308 is also the municipality of the provider in PreencherCompleto. A
// new code can go anywhere after the first, and its place sets where its sections appear in the
// output.
const std::vector<int>& MunicipiosDistintos() {
  static const std::vector<int> kLista = {3550308, 1302603, 2403251, 2407104, 3104007, 3115300, 3136702, 3167202,
                                          3304557, 4303905, 4308607, 5104526, 5105150, 5107305, 5218805};
  return kLista;
}

}  // namespace DespejoGeral
