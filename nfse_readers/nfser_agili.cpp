// Agili, versions 1 (proAgili) and 2 (proAgiliv2): the RPS of the layout's
// writer and the NFS-e that the municipality issues for it: functions over
// the reader's state, declared where the front picks them
// (nfser_layouts.cpp).
#include "dfe/base/dfe_conversao.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_servicos.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_proprios.h"

using namespace NFSeLeitura;
using namespace NFSeLeituraPropria;

namespace {

// The layout's own code tables, read back: each compares the text without
// regard to case; a text that matches no code gives the value named last in
// its comment.

// "1", "0"; else snSim
TnfseSimNao CodigoAgiliParaSimNao(std::string_view codigo) {
  using S = TnfseSimNao;
  // `ok` is filled by the lookup and then dropped, here and in the four tables below, so a caller
  // cannot tell a matched code from the fallback: "1" and an unknown "9" both give snSim.
  bool ok = false;
  return DFeConversao::TextoParaEnum(ok, codigo, {"1", "0"}, {S::snSim, S::snNao});
}

// "-1" ptTomador, "-2" rtIntermediario, "-3" rtPrestador; else ptTomador
TnfseResponsavelRetencao CodigoAgiliParaResponsavelRetencao(std::string_view codigo) {
  using R = TnfseResponsavelRetencao;
  bool ok = false;
  return DFeConversao::TextoParaEnum(ok, codigo, {"-1", "-2", "-3"},
                                     {R::ptTomador, R::rtIntermediario, R::rtPrestador});
}

// "-1", "-2", "-4", "-5", "-6"; else retNenhum
TnfseRegimeEspecialTributacao CodigoAgiliParaRegimeEspecialTributacao(std::string_view codigo) {
  using R = TnfseRegimeEspecialTributacao;
  bool ok = false;
  // The two lists pair by position, so a code and its value must be added or removed together:
  // "-4" is third and gives retCooperativa, also third. "-3" is not in the list and so takes the
  // fallback, retNenhum.
  return DFeConversao::TextoParaEnum(
      ok, codigo, {"-1", "-2", "-4", "-5", "-6"},
      {R::retNenhum, R::retEstimativa, R::retCooperativa, R::retMicroempresarioIndividual,
       R::retMicroempresarioEmpresaPP});
}

// "-1" to "-7"; else exiExigivel
TnfseExigibilidadeISS CodigoAgiliParaExigibilidadeISS(std::string_view codigo) {
  using E = TnfseExigibilidadeISS;
  bool ok = false;
  return DFeConversao::TextoParaEnum(
      ok, codigo, {"-1", "-2", "-3", "-4", "-5", "-6", "-7"},
      {E::exiExigivel, E::exiNaoIncidencia, E::exiIsencao, E::exiExportacao, E::exiImunidade,
       E::exiSuspensaDecisaoJudicial, E::exiSuspensaProcessoAdministrativo});
}

// "-2" trRPS, "-4" trNFConjugada, "-5" trCupom; else trRPS
TnfseTipoRPS CodigoAgiliParaTipoRPS(std::string_view codigo) {
  using T = TnfseTipoRPS;
  bool ok = false;
  return DFeConversao::TextoParaEnum(ok, codigo, {"-2", "-4", "-5"},
                                     {T::trRPS, T::trNFConjugada, T::trCupom});
}

// A yes/no flag of the layout: an absent element is "no", as in every reader;
// an explicit code goes through the layout's table.
TnfseSimNao SimNaoAgili(TLeitor& l, std::string_view tag) {
  // The empty test has to come before the table, because the table answers snSim for a text it
  // does not know. Without it an absent flag would read as "yes"; with it "" gives snNao, "0"
  // gives snNao and "1" gives snSim.
  const std::string c = Texto(l, tag);
  return c.empty() ? TnfseSimNao::snNao : CodigoAgiliParaSimNao(c);
}

// 14.01, 7.02 and 7 give 14.01, 07.02 and 07.01; a five-digit code keeps
// its first four digits.
std::string CodigoLC(const std::string& texto) {
  // A text without digits counts as 0 and goes on through the same steps: 0 becomes 1, is padded
  // to "0001" and comes out as "00.01". The result therefore has the form NN.NN even for an empty
  // item.
  int numero = tv::StrToIntDef(ZAVaUtil::SomenteDigitos(texto), 0);
  if (numero < 100) numero = numero * 100 + 1;
  const std::string t = ZAVaUtil::CompletarZerosEsquerda(std::to_string(numero), 4);
  return t.substr(0, 2) + "." + t.substr(2, 2);
}

// What one pass over the service list hands back to the reader. `cnae` and `item` are overwritten
// by each entry, so they end with the last one's values; `soma` adds up the entries' values, and
// `algum` tells whether there was an entry at all.
struct TServicosLidos {
  std::string cnae;
  std::string item;
  Currency soma;
  bool algum = false;
};

// Appends to s.ItemServico without clearing it, so a caller that treats only the new items must
// note the count beforehand. Without a ListaServico group the result stays blank, with a zero sum.
// On return the reader's current group is no longer the one the caller had open.
TServicosLidos LerListaServico(TLeitor& l, TDadosServico& s, bool versao1, bool reformatar) {
  TServicosLidos r;
  if (!Grupo(l, 1, "ListaServico")) return r;
  // Each call makes the k-th DadosServico, counted from 1, the current group, and the field reads
  // below depend on that. The first empty extraction ends the list.
  for (int k = 1; !l.rExtrai(2, "DadosServico", {}, k).empty(); ++k) {
    TItemServicoCollectionItem& i = *s.ItemServico.New();
    i.Descricao = Texto(l, "Discriminacao");
    i.Discriminacao = i.Descricao;
    i.ValorServicos = Dinheiro(l, "ValorServico");
    i.DescontoIncondicionado = Dinheiro(l, "ValorDesconto");
    i.Quantidade = Dinheiro(l, "Quantidade");
    // Version 2 leaves `cnae` empty, and both readers later assign it to CodigoCnae as it stands.
    if (versao1) r.cnae = Texto(l, "CodigoCnae");
    r.item = Texto(l, "ItemLei116");
    // The returned item keeps the text as written even when the entry's own code is reformatted:
    // with "7.02" the RPS reading stores "07.02" in CodLCServ while `r.item` stays "7.02".
    i.CodLCServ = reformatar ? CodigoLC(r.item) : r.item;
    r.soma += i.ValorServicos;
    r.algum = true;
  }
  return r;
}

// Works from the item saved by LerListaServico, since ItemLei116 was read inside the service
// entries and the current group has moved on by now. The description is looked up by digits alone,
// so "7.02" is searched as "702". An empty list also empties ItemListaServico.
void LerItemLista(TNFSeRBase& leitor, const TServicosLidos& lidos) {
  TDadosServico& s = leitor.NFSe->Servico;
  s.ItemListaServico = lidos.item;
  const std::string digitos = ZAVaUtil::SomenteDigitos(s.ItemListaServico);
  s.xItemListaServico = leitor.TabServicosExt
                            ? tv::ToAnsi(NFSeConversao::DescricaoDaTabServicos(digitos))
                            : NFSeConversao::ItemListaServicoParaDescricao(digitos);
}

// The text code is built from the number just read, so the two fields agree and the text carries
// no leading zeros.
void LerMunicipioIncidencia(TLeitor& l, TDadosServico& s, std::string_view tag) {
  s.MunicipioIncidencia = Inteiro(l, tag);
  s.CodigoMunicipio = std::to_string(s.MunicipioIncidencia);
}

// The version 1 code groups, each read only when present.
void LerGruposDaVersao1(TLeitor& l, TNFSe& n, bool municipioComPais) {
  // Every successful group here replaces the reader's current group. A caller must open its own
  // group again before it reads further fields, as both readers do with the declaration.
  if (Grupo(l, 1, "ResponsavelISSQN"))
    n.Servico.ResponsavelRetencao = CodigoAgiliParaResponsavelRetencao(Texto(l, "Codigo"));
  if (Grupo(l, 1, "RegimeEspecialTributacao"))
    n.RegimeEspecialTributacao = CodigoAgiliParaRegimeEspecialTributacao(Texto(l, "Codigo"));
  if (Grupo(l, 1, "ExigibilidadeISSQN"))
    n.Servico.ExigibilidadeISS = CodigoAgiliParaExigibilidadeISS(Texto(l, "Codigo"));
  if (Grupo(l, 1, "MunicipioIncidencia")) {
    LerMunicipioIncidencia(l, n.Servico, "CodigoMunicipioIBGE");
    // Just the RPS reading asks for the country code; the NFS-e reading passes false and leaves
    // CodigoPais as it was.
    if (municipioComPais) n.Servico.CodigoPais = 1058;
  }
}

// Completion of a short code, the provider's UF when empty, the name.
void CompletarMunicipio(TEndereco& e, const std::string& ufDoPrestador) {
  // The code has to be completed before the name is looked up, as the lookup takes the full code.
  // "35123" becomes "3500123" first, and that is what NomeMunicipio receives.
  e.CodigoMunicipio = CompletarCodigoMunicipio(e.CodigoMunicipio);
  if (e.UF.empty()) e.UF = ufDoPrestador;
  e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
}

// Reads from the current group, so the caller opens the person's group first. It stores the
// municipality code as written; completing it and finding the name is left to the caller.
// `versao1` chooses just the tag of that code.
void LerEnderecoAgili(TLeitor& l, TEndereco& e, bool versao1) {
  e.TipoLogradouro = Texto(l, "TipoLogradouro");
  e.Endereco = Texto(l, "Logradouro");
  e.Numero = Texto(l, "Numero");
  e.Complemento = Texto(l, "Complemento");
  e.Bairro = Texto(l, "Bairro");
  e.CodigoMunicipio = Texto(l, versao1 ? "CodigoMunicipioIBGE" : "CodigoMunicipio");
  e.UF = Texto(l, "Uf");
  e.CEP = Texto(l, "Cep");
}

// Version 1 writes the layout's own negative codes ("-2", "-4", "-5"), while version 2 uses the
// codes shared by the other readers; one table cannot read both.
TnfseTipoRPS TipoDoRps(TLeitor& l, bool versao1) {
  if (versao1) return CodigoAgiliParaTipoRPS(Texto(l, "Tipo"));
  return TipoRps(l, "Tipo");
}

}  // namespace

namespace NFSeRAgili {

// Fills the record in document groups: services, declaration, RPS, provider, taker. A missing
// declaration or taker ends the reading early but still returns true, with what was read so far
// kept in the record. The return value therefore does not tell whether the text was complete.
bool LerRps(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  // The version comes from the provider here, whereas LerNFSe takes it from r.VersaoNFSe.
  const bool v1 = NFSeConversao::ProvedorParaVersaoNFSe(r.Provedor) == TVersaoNFSe::ve100;

  // The service list and the version 1 groups are read before the declaration is opened, because
  // they change the current group. What the declaration part still needs from the list travels in
  // `lidos`.
  const TServicosLidos lidos = LerListaServico(l, s, v1, true);
  if (v1) LerGruposDaVersao1(l, n, true);

  if (!Grupo(l, 2, 1, "InfDeclaracaoPrestacaoServico")) return true;
  n.OptanteSimplesNacional = SimNaoAgili(l, "OptanteSimplesNacional");
  // Version 2 has these codes as plain fields of the declaration. Version 1 has them in groups of
  // their own, already read by LerGruposDaVersao1, so reading them again here would overwrite
  // them.
  if (!v1) {
    n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
    s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
    s.ExigibilidadeISS = ExigibilidadeISS(l, "ExigibilidadeIss");
    LerMunicipioIncidencia(l, s, "MunicipioIncidencia");
  } else {
    n.NfseSubstituida = Texto(l, "NfseSubstituida");
    n.IncentivadorCultural = SimNaoAgili(l, "IncentivoFiscal");
  }
  n.Producao = CodigoAgiliParaSimNao(Texto(l, "Producao"));
  s.CodigoTributacaoMunicipio = Texto(l, "CodigoAtividadeEconomica");
  s.CodigoCnae = lidos.cnae;
  LerItemLista(r, lidos);

  s.NumeroProcesso = Texto(l, v1 ? "BeneficioProcesso" : "NumeroProcesso");
  v.ValorServicos = Dinheiro(l, "ValorServicos");
  v.DescontoIncondicionado = Dinheiro(l, "ValorDescontos");
  v.ValorPis = Dinheiro(l, "ValorPis");
  v.ValorCofins = Dinheiro(l, "ValorCofins");
  v.ValorInss = Dinheiro(l, "ValorInss");
  v.ValorIr = Dinheiro(l, v1 ? "ValorIrrf" : "ValorIr");
  v.ValorCsll = Dinheiro(l, "ValorCsll");
  v.valorOutrasRetencoes = Dinheiro(l, "ValorOutrasRetencoes");
  v.BaseCalculo = Dinheiro(l, v1 ? "ValorBaseCalculoISSQN" : "ValorBaseCalculoIss");
  v.Aliquota = Decimal(l, v1 ? "AliquotaISSQN" : "Aliquota");
  v.ValorIss = Dinheiro(l, v1 ? "ValorISSQNCalculado" : "ValorIss");
  // Withholding is all or nothing: with an ISS of 50.00 the flag "1" gives 50.00 withheld, while
  // "0" or an absent flag gives zero. ValorIss must therefore be read before this line.
  v.ValorIssRetido = SimNaoAgili(l, v1 ? "ISSQNRetido" : "IssRetido") == TnfseSimNao::snSim
                         ? v.ValorIss : Currency();
  v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquido");
  if (v1) n.OutrasInformacoes = Texto(l, "Observacao");

  if (Grupo(l, 3, 2, "Rps")) {
    n.DataEmissaoRps = Data(l, "DataEmissao");
    // The RPS date serves as the note's date too; LerNFSe instead takes DataEmissao from the Nfse
    // group.
    n.DataEmissao = n.DataEmissaoRps;
    if (Grupo(l, 3, "IdentificacaoRps")) {
      n.IdentificacaoRps.Numero = Texto(l, "Numero");
      n.IdentificacaoRps.Serie = Texto(l, "Serie");
      n.IdentificacaoRps.Tipo = TipoDoRps(l, v1);
    }
    // The key is the number's digits followed by the series: number "12-3" and series "A" give
    // "123A". It is set whenever the Rps group exists, replacing an earlier ID, while LerNFSe
    // fills it only when empty.
    n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
  }

  if (Grupo(l, 3, 2, "IdentificacaoPrestador")) {
    TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
    ip.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    ip.ChaveAcesso = Texto(l, "ChaveDigital");
    ip.Cnpj = Texto(l, "Cnpj");
    // The provider's identification is held twice in the record, and both copies are kept equal,
    // the key included. LerNFSe mirrors the identification without the key.
    n.Prestador.InscricaoMunicipal = ip.InscricaoMunicipal;
    n.Prestador.ChaveAcesso = ip.ChaveAcesso;
    n.Prestador.Cnpj = ip.Cnpj;
  }

  if (!Grupo(l, 3, 2, "DadosTomador")) return true;
  TDadosTomador& t = n.Tomador;
  t.RazaoSocial = Texto(l, "RazaoSocial");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(l, "InscricaoEstadual");
  LerEnderecoAgili(l, t.Endereco, true);  // the RPS names the code as version 1 does
  // This function does not read the provider's address, so the fallback UF is whatever the record
  // held before the reading, possibly empty.
  CompletarMunicipio(t.Endereco, n.PrestadorServico.Endereco.UF);
  if (Grupo(l, 4, 3, "IdentificacaoTomador")) {
    t.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (Grupo(l, 5, 4, "CpfCnpj")) t.IdentificacaoTomador.CpfCnpj = CpfOuCnpj(l);
  }
  if (!Grupo(l, 4, 3, "Contato")) return true;
  LerContato(l, t.Contato);
  return true;
}

// Passes over the text several times, each section opening its own group. The order matters: the
// declared total comes before the items are judged, DataEmissao before Competencia is derived from
// it, and the provider's address before the taker's UF falls back on it. Missing groups are
// skipped and the result is still true.
bool LerNFSe(TNFSeRBase& r) {
  TLeitor& l = r.Leitor;
  TNFSe& n = *r.NFSe;
  TDadosServico& s = n.Servico;
  TValores& v = s.Valores;
  const bool v1 = r.VersaoNFSe == TVersaoNFSe::ve100;
  const bool v200 = r.VersaoNFSe == TVersaoNFSe::ve200;
  // Opens the declaration under either of its two names and leaves it as the current group. It is
  // called again after other groups were read, since each of those takes its place.
  auto declaracao = [&] {
    return Grupo(l, 1, "InfDeclaracaoPrestacaoServico") || Grupo(l, 1, "DeclaracaoPrestacaoServico");
  };

  // Read ahead of the items because the comparison below needs the declared total; the full
  // declaration part reads it once more later.
  if (declaracao()) v.ValorServicos = Dinheiro(l, "ValorServicos");

  // The record may already hold items. Their count marks where this reading's items begin, so that
  // earlier ones keep their unit and total values.
  const size_t antes = static_cast<size_t>(s.ItemServico.Count());
  const TServicosLidos lidos = LerListaServico(l, s, v1, false);
  if (lidos.algum) {
    // The items' values are line totals when they add up to the declared
    // total, unit prices otherwise; only this reading's items are judged.
    const bool totais = lidos.soma == v.ValorServicos;
    for (int k = static_cast<int>(antes); k < s.ItemServico.Count(); ++k) {
      TItemServicoCollectionItem& i = *s.ItemServico.Items(k);
      // With items of 100.00 and 50.00 and a declared 150.00, the values are line totals, and a
      // quantity of 4 on the first gives a unit price of 25.00. With one item of 100.00, quantity
      // 2 and a declared 200.00, the sums differ, so 100.00 is the unit price and the total is
      // 200.00.
      if (totais) {
        i.ValorTotal = i.ValorServicos;
        // A zero quantity gives a zero unit price instead of a division by zero; the line total is
        // kept.
        i.ValorUnitario = i.Quantidade.IsZero()
                              ? Currency()
                              : Currency::FromDouble(i.ValorServicos.ToDouble() / i.Quantidade.ToDouble());
      } else {
        i.ValorUnitario = i.ValorServicos;
        i.ValorTotal = Currency::FromDouble(i.ValorUnitario.ToDouble() * i.Quantidade.ToDouble());
      }
    }
  }

  if (Grupo(l, 1, "Nfse")) {
    n.Numero = Texto(l, "Numero");
    n.CodigoVerificacao = Texto(l, "CodigoAutenticidade");
    n.DataEmissao = DataHora(l, "DataEmissao");
    // Version 1 takes these two fields from the declaration further down, so they are read here
    // for version 2.00 only.
    if (v200) {
      n.NfseSubstituida = Texto(l, "NfseSubstituida");
      n.OutrasInformacoes = Texto(l, "Observacao");
    }
  }

  if (Grupo(l, 1, "SituacaoNfse")) {
    n.Situacao = Texto(l, "Codigo");
    // An empty code tells nothing; one that is no integer raises.
    if (!n.Situacao.empty()) {
      const int codigo = tv::StrToInt(n.Situacao);
      // Any other integer leaves Cancelada as the record had it; the code itself stays readable in
      // n.Situacao.
      if (codigo == -8) {
        n.Cancelada = TnfseSimNao::snNao;
      } else if (codigo == -2) {
        n.Cancelada = TnfseSimNao::snSim;
        n.MotivoCancelamento = Texto(l, "MotivoCancelamento");
      }
    }
  }

  if (Grupo(l, 1, "IdentificacaoOrgaoGerador")) {
    n.OrgaoGerador.CodigoMunicipio = Texto(l, v1 ? "CodigoMunicipioIBGE" : "CodigoMunicipio");
    n.OrgaoGerador.Uf = Texto(l, "Uf");
  }

  if (Grupo(l, 1, "DadosPrestador")) {
    TDadosPrestador& p = n.PrestadorServico;
    p.RazaoSocial = Texto(l, "RazaoSocial");
    p.NomeFantasia = Texto(l, "NomeFantasia");
    LerEnderecoAgili(l, p.Endereco, v1);
    p.Endereco.CodigoPais = Inteiro(l, v1 ? "CodigoPaisBacen" : "CodigoPais");
    // Completed before the name lookup, as in CompletarMunicipio, but without a fallback for the
    // UF: this address is itself the source of the taker's fallback.
    p.Endereco.CodigoMunicipio = CompletarCodigoMunicipio(p.Endereco.CodigoMunicipio);
    p.Endereco.xMunicipio = NomeMunicipio(p.Endereco.CodigoMunicipio);
    if (Grupo(l, 2, "Contato")) LerContato(l, p.Contato);
  }

  // Taken outside the group test because the mirroring below runs even when the group is absent;
  // it then copies what the record already held.
  TIdentificacaoPrestador& ip = n.PrestadorServico.IdentificacaoPrestador;
  if (Grupo(l, 1, "IdentificacaoPrestador")) {
    // The access key is never taken from an invoice.
    ip.ChaveAcesso = std::string(32, '*');
    ip.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    ip.Cnpj = Texto(l, "Cnpj");
    // The number may stand directly in the group or one level down in CpfCnpj. In the second case
    // a CPF, if present, is what lands in this field.
    if (ip.Cnpj.empty() && Grupo(l, 5, "CpfCnpj")) ip.Cnpj = CpfOuCnpj(l);
  }
  // Only the identification is mirrored; the credentials that the record
  // holds (Senha, FraseSecreta, ChaveAcesso) are never replaced from an answer.
  n.Prestador.Cnpj = ip.Cnpj;
  n.Prestador.InscricaoMunicipal = ip.InscricaoMunicipal;
  n.Prestador.InscricaoEstadual = ip.InscricaoEstadual;

  if (v1) LerGruposDaVersao1(l, n, false);

  // Opened anew, because the provider and version 1 groups read since have replaced it as the
  // current group.
  if (declaracao()) {
    if (!v1) {
      n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
      s.ResponsavelRetencao = ResponsavelRetencao(l, "ResponsavelRetencao");
      s.ExigibilidadeISS = CodigoAgiliParaExigibilidadeISS(Texto(l, "ExigibilidadeIss"));
      LerMunicipioIncidencia(l, s, "MunicipioIncidencia");
    } else {
      n.NfseSubstituida = Texto(l, "NfseSubstituida");
    }
    s.CodigoTributacaoMunicipio = Texto(l, "CodigoAtividadeEconomica");
    s.CodigoCnae = lidos.cnae;
    LerItemLista(r, lidos);

    s.NumeroProcesso = Texto(l, v1 ? "BeneficioProcesso" : "NumeroProcesso");
    n.ValoresNfse.BaseCalculo = Dinheiro(l, v1 ? "ValorBaseCalculoISSQN" : "ValorBaseCalculoIss");
    n.ValoresNfse.Aliquota = Decimal(l, v1 ? "AliquotaISSQN" : "Aliquota");
    // Version 1 states two ISS amounts: the one to be paid goes to ValoresNfse, and the calculated
    // one goes to Servico.Valores below. Version 2 has one element that fills both.
    n.ValoresNfse.ValorIss = Dinheiro(l, v1 ? "ValorISSQNRecolher" : "ValorIss");
    n.ValoresNfse.ValorLiquidoNfse = Dinheiro(l, "ValorLiquido");
    // The declaration's rate is given to the whole list, including items that were there before
    // this reading.
    for (int k = 0; k < s.ItemServico.Count(); ++k)
      s.ItemServico.Items(k)->Aliquota = n.ValoresNfse.Aliquota;

    v.ValorServicos = Dinheiro(l, "ValorServicos");
    v.DescontoIncondicionado = Dinheiro(l, "ValorDescontos");
    // Neither amount is read from this layout. They are zeroed so that values left by an earlier
    // reading do not enter the net value and base computed by CalcularLiquidoEBase.
    v.DescontoCondicionado = Currency();
    v.ValorDeducoes = Currency();
    v.ValorPis = Dinheiro(l, "ValorPis");
    v.ValorCofins = Dinheiro(l, "ValorCofins");
    v.ValorInss = Dinheiro(l, "ValorInss");
    v.ValorIr = Dinheiro(l, "ValorIrrf");
    v.ValorCsll = Dinheiro(l, "ValorCsll");
    v.OutrasRetencoes = Dinheiro(l, "ValorOutrasRetencoes");
    // Outside version 1 this replaces the ValorIrrf value stored just above.
    if (!v1) v.ValorIr = Dinheiro(l, "ValorIr");
    v.BaseCalculo = Dinheiro(l, v1 ? "ValorBaseCalculoISSQN" : "ValorBaseCalculoIss");
    v.Aliquota = Decimal(l, v1 ? "AliquotaISSQN" : "Aliquota");
    v.ValorIss = Dinheiro(l, v1 ? "ValorISSQNCalculado" : "ValorIss");
    v.ValorLiquidoNfse = Dinheiro(l, "ValorLiquido");

    // Cleared first, so a note without withholding does not keep an old amount. The flag's name
    // depends on the version, and a version that is neither 1.00 nor 2.00 stays at zero.
    v.ValorIssRetido = Currency();
    if (v1 && SimNaoAgili(l, "ISSQNRetido") == TnfseSimNao::snSim) v.ValorIssRetido = v.ValorIss;
    else if (v200 && SimNaoAgili(l, "IssRetido") == TnfseSimNao::snSim) v.ValorIssRetido = v.ValorIss;

    // Must follow all the amounts above, the withheld ISS included, since it subtracts them. It
    // fills the net value and the base only where the text gave zero.
    CalcularLiquidoEBase(v);
    // No issue date gives no period (not "12/1899").
    n.Competencia = n.DataEmissao == 0 ? std::string() : tv::FormatDateTime("mm/yyyy", n.DataEmissao);
    n.OptanteSimplesNacional = SimNaoAgili(l, "OptanteSimplesNacional");
    if (v1) n.OutrasInformacoes = Texto(l, "Observacao");
  }

  if (Grupo(l, 2, "Rps")) {
    n.DataEmissaoRps = Data(l, "DataEmissao");
    if (Grupo(l, 3, "IdentificacaoRps")) {
      n.IdentificacaoRps.Numero = Texto(l, "Numero");
      n.IdentificacaoRps.Serie = Texto(l, "Serie");
      n.IdentificacaoRps.Tipo = TipoDoRps(l, v1);
      // An ID already in the record is kept; only an empty one is built from the RPS number and
      // series.
      if (n.InfID.ID.empty()) n.InfID.ID = DigitosESerie(n.IdentificacaoRps);
    }
  }

  // The taker's groups lie inside the declaration group.
  declaracao();
  if (Grupo(l, 2, "DadosTomador")) {
    TDadosTomador& t = n.Tomador;
    t.RazaoSocial = Texto(l, "RazaoSocial");
    LerEnderecoAgili(l, t.Endereco, v1);
    // The provider's address was read earlier in this function, so its UF can stand in for a
    // missing one here.
    CompletarMunicipio(t.Endereco, n.PrestadorServico.Endereco.UF);
  }
  if (Grupo(l, 2, "IdentificacaoTomador")) {
    n.Tomador.IdentificacaoTomador.InscricaoMunicipal = Texto(l, "InscricaoMunicipal");
    if (Grupo(l, 3, "CpfCnpj")) n.Tomador.IdentificacaoTomador.CpfCnpj = CpfOuCnpj(l);
  }
  // Searched inside the declaration reopened above, so this is the taker's contact; the provider's
  // was read from within DadosPrestador.
  if (Grupo(l, 2, "Contato")) LerContato(l, n.Tomador.Contato);
  return true;
}

}  // namespace NFSeRAgili
