// The reader front: markers, provider discovery, the part that every NFS-e
// layout shares.
#include "nfse_readers/nfser.h"

#include <filesystem>

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_servicos.h"
#include "nfse_model/nfse_siafi.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_readers/nfser_layouts.h"
#include "platform/ini/ini_file.h"

using namespace NFSeLeitura;

namespace {

bool Contem(std::string_view texto, std::string_view marcador) {
  return texto.find(marcador) != std::string_view::npos;
}

// A marker that opens a tag ("<Nfse") matches an element of that name only:
// followed by '>', a blank, '/' or ':', so that "<Nfse" does not stand for
// "<NfseSubstituida>". Other markers match as text.
bool TemMarcador(std::string_view texto, std::string_view marcador) {
  // marcador must not be empty, as its first and last characters are read without a check. One
  // that already ends in '>' or a blank, such as "<infNFSe ", closes the name itself and needs
  // only a text search.
  const char fim = marcador.back();
  if (marcador[0] != '<' || fim == '>' || fim == ' ') return Contem(texto, marcador);
  for (size_t p = texto.find(marcador); p != std::string_view::npos; p = texto.find(marcador, p + 1)) {
    const size_t q = p + marcador.size();
    // A marker at the very end of the text has no character behind it and does not count.
    if (q < texto.size() && std::string_view(">/: \t\r\n").find(texto[q]) != std::string_view::npos)
      return true;
  }
  return false;
}

// "<tag ...>" of the first element of that name; "" when there is none.
std::string TagDeAbertura(std::string_view texto, std::string_view tag) {
  const std::string abre = "<" + std::string(tag);
  for (size_t p = texto.find(abre); p != std::string_view::npos; p = texto.find(abre, p + 1)) {
    const size_t depois = p + abre.size();
    // Only '>' or a blank may follow the name, so a longer name with the same start is passed over
    // and the search goes on. A tag that is never closed gives "".
    if (depois < texto.size() && std::string_view("> \t\r\n").find(texto[depois]) != std::string_view::npos) {
      const size_t fim = texto.find('>', depois);
      return fim == std::string_view::npos ? std::string() : std::string(texto.substr(p, fim + 1 - p));
    }
  }
  return {};
}

// A null reader means that there is none for the layout; the document then counts as not read.
bool Chamar(TNFSeR& r, TLeitorDoLayout leitor) { return leitor && leitor(r); }

// The providers an NFS-e is taken for by its markers when nothing else tells.
constexpr TnfseProvedor kPresumidoNumeroSerieNfse = Traco::LerPresumidoNumeroSerieNfse.Unico();
constexpr TnfseProvedor kPresumidoNfs = Traco::LerPresumidoNfs.Unico();

}  // namespace

TNFSeR::TNFSeR(TNFSe* AOwner) : TNFSeRBase(AOwner) {}

// A blank PathIniCidades stands for the executable's folder; otherwise the path is used without
// its surrounding blanks.
std::filesystem::path TNFSeR::PastaIniCidades() const {
  if (tv::Trim(PathIniCidades).empty()) return ZAVaUtil::PastaDoExecutavel();
  return std::filesystem::path(std::string(tv::Trim(PathIniCidades)));
}

// Decides by markers what the document is and hands it on. The NFS-e markers are tried first, so
// an NFS-e that also contains an <Rps> is read as an NFS-e. The last two kinds go straight to
// their layout reader, without provider discovery, so Provedor, VersaoNFSe and LayoutXML keep
// their values.
bool TNFSeR::LerXml() {
  // Nothing that an earlier document left in the levels is read into this one.
  Leitor.LimparNiveis();
  const std::string_view t = Leitor.Arquivo;
  static constexpr std::string_view kMarcadoresNFSe[] = {
      "<Nfse", "<Notas>", "<Nota>", "<NFS-e>", "<nfse", "NumNot", "<ConsultaNFSe>",
      "<Reg20Item>", "<CompNfse", "<NFe", "<notasFiscais>", "<nfeRpsNotaFiscal>", "<infNFSe ",
      "<nfs", "<nota>", "<nota_recebida>", "NotaFiscalRelatorioDTO", "</autenticidade>"};
  for (std::string_view m : kMarcadoresNFSe)
    if (TemMarcador(t, m)) return LerNFSe();
  if (TemMarcador(t, "<Rps") || TemMarcador(t, "<rps") || TemMarcador(t, "<RPS")) return LerRps();
  if (TemMarcador(t, "<nfdok")) return Chamar(*this, LeitorNFSeSMARAPD());
  if (TemMarcador(t, "<notaFiscal")) return Chamar(*this, LeitorNFSeGiap());
  return false;
}

// Takes the Provedor key from the section named after the municipality code in Cidades.ini,
// opening the file on every call. A missing file throws, while a code that is not listed just
// gives an empty name to convert. The conversion's ok flag is not passed on, so callers compare
// the result with kSemProvedor.
TnfseProvedor TNFSeR::ProvedorDoMunicipio(std::string_view codigo) {
  const std::filesystem::path arquivo = PastaIniCidades() / "Cidades.ini";
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro))
    throw Exception("Arquivo de Parâmetro não encontrado: " + arquivo.string());
  const TIniFile ini(arquivo);
  bool ok = false;
  return NFSeConversao::NomeParaProvedor(ok, ini.ReadString(codigo, "Provedor", ""));
}

// True means that the group was found, not that the field was: valor may be empty. The group stays
// current, so a caller can read another field of it, as is done with "Cidade".
bool TNFSeR::CampoDoGrupo(std::string_view grupo, std::string_view campo, std::string& valor) {
  if (Leitor.rExtrai(1, grupo).empty()) return false;
  valor = Texto(Leitor, campo);
  return true;
}

// Tries the places where an RPS names its municipality, in a fixed order. Each step runs only
// while Provedor is still kSemProvedor, so the first code that leads to a provider wins;
// ProvedorConf is the last resort.
void TNFSeR::ProvedorDaRps() {
  std::string codigo;
  auto procurar = [&](std::string_view grupo, std::string_view campo) {
    if (Provedor == kSemProvedor && CampoDoGrupo(grupo, campo, codigo))
      Provedor = ProvedorDoMunicipio(codigo);
  };
  procurar("OrgaoGerador", "CodigoMunicipio");
  procurar("Servico", "CodigoMunicipio");
  if (Provedor == kSemProvedor && CampoDoGrupo("PrestadorServico", "CodigoMunicipio", codigo)) {
    // The code may come with other characters or without any digit; in the latter case "Cidade" of
    // the same PrestadorServico group is used.
    codigo = ZAVaUtil::SomenteDigitos(codigo);
    if (codigo.empty()) codigo = Texto(Leitor, "Cidade");
    Provedor = ProvedorDoMunicipio(codigo);
  }
  if (Provedor == kSemProvedor && CampoDoGrupo("Cabecalho", "CodCidade", codigo)) {
    // A SIAFI code that is no number names no municipality; the search goes on.
    const std::string ibge = CodSIAFIParaIBGEOuVazio(codigo);
    if (!ibge.empty()) Provedor = ProvedorDoMunicipio(ibge);
  }
  if (Provedor == kSemProvedor) Provedor = ProvedorConf;
}

// Same scheme as ProvedorDaRps in another order: the guesses from the text come before Servico and
// emit, so a document with these markers is not looked up by the municipality of its service. t
// views Leitor.Arquivo, which must not be replaced while this runs.
void TNFSeR::ProvedorDaNFSe() {
  const std::string_view t = Leitor.Arquivo;
  std::string codigo;
  auto procurar = [&](std::string_view grupo, std::string_view campo) {
    if (Provedor == kSemProvedor && CampoDoGrupo(grupo, campo, codigo))
      Provedor = ProvedorDoMunicipio(codigo);
  };
  procurar("OrgaoGerador", "CodigoMunicipio");
  if (Provedor == kSemProvedor && CampoDoGrupo("PrestadorServico", "CodigoMunicipio", codigo)) {
    codigo = ZAVaUtil::SomenteDigitos(codigo);
    if (codigo.empty()) codigo = Texto(Leitor, "Cidade");
    Provedor = ProvedorDoMunicipio(codigo);
  }
  if (Provedor == kSemProvedor && Contem(t, "<numero_nfse>") && Contem(t, "<serie_nfse>"))
    Provedor = kPresumidoNumeroSerieNfse;
  // A plain, case-sensitive text search: every tag that begins with "<nfs" counts, "<nfse"
  // included, but "<Nfse" does not.
  if (Provedor == kSemProvedor && Contem(t, "<nfs")) Provedor = kPresumidoNfs;
  procurar("Servico", "CodigoMunicipio");
  procurar("emit", "cMun");
  if (Provedor == kSemProvedor) Provedor = ProvedorConf;
}

// A provider set beforehand is kept; discovery runs only without one. Version and layout are
// derived from the provider, so it has to be settled first.
bool TNFSeR::LerRps() {
  if (Provedor == kSemProvedor) ProvedorDaRps();
  VersaoNFSe = NFSeConversao::ProvedorParaVersaoNFSe(Provedor);
  LayoutXML = NFSeConversao::ProvedorParaLayOutXML(Provedor);
  bool achou = false;
  // The first name found stays at level 1 as the group from which the layout reader starts.
  // LoteRps is tried last, for documents without any of the other three.
  for (std::string_view grupo : {"Rps", "RPS", "rps", "LoteRps"}) {
    if (!Leitor.rExtrai(1, grupo).empty()) {
      achou = true;
      break;
    }
  }
  return achou && Chamar(*this, LeitorRpsDoLayout(LayoutXML));
}

// Fills the fields that do not depend on the layout, before the layout reader runs. FNivel records
// where they were found: 2 for InfNfse inside Nfse, 1 for only one of the two, 0 for neither. With
// 0 just the identifier has been set and the rest is skipped.
void TNFSeR::LerParteComumNFSe() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;

  // The identifier is an attribute of the InfNfse start tag itself, not of
  // an element inside it.
  l.Grupo = TagDeAbertura(l.Arquivo, "InfNfse");
  std::string id = l.rAtributo("Id");
  if (id.empty()) id = l.rAtributo("id");
  n.InfID.ID = id;

  FNivel = 0;
  // The result is not tested: without an Nfse the level-2 search finds nothing, and InfNfse is
  // then looked for in the whole answer.
  l.rExtrai(1, "Nfse");
  if (!l.rExtrai(2, "InfNfse").empty()) {
    FNivel = 2;
  } else if (!l.rExtrai(1, "InfNfse").empty()) {
    FNivel = 1;
  } else {
    l.Grupo = l.Arquivo;
    if (!l.rExtrai(1, "Nfse").empty()) FNivel = 1;
  }
  if (FNivel == 0) return;

  if (Traco::LerLinkVisualizacaoNfse.Contem(Provedor)) n.Link = Texto(l, "LinkVisualizacaoNfse");
  if (Traco::LerLinkNota.Contem(Provedor)) n.Link = Texto(l, "LinkNota");
  if (Traco::LerLinkUrlNfse.Contem(Provedor)) n.Link = Texto(l, "UrlNfse");
  n.Numero = Texto(l, "Numero");
  n.SeriePrestacao = Texto(l, "Serie");
  n.CodigoVerificacao = Texto(l, "CodigoVerificacao");
  // The key the provider's cancellation names the NFS-e by.
  if (Traco::LeituraChaveAcesso.Contem(Provedor)) n.ChaveNFSe = Texto(l, "ChaveAcesso");

  if (Traco::LerRecebimentoDaEmissao.Contem(Provedor)) n.dhRecebimento = DataHora(l, "DataEmissao");
  using E = Forma::TDataEmissaoNFSe;
  switch (Forma::DataEmissaoNFSeDe(Provedor)) {
    case E::Padrao: n.DataEmissao = DataHora(l, "DataEmissao"); break;
    case E::Data: n.DataEmissao = Data(l, "DataEmissao"); break;
    case E::DiaMesAno:
      // These providers write the day first: "05/03/2024" is 5 March.
      n.DataEmissao = ZAVaUtil::TextoParaDataHora(Texto(l, "DataEmissao"), "dd/mm/yyyy");
      break;
    case E::PorForma: n.DataEmissao = DataEmissaoPorForma(l, "DataEmissao"); break;
  }

  const std::string emissaoRps = Texto(l, "DataEmissaoRps");
  // "0000-00-00" stands for no date; it is not converted, and DataEmissaoRps keeps its value.
  if (emissaoRps != "0000-00-00") {
    using R = Forma::TDataEmissaoRpsNFSe;
    switch (Forma::DataEmissaoRpsNFSeDe(Provedor)) {
      case R::Padrao: n.DataEmissaoRps = Data(l, "DataEmissaoRps"); break;
      case R::DiaMesAno: n.DataEmissaoRps = ZAVaUtil::TextoParaDataHora(emissaoRps, "dd/mm/yyyy"); break;
      case R::TextoDoSistema: n.DataEmissaoRps = DataPadrao(emissaoRps); break;
    }
  }

  n.NaturezaOperacao = NaturezaOperacao(l, "NaturezaOperacao");
  n.RegimeEspecialTributacao = RegimeEspecial(l, "RegimeEspecialTributacao");
  n.OptanteSimplesNacional = SimNao(l, "OptanteSimplesNacional");
  n.Competencia = Competencia(l, Provedor, false);
  n.OutrasInformacoes = Texto(l, "OutrasInformacoes");
  n.ValorCredito = Dinheiro(l, "ValorCredito");
  n.InformacoesComplementares = Texto(l, "InformacoesComplementares");
  // One field with two possible tags: the provider decides which is read, and the other is not
  // tried.
  n.IncentivadorCultural =
      SimNao(l, Traco::LerIncentivoFiscal.Contem(Provedor) ? "IncentivoFiscal" : "IncentivadorCultural");
  if (Traco::LerSemNfseSubstituida.Contem(Provedor)) {
    n.NfseSubstituida.clear();
  } else {
    n.NfseSubstituida = Texto(l, "NfseSubstituida");
    // NfseSubstituta is read only as a fallback, so a filled NfseSubstituida wins.
    if (n.NfseSubstituida.empty()) n.NfseSubstituida = Texto(l, "NfseSubstituta");
  }
}

// Settles the provider, reads the common part, sets defaults, runs the layout reader and then
// applies status, cancellation and substitution from the whole answer. What comes later overrides
// what came before, so the order of these steps decides the final Status and Cancelada.
bool TNFSeR::LerNFSe() {
  TLeitor& l = Leitor;
  TNFSe& n = *NFSe;
  if (Provedor == kSemProvedor) ProvedorDaNFSe();
  VersaoNFSe = NFSeConversao::ProvedorParaVersaoNFSe(Provedor);
  LayoutXML = NFSeConversao::ProvedorParaLayOutXML(Provedor);

  if (!l.rExtrai(1, "Nfse").empty() || Contem(l.Arquivo, "Nfse versao=\"2.01\""))
    LerParteComumNFSe();

  // Set before the layout reader runs, so that it can still change them.
  n.Cancelada = TnfseSimNao::snNao;
  n.Status = TnfseStatusRPS::srNormal;
  n.Producao = Producao;
  // Moves the current group for these providers, so that their layout reader starts inside
  // RetornoConsultaRPS.
  if (Traco::LerNFSeEmRetornoConsultaRPS.Contem(Provedor)) l.rExtrai(1, "RetornoConsultaRPS");

  // The result is only kept here: the steps below run even when the layout reader returned false.
  const bool resultado = Chamar(*this, LeitorNFSeDoLayout(LayoutXML));

  // The layout reader may leave any group current; without this reset, Status would be searched
  // only inside that one.
  l.Grupo = l.Arquivo;
  if (Traco::LerStatusDaNFSe.Contem(Provedor)) {
    bool ok = false;
    n.Status = NFSeConversao::CodigoParaStatusRPS(ok, Texto(l, "Status"));
    n.Cancelada = n.Status == TnfseStatusRPS::srCancelado ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  }

  if (!l.rExtrai(1, "NfseCancelamento").empty() || !l.rExtrai(1, "CancelamentoNfse").empty()) {
    TDateTime quando = DataHora(l, "DataHora");
    // Zero means that DataHora gave no date; DataHoraCancelamento is then tried in the form the
    // provider writes.
    if (quando == 0) {
      quando = Traco::LerCancelamentoDiaMesAno.Contem(Provedor)
                   ? ZAVaUtil::TextoParaDataHora(Texto(l, "DataHoraCancelamento"), "dd/mm/yyyy")
                   : DataHora(l, "DataHoraCancelamento");
    }
    n.NfseCancelamento.DataHora = quando;
    n.NfseCancelamento.Pedido.CodigoCancelamento = Texto(l, "CodigoCancelamento");
    // For the providers of this trait a cancellation group without a date does not cancel the
    // note; for the others the group alone is enough. Being later, this overrides the Status read
    // above.
    if (!Traco::LerCanceladaSoComData.Contem(Provedor) || quando != 0) {
      n.Cancelada = TnfseSimNao::snSim;
      n.Status = TnfseStatusRPS::srCancelado;
    }
  }

  if (!l.rExtrai(1, "NfseSubstituicao").empty())
    n.NfseSubstituidora = Texto(l, "NfseSubstituidora");
  return resultado;
}

// The service-item step that every layout reader takes.
void TNFSeRBase::LerItemListaServico() {
  TDadosServico& s = NFSe->Servico;
  // Only the digits are kept, so "07.01" and "0701" give the same item. CodigoServico is used when
  // ItemListaServico has no digits, and the trait below replaces either with the municipal tax
  // code.
  std::string item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "ItemListaServico"));
  if (item.empty()) item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "CodigoServico"));
  if (Traco::LerItemDoCodigoTributacao.Contem(Provedor))
    item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "CodigoTributacaoMunicipio"));

  int32_t numero = 0;
  // Text that is not a 32-bit number, empty text included, counts as 0, which the next step turns
  // into 1.
  if (!tv::TryStrToInt(item, numero)) numero = 0;
  // A bare item number means its first sub-item: 7 is 7.01.
  if (numero < 100) numero = numero * 100 + 1;
  // At least four digits, so that item and sub-item can be cut at fixed places: 701 becomes "0701"
  // and then "07.01" in the default form, "701" as a plain number and "7.01" without the leading
  // zero.
  const std::string t = ZAVaUtil::CompletarZerosEsquerda(std::to_string(numero), 4);
  using F = Forma::TItemListaServico;
  switch (Forma::ItemListaServicoDe(Provedor)) {
    case F::Padrao: s.ItemListaServico = t.substr(0, 2) + "." + t.substr(2, 2); break;
    case F::Numero: s.ItemListaServico = std::to_string(numero); break;
    case F::QuatroDigitos: {
      // Four digits at least; a five-digit code keeps all of them.
      const std::string numeroTexto = std::to_string(numero);
      s.ItemListaServico = numeroTexto.size() > 4 ? numeroTexto : t;
      break;
    }
    case F::SemZeroInicial:
      s.ItemListaServico = ZAVaUtil::RetirarZerosEsquerda(t.substr(0, 2)) + "." + t.substr(2, 2);
      break;
  }

  // The description is looked up by the digits of the form just built, so the key varies with the
  // provider: "0701" from "07.01", but "701" from "7.01".
  const std::string digitos = ZAVaUtil::SomenteDigitos(s.ItemListaServico);
  s.xItemListaServico = TabServicosExt ? tv::ToAnsi(NFSeConversao::DescricaoDaTabServicos(digitos))
                                       : NFSeConversao::ItemListaServicoParaDescricao(digitos);
}
