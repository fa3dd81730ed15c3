// ISSDSF and Siat: the RPS of the family's writer (optionally inside a batch
// whose Cabecalho names the sender) and the issued NFS-e ("Notas", "Nota",
// "ConsultaNFSe"). Municipalities are SIAFI codes in the text.
// Functions over the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "dfe/base/dfe_auxiliar.h"
#include "dfe/base/dfe_conversao.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

using N = TnfseNaturezaOperacao;

// A plain, case-sensitive search. Callers pass the tag with its brackets, so "<Nota>" is not found
// in "<Notas>", nor in a tag that carries attributes.
bool Contem(const std::string& t, std::string_view m) { return t.find(m) != std::string::npos; }

// The letters are later compared with capitals by ==, so "k" in the text has to arrive as "K" for
// the rules to apply.
std::string Maiusculas(TLeitor& l, std::string_view tag) { return tv::UpperAscii(Texto(l, tag)); }

// Any code other than the cancelling one, an absent one included, gives a normal status.
TnfseStatusRPS Situacao(const std::string& c) {
  return DFeConversao::MesmoCodigo(c, "C") ? TnfseStatusRPS::srCancelado : TnfseStatusRPS::srNormal;
}

// Without the retention code the tax counts as not retained, also when the field is absent.
TnfseSituacaoTributaria Recolhimento(const std::string& c) {
  return DFeConversao::MesmoCodigo(c, "R") ? TnfseSituacaoTributaria::stRetencao
                                           : TnfseSituacaoTributaria::stNormal;
}

TnfseSimNao Tributavel(const std::string& c) {
  return DFeConversao::MesmoCodigo(c, "S") ? TnfseSimNao::snSim : TnfseSimNao::snNao;
}

// The codes that the operation letter O and the taxation letter T give,
// after the nature of the operation of the document's own rule.
void DerivarDasLetras(TNFSe& n, const std::string& o, const std::string& t) {
  // Expects both letters in upper case. Every field here except NaturezaOperacao is assigned on
  // each call, so empty letters reset the Simples Nacional, materials and regime fields to no or
  // none instead of keeping earlier values.
  bool ok = false;
  n.Servico.Operacao = NFSeConversao::CodigoParaOperacao(ok, o);
  n.Servico.Tributacao = NFSeConversao::CodigoParaTributacao(ok, t);
  // This replaces the nature that the caller has just chosen, which is why the callers apply their
  // own rule first. With O "A" and T "K" the result is no5, whatever was set before.
  if (t == "K") n.NaturezaOperacao = N::no5;
  n.OptanteSimplesNacional = t == "H" ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  n.DeducaoMateriais = o == "B" ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  n.RegimeEspecialTributacao = t == "M" ? TnfseRegimeEspecialTributacao::retMicroempresarioIndividual
                                        : TnfseRegimeEspecialTributacao::retNenhum;
}

// The items of "Itens"; the services' value is their sum, counted from this
// reading's items only, so that a second reading gives the same value.
// Whether there was any item.
bool LerItens(TLeitor& l, TDadosServico& s) {
  // Without the group the services' value is left alone. A group with no item sets it to zero and
  // also returns false, so the caller can then look for a total elsewhere.
  if (!Grupo(l, 1, "Itens")) return false;
  Currency soma;
  // Declared outside the loop because the result depends on where it stops: 1 when the first
  // extraction is empty, 3 after two items.
  int k = 1;
  for (; !l.rExtrai(1, "Item", {}, k).empty(); ++k) {
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.Descricao = Texto(l, "DiscriminacaoServico");
    i.Quantidade = Dinheiro(l, "Quantidade");
    i.ValorUnitario = Dinheiro(l, "ValorUnitario");
    i.ValorTotal = Dinheiro(l, "ValorTotal");
    i.Tributavel = Tributavel(Texto(l, "Tributavel"));
    // The sum takes each item's stated total, not quantity times unit price. Items of 100.00 and
    // 50.00 give services of 150.00.
    soma += i.ValorTotal;
  }
  s.Valores.ValorServicos = soma;
  return k > 1;
}

}  // namespace

namespace NFSeRISSDSF {

bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  // Set whatever version the reader had, and before any group is looked for, so it holds even for
  // a document without an RPS.
  r.VersaoNFSe = TVersaoNFSe::ve100;

  // The header is read first because the "RPS" cut below replaces the group that Texto reads from.
  // An RPS outside a batch skips this and keeps the provider data already in the record.
  if (Grupo(l, 1, "Cabecalho")) {
    n.PrestadorServico.IdentificacaoPrestador.Cnpj = Texto(l, "CPFCNPJRemetente");
    n.Prestador.Cnpj = n.PrestadorServico.IdentificacaoPrestador.Cnpj;
    n.PrestadorServico.RazaoSocial = Texto(l, "RazaoSocialRemetente");
    n.PrestadorServico.Endereco.CodigoMunicipio =
        CodSIAFIParaIBGEOuVazio(Texto(l, "CodCidade"));
  }

  // A document with only the header still counts as read; it has filled at most the sender's data.
  if (!Grupo(l, 1, "RPS")) return true;
  n.DataEmissaoRps = DataHora(l, "DataEmissaoRPS");
  n.Status = Situacao(Texto(l, "Status"));
  n.IdentificacaoRps.Numero = Texto(l, "NumeroRPS");
  n.IdentificacaoRps.Serie = Texto(l, "SerieRPS");
  n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
  n.InfID.ID = ZAVaUtil::SomenteDigitos(n.IdentificacaoRps.Numero);
  n.SeriePrestacao = Texto(l, "SeriePrestacao");
  n.Prestador.InscricaoMunicipal = Texto(l, "InscricaoMunicipalPrestador");
  n.PrestadorServico.Contato.Telefone =
      JuntarTelefone(Texto(l, "DDDPrestador"), Texto(l, "TelefonePrestador"));

  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = Texto(l, "RazaoSocialTomador");
  t.Endereco.TipoLogradouro = Texto(l, "TipoLogradouroTomador");
  t.Endereco.Endereco = Texto(l, "LogradouroTomador");
  t.Endereco.Numero = Texto(l, "NumeroEnderecoTomador");
  t.Endereco.Complemento = Texto(l, "ComplementoEnderecoTomador");
  t.Endereco.TipoBairro = Texto(l, "TipoBairroTomador");
  t.Endereco.Bairro = Texto(l, "BairroTomador");
  t.Endereco.CEP = Texto(l, "CEPTomador");
  const std::string cidade = Texto(l, "CidadeTomador");
  // The SIAFI code is turned into the IBGE code. An absent city leaves the municipality that the
  // record holds, instead of converting an empty text over it.
  if (!cidade.empty()) t.Endereco.CodigoMunicipio = CodSIAFIParaIBGEOuVazio(cidade);
  // Here the city name and the state come from the text, whereas LerNotaDSF derives them from the
  // municipality code.
  t.Endereco.xMunicipio = Texto(l, "CidadeTomadorDescricao");
  t.Endereco.UF = Texto(l, "Uf");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipalTomador");
  t.IdentificacaoTomador.CpfCnpj = Texto(l, "CPFCNPJTomador");
  t.IdentificacaoTomador.DocTomadorEstrangeiro = Texto(l, "DocTomadorEstrangeiro");
  t.Contato.Email = Texto(l, "EmailTomador");
  t.Contato.Telefone = JuntarTelefone(Texto(l, "DDDTomador"), Texto(l, "TelefoneTomador"));

  s.CodigoCnae = Texto(l, "CodigoAtividade");
  v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "AliquotaAtividade").AsDouble();
  v.IssRetido = Recolhimento(Texto(l, "TipoRecolhimento"));
  const std::string prestacao = Texto(l, "MunicipioPrestacao");
  if (!prestacao.empty()) s.CodigoMunicipio = CodSIAFIParaIBGEOuVazio(prestacao);
  const std::string o = Maiusculas(l, "Operacao");
  const std::string tr = Maiusculas(l, "Tributacao");
  // The same field has already given IssRetido above; here the letter itself is kept, in upper
  // case.
  n.TipoRecolhimento = Maiusculas(l, "TipoRecolhimento");

  // Pairs not listed leave the nature as it was. "A" with "N" gives no7, but "B" with "N" matches
  // nothing; "G" and "T" act alike for both letters. "C" is decided only by "C" or "F" in the
  // taxation letter.
  if (o == "A" || o == "B") {
    if (o == "A" && tr == "N") n.NaturezaOperacao = N::no7;
    else if (tr == "G") n.NaturezaOperacao = N::no2;
    else if (tr == "T") n.NaturezaOperacao = N::no1;
  } else if (o == "C" && tr == "C") {
    n.NaturezaOperacao = N::no3;
  } else if (o == "C" && tr == "F") {
    n.NaturezaOperacao = N::no4;
  }
  // Must follow the table above, since a taxation letter "K" overrides its choice.
  DerivarDasLetras(n, o, tr);

  LerImpostosFederais(l, v);
  n.OutrasInformacoes = Texto(l, "DescricaoRPS");
  n.MotivoCancelamento = Texto(l, "MotCancelamento");
  n.IntermediarioServico.CpfCnpj = Texto(l, "CpfCnpjIntermediario");

  // Comes after all the fields of the RPS because cutting the items changes the group that Texto
  // reads from. The result is not needed here, as no other total is tried for an RPS.
  LerItens(l, s);
  // Net value and base are computed from v, so the federal taxes, the rate and the items' sum must
  // already be in it. Moving these two lines above LerItens would use an old services' value.
  v.ValorLiquidoNfse = LiquidoCalculado(v, false);
  v.BaseCalculo = BaseSemDocumento(v);
  return true;
}

// The Siat RPS has no rule of its own: a change in LerRps changes both layouts.
bool LerRpsSiat(TNFSeRBase& r) { return LerRps(r); }

}  // namespace NFSeRISSDSF

namespace {

// What the NFS-e readers of both layouts read; ISSDSF then completes the ISS.
void LerNotaDSF(TNFSeRBase& r, bool completarIss) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  // No group is cut for the note, so its fields are looked up in the whole document. This also
  // discards a group left by an earlier reading.
  l.Grupo = l.Arquivo;

  const std::string& a = l.Arquivo;
  // When none of the three tags is there, no field is read, but the ISS, net value and base at the
  // end are still worked out from what the record holds.
  if (Contem(a, "<Notas>") || Contem(a, "<Nota>") || Contem(a, "<ConsultaNFSe>")) {
    r.VersaoNFSe = TVersaoNFSe::ve100;
    n.Numero = Texto(l, "NumeroNota");
    // The number and the verification code each have a second tag name, tried only when the first
    // gives nothing.
    if (n.Numero.empty()) n.Numero = Texto(l, "NumeroNFe");
    n.NumeroLote = Texto(l, "NumeroLote");
    n.CodigoVerificacao = Texto(l, "CodigoVerificacao");
    if (n.CodigoVerificacao.empty()) n.CodigoVerificacao = Texto(l, "CodigoVerificao");
    n.DataEmissaoRps = DataHora(l, "DataEmissaoRPS");
    // A date of 15 March 2024 gives the Competencia "202403".
    const TDateTime rps = Data(l, "DataEmissaoRPS");
    // The year and month of the RPS date as YYYYMM, whatever the short date form.
    n.Competencia = tv::FormatDateTime("yyyymm", rps);
    n.DataEmissao = DataHora(l, "DataProcessamento");
    // Without a processing date the note takes the date of its RPS, which must therefore be read
    // before this.
    if (n.DataEmissao == 0) n.DataEmissao = n.DataEmissaoRps;
    n.Status = Situacao(Texto(l, "SituacaoRPS"));
    n.IdentificacaoRps.Numero = Texto(l, "NumeroRPS");
    n.IdentificacaoRps.Serie = Texto(l, "SerieRPS");
    n.IdentificacaoRps.Tipo = TnfseTipoRPS::trRPS;
    // An identifier already in the record is kept, unlike in LerRps, which always replaces it with
    // the digits of the RPS number.
    if (n.InfID.ID.empty()) n.InfID.ID = ZAVaUtil::SomenteDigitos(n.IdentificacaoRps.Numero);
    n.SeriePrestacao = Texto(l, "SeriePrestacao");

    TDadosTomador& t = n.Tomador;
    t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipalTomador");
    t.IdentificacaoTomador.CpfCnpj = Texto(l, "CPFCNPJTomador");
    t.RazaoSocial = Texto(l, "RazaoSocialTomador");
    t.Endereco.TipoLogradouro = Texto(l, "TipoLogradouroTomador");
    t.Endereco.Endereco = Texto(l, "LogradouroTomador");
    t.Endereco.Numero = Texto(l, "NumeroEnderecoTomador");
    t.Endereco.Complemento = Texto(l, "ComplementoEnderecoTomador");
    t.Endereco.TipoBairro = Texto(l, "TipoBairroTomador");
    t.Endereco.Bairro = Texto(l, "BairroTomador");
    const std::string cidade = Texto(l, "CidadeTomador");
    if (!cidade.empty()) {
      // Name and state both follow from the IBGE code, so it must be set first. Its first two
      // digits are the state: "3550308" gives 35, hence "SP". If those digits do not convert, 0 is
      // looked up.
      t.Endereco.CodigoMunicipio = CodSIAFIParaIBGEOuVazio(cidade);
      t.Endereco.xMunicipio = NomeMunicipio(t.Endereco.CodigoMunicipio);
      t.Endereco.UF = DFeAuxiliar::CodigoUFParaSigla(
          tv::StrToIntDef(ZAVaUtil::TextoAEsquerda(t.Endereco.CodigoMunicipio, 2), 0));
    }
    t.Endereco.CEP = Texto(l, "CEPTomador");
    t.Contato.Email = Texto(l, "EmailTomador");
    t.IdentificacaoTomador.DocTomadorEstrangeiro = Texto(l, "DocTomadorEstrangeiro");
    // The provider as the note names it; a note without them keeps what the
    // record holds.
    if (std::string im = Texto(l, "InscricaoMunicipalPrestador"); !im.empty())
      n.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal = std::move(im);
    if (std::string nome = Texto(l, "RazaoSocialPrestador"); !nome.empty())
      n.PrestadorServico.RazaoSocial = std::move(nome);

    s.CodigoCnae = Texto(l, "CodigoAtividade");
    v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "AliquotaAtividade").AsDouble();
    // The notes of a batch query write the rate as "Aliquota".
    if (v.Aliquota == 0) v.Aliquota = l.rCampo(TDFeTipoCampo::tcDe3, "Aliquota").AsDouble();
    v.IssRetido = Recolhimento(Texto(l, "TipoRecolhimento"));
    const std::string prestacao = Texto(l, "MunicipioPrestacao");
    if (!prestacao.empty()) s.CodigoMunicipio = CodSIAFIParaIBGEOuVazio(prestacao);
    const std::string o = Maiusculas(l, "Operacao");
    const std::string tr = Maiusculas(l, "Tributacao");
    n.TipoRecolhimento = Maiusculas(l, "TipoRecolhimento");

    if (!o.empty()) {
      if (o == "A" || o == "B") {
        // The nature depends on whether the service was given in the provider's own municipality,
        // not on the taxation letter as in LerRps. The provider's municipality is not read here,
        // so it must already be in the record, in IBGE form like CodigoMunicipio.
        n.NaturezaOperacao = s.CodigoMunicipio == n.PrestadorServico.Endereco.CodigoMunicipio
                                 ? N::no1 : N::no2;
      } else if (o == "C" && tr == "C") {
        n.NaturezaOperacao = N::no3;
      } else if (o == "C" && tr == "F") {
        n.NaturezaOperacao = N::no4;
      }
    }
    // Runs after the comparison of municipalities so that "K" can replace its no1 or no2 with no5.
    DerivarDasLetras(n, o, tr);

    LerImpostosFederais(l, v);
    // In a note the RPS description is the service's text, so it goes to Discriminacao, and what
    // OutrasInformacoes held is dropped. LerRps puts the same tag in OutrasInformacoes.
    n.OutrasInformacoes.clear();
    s.Discriminacao = Texto(l, "DescricaoRPS");
    // The activity code fills this field as well as CodigoCnae.
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoAtividade");
    n.PrestadorServico.Contato.Telefone =
        JuntarTelefone(Texto(l, "DDDPrestador"), Texto(l, "TelefonePrestador"));
    t.Contato.Telefone = JuntarTelefone(Texto(l, "DDDTomador"), Texto(l, "TelefoneTomador"));
    n.MotivoCancelamento = Texto(l, "MotCancelamento");
    n.IntermediarioServico.CpfCnpj = Texto(l, "CPFCNPJIntermediario");

    // From here on the current group is no longer the whole document, so any new field of the note
    // has to be read above this line.
    if (Grupo(l, 1, "Deducoes")) {
      for (int k = 1; !l.rExtrai(1, "Deducao", {}, k).empty(); ++k) {
        TDeducaoCollectionItem& d = *s.Deducao.New();
        const std::string por = Texto(l, "DeducaoPor");
        // The texts must match exactly, capitals included; another or absent text gives dpNenhum,
        // and the deduction is still added with its values.
        d.DeducaoPor = por == "Percentual" ? TnfseDeducaoPor::dpPercentual
                       : por == "Valor"    ? TnfseDeducaoPor::dpValor
                                           : TnfseDeducaoPor::dpNenhum;
        const std::string tipo = Texto(l, "TipoDeducao");
        // Matched by the full wording, with tdNenhum for anything else.
        d.TipoDeducao = tipo == "Despesas com Materiais"        ? TnfseTipoDeducao::tdMateriais
                        : tipo == "Despesas com Sub-empreitada" ? TnfseTipoDeducao::tdSubEmpreitada
                                                                : TnfseTipoDeducao::tdNenhum;
        d.CpfCnpjReferencia = Texto(l, "CPFCNPJReferencia");
        d.NumeroNFReferencia = Texto(l, "NumeroNFReferencia");
        d.ValorTotalReferencia = Dinheiro(l, "ValorTotalReferencia");
        d.PercentualDeduzir = Dinheiro(l, "PercentualDeduzir");
        d.ValorDeduzir = Dinheiro(l, "ValorDeduzir");
      }
    }
    // A note without items (those of a batch query) carries its total.
    if (!LerItens(l, s)) {
      // The cuts for deductions and items may have left a smaller group, so the search goes back
      // to the whole document. An absent or zero total does not overwrite the services' value.
      l.Grupo = l.Arquivo;
      if (const Currency total = Dinheiro(l, "ValorTotal"); !total.IsZero()) v.ValorServicos = total;
    }
  }

  // Only an amount that the note does not carry is computed from the rate.
  if (completarIss && v.Aliquota > 0) {
    // The retained amount is filled only for a retained tax, while ValorIss below is filled in
    // both cases. Both start from ValorServicos, so this must stay after the items or the total
    // have set it.
    if (v.IssRetido == TnfseSituacaoTributaria::stRetencao && v.ValorIssRetido.IsZero())
      v.ValorIssRetido = PorAliquota(v.ValorServicos, v.Aliquota);
    if (v.ValorIss.IsZero()) v.ValorIss = PorAliquota(v.ValorServicos, v.Aliquota);
  }
  // Computed last because it works from v, including the ISS amounts that may just have been
  // filled in. The flag differs from the one LerRps passes.
  v.ValorLiquidoNfse = LiquidoCalculado(v, true);
  v.BaseCalculo = BaseSemDocumento(v);
}

}  // namespace

namespace NFSeRISSDSF {

// Asks for the missing ISS amounts to be computed. The result is true even if no note was found,
// so the caller cannot tell from it that the record was filled.
bool LerNFSe(TNFSeRBase& r) {
  LerNotaDSF(r, true);
  return true;
}

bool LerNFSeSiat(TNFSeRBase& r) {
  // Siat keeps the ISS amounts as the record has them: a zero ValorIss stays zero even when there
  // is a rate.
  LerNotaDSF(r, false);
  return true;
}

}  // namespace NFSeRISSDSF
