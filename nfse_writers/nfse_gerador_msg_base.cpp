// What every message of the request-message generator shares: inputs, the
// attribute texts and IdLote, and the blocks that several forms write.
#include "nfse_writers/nfse_gerador_msg_base.h"

#include <algorithm>

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_siafi.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"
#include "nfse_writers/nfseg_tabelas.h"
#include "nfse_writers/nfsew.h"

using namespace NFSeMensagem;

// Keeps the CNPJ twice: as given, and reduced to digits for the messages. "11.222.333/0001-81" is
// stored beside "11222333000181"; PrepararAtributos needs the first form to find and replace it
// inside IdCanc.
void TNFSeGBase::SetCNPJ(std::string_view valor) {
  FCNPJInformado = valor;
  FCNPJ = ZAVaUtil::SomenteDigitos(valor);
}
void TNFSeGBase::SetCNPJTomador(std::string_view valor) {
  FCNPJTomador = ZAVaUtil::SomenteDigitos(valor);
}
void TNFSeGBase::SetCNPJInter(std::string_view valor) { FCNPJInter = ZAVaUtil::SomenteDigitos(valor); }
void TNFSeGBase::SetCNPJPrefeitura(std::string_view valor) {
  FCNPJPrefeitura = ZAVaUtil::SomenteDigitos(valor);
}

// A function set in Agora takes the place of the system clock, which makes the date-dependent
// identifiers repeatable.
TDateTime TNFSeGBase::Hoje() const { return Agora ? Agora() : tv::Now(); }

// The binary search needs EntidadesEquiplano sorted by ascending CodigoIBGE. lower_bound stops at
// the first code not below the one sought, which may be a larger one, hence the equality test; a
// municipality outside the table gives an empty text.
std::string TNFSeGBase::ObterIdEntidade(int codigoIBGE) {
  const auto& t = NFSeConjuntosMsg::EntidadesEquiplano;
  const auto* p = std::lower_bound(std::begin(t), std::end(t), codigoIBGE,
                                   [](const auto& e, int c) { return e.CodigoIBGE < c; });
  return p != std::end(t) && p->CodigoIBGE == codigoIBGE ? std::string(p->Entidade)
                                                         : std::string();
}

// Derives the attribute texts and the identifiers from the properties, so these must be filled
// before. Each attribute text is cleared first, so that nothing from an earlier message remains.
// IdLote has to be settled before FaIdentificador, which quotes it.
void TNFSeGBase::PrepararAtributos() {
  // The clock is read once, so that the date, the time and the year used below belong to the same
  // instant even around midnight.
  const TDateTime agora = Hoje();
  // Date and time joined by "_", without separators: 17/05/2024 and 10:30:15 would become
  // 17052024_103015.
  std::string carimbo = tv::FormatDateTime("ddddd", agora) + "_" + tv::FormatDateTime("tt", agora);
  carimbo.erase(std::remove_if(carimbo.begin(), carimbo.end(),
                               [](char c) { return c == '/' || c == ':'; }),
                carimbo.end());

  FaVersao.clear();
  if (!VersaoDados.empty())
    FaVersao = std::string(Traco::MsgVersaoMaiuscula.Contem(Provedor) ? " Versao=" : " versao=") +
               "\"" + Escapar(VersaoDados) + "\"";
  // Takes the version back out in two cases: the provider uses it by municipality and this one
  // isn't listed, or the provider never takes it.
  if ((Traco::MsgVersaoPorMunicipio.Contem(Provedor) && !Municipios::MsgComVersao.Contem(CodMunicipio)) ||
      Traco::MsgSemVersao.Contem(Provedor))
    FaVersao.clear();

  FaNameSpace.clear();
  if (Traco::MsgNameSpaceDados.Contem(Provedor)) FaNameSpace = " " + NameSpaceDad;

  // The first matching set decides, so the order of the tests matters for a provider present in
  // more than one. Without a match, IdLote is the plain batch number.
  if (Traco::IdLoteCnpjIM.Contem(Provedor)) {
    IdLote = "Lote" + FCNPJ + IM + NumeroLote;
  } else if (Traco::MsgIdLoteLote.Contem(Provedor)) {
    IdLote = "lote" + NumeroLote;
  } else if (Traco::IdLoteLetraMunicipio.Contem(Provedor)) {
    IdLote = (Municipios::IdLoteComLetra.Contem(CodMunicipio) ? "L" : "") + NumeroLote;
  } else if (Traco::IdLoteNumeroCnpj.Contem(Provedor)) {
    IdLote = "Lote_" + NumeroLote + "_" + FCNPJ;
  } else if (Traco::IdLoteAnoCnpj.Contem(Provedor)) {
    // With a 14-digit CNPJ this makes 35 characters: "1", four for the year, 14, and the batch
    // number padded to 16. A batch number that isn't numeric counts as 1.
    IdLote = "1" + tv::FormatDateTime("yyyy", agora) + FCNPJ +
             ZAVaUtil::InteiroComZeros(tv::StrToInt64Def(NumeroLote, 1), ZAVaUtil::Largura(16));
  } else if (Traco::IdLoteRps.Contem(Provedor)) {
    // The 15 leading zeros guarantee enough characters to cut from. RPS 123 of series A gives
    // 00000000000123A; a longer number loses its leading digits, not the series.
    IdLote = UltimosCaracteres(
        std::string(15, '0') + ZAVaUtil::SomenteDigitos(NumeroRps) + SerieRps, 15);
  } else if (Traco::IdLoteCarimbo.Contem(Provedor)) {
    IdLote = "Lote_" + NumeroLote + "_" + carimbo;
  } else {
    IdLote = NumeroLote;
  }

  FaIdentificador.clear();
  if (!Identificador.empty() &&
      !Traco::MsgSemIdentificador.Contem(Provedor))
    FaIdentificador = " " + Identificador + "=\"" + Escapar(IdLote) + "\"";
  // The caller builds the cancellation's identifier from the CNPJ as the
  // settings give it; its punctuation ('/') is no part of an XML name, which
  // the identifier must be for a signature to reference it.
  FIdCanc = FCNPJInformado.empty() || FCNPJInformado == FCNPJ
                ? IdCanc
                : ZAVaUtil::SubstituirTodas(IdCanc, FCNPJInformado, FCNPJ);
  // Uses the adjusted FIdCanc, not IdCanc, and has no exception by provider, unlike the batch
  // identifier above.
  FaIdentificadorCanc.clear();
  if (!Identificador.empty())
    FaIdentificadorCanc = " " + Identificador + "=\"" + Escapar(FIdCanc) + "\"";

  // Empties the property itself, so forms that write with Prefixo3 afterwards produce unprefixed
  // tags.
  if (Traco::MsgSemPrefixo3.Contem(Provedor)) Prefixo3.clear();
}

// Must run before a message writes anything: it prepares Notas and the attributes, then empties
// the generator's text. Notas is replaced by its stripped form because the blocks below embed it
// unescaped.
void TNFSeGBase::Iniciar() {
  Notas = SemDeclaracoesXml(Notas);
  PrepararAtributos();
  FGerador.ArquivoFormatoXML.clear();
  // The alerts' tag path starts afresh, so that a group an earlier message
  // left open (start tags with attributes stay in it) never shows in the
  // next message's alerts.
  FGerador.TagNivel.clear();
}

// Alerts don't hold the message back: the text is returned either way, and PossuiAlertas tells the
// caller to look at the list.
std::string TNFSeGBase::Concluir() {
  PossuiAlertas = !FGerador.ListaDeAlertas.empty();
  return FGerador.ArquivoFormatoXML;
}

// ---- Writing helpers ------------------------------------------------------------

void TNFSeGBase::wElementoBruto(std::string_view tag, std::string_view valor) {
  // Goes round wCampo, so no size limits apply and an empty value still gives an opening and a
  // closing tag. The generator's current prefix is used.
  const std::string nome = FGerador.Prefixo + std::string(tag);
  FGerador.wTexto("<" + nome + ">" + Escapar(valor) + "</" + nome + ">");
}

void TNFSeGBase::wCampoCredencial(TDFeTipoCampo tipo, std::string_view ID, std::string_view TAG,
                              int16_t min, int16_t max, int16_t ocorrencias,
                              const TDFeVariante& valor, std::string_view atributo) {
  ::wCampoCredencial(FGerador, tipo, ID, TAG, min, max, ocorrencias, valor, {}, atributo);
}

// Ungrouped, the value goes out as Cnpj whatever its length. Grouped, up to 11 characters make a
// Cpf and more make a Cnpj, while grupoCnpj changes just the group's name. The value should be
// digits already: 123.456.789-09 has 14 characters and would be taken for a CNPJ.
void TNFSeGBase::GerarCPFCNPJ(std::string_view valor, bool agrupado, bool grupoCnpj) {
  if (!agrupado) {
    FGerador.wCampo(K::tcStr, "#2", "Cnpj", 14, 14, 1, valor);
    return;
  }
  const std::string_view grupo = grupoCnpj ? "Cnpj" : "CpfCnpj";
  FGerador.wGrupo(grupo);
  if (tv::Utf8Length(valor) > 11)
    FGerador.wCampo(K::tcStr, "#2", "Cnpj", 14, 14, 1, valor);
  else
    FGerador.wCampo(K::tcStr, "#2", "Cpf", 11, 11, 1, valor);
  FGerador.wGrupo("/" + std::string(grupo));
}

// Leaves the generator without a prefix, so a caller that needs one for what follows must set it
// again.
void TNFSeGBase::GerarIdentificacaoEquiplano() {
  FGerador.Prefixo.clear();
  FGerador.wGrupo("prestador");
  FGerador.wCampo(K::tcStr, "#1", "nrInscricaoMunicipal", 1, 15, 1, IM);
  FGerador.wCampo(K::tcStr, "#1", "cnpj", 14, 14, 1, FCNPJ);
  FGerador.wCampo(K::tcStr, "#1", "idEntidade", 1, 3, 1, ObterIdEntidade(CodMunicipio));
  FGerador.wGrupo("/prestador");
}

void TNFSeGBase::GerarCredenciaisSigep() {
  FGerador.Prefixo = Prefixo4;
  FGerador.wGrupo("credenciais");
  wCampoCredencial(K::tcStr, "#01", "usuario", 1, 15, 1, UserWeb);
  wCampoCredencial(K::tcStr, "#02", "senha", 1, 5, 1, SenhaWeb);
  wCampoCredencial(K::tcStr, "#03", "chavePrivada", 1, 1, 1, ChaveAcessoPrefeitura);
  FGerador.wGrupo("/credenciais");
}

// Opens Cabecalho and leaves it open for the caller to add fields and close. The empty xmlns takes
// the header out of any inherited default namespace.
void TNFSeGBase::GerarCabecalhoSP() {
  FGerador.wGrupo("Cabecalho" + FaVersao + " xmlns=\"\"");
  FGerador.wGrupo("CPFCNPJRemetente");
  FGerador.wCampoCNPJCPF("", "", FCNPJ, true, true);
  FGerador.wGrupo("/CPFCNPJRemetente");
}

void TNFSeGBase::GerarLoginCONAM() {
  FGerador.Prefixo.clear();
  FGerador.wGrupo("Login");
  wElementoBruto("CodigoUsuario", UserWeb);
  wElementoBruto("CodigoContribuinte", SenhaWeb);
  FGerador.wGrupo("/Login");
}

// The inner message travels in Webxml as the value of one field, not as child elements.
void TNFSeGBase::GerarExecucaoAssessorPublico(std::string_view operacao, std::string_view webxml) {
  FGerador.Prefixo.clear();
  FGerador.wGrupo("Nfse.Execute xmlns=\"nfse\"");
  FGerador.wCampo(K::tcStr, "", "Operacao", 1, 1, 1, operacao);
  wCampoCredencial(K::tcStr, "", "Usuario", 1, 1, 1, UserWeb);
  wCampoCredencial(K::tcStr, "", "Senha", 1, 1, 1, SenhaWeb);
  FGerador.wCampo(K::tcStr, "", "Webxml", 1, 1, 1, webxml);
  FGerador.wGrupo("/Nfse.Execute");
}

// Writes just the start of the header: Cabecalho stays open so that each operation can add its own
// fields and close it. The city goes as a SIAFI code converted from the IBGE one.
void TNFSeGBase::GerarCabecalhoDSFInicio() {
  FGerador.Prefixo.clear();
  FGerador.wGrupo("Cabecalho");
  if (Traco::DSFTokenEnvio.Contem(Provedor))
    wCampoCredencial(K::tcStr, "#1", "TokenEnvio", 32, 32, 1, ChaveAcessoPrefeitura);
  FGerador.wCampo(K::tcStr, "#1", "CodCidade", 4, 4, 1,
                  NFSeConversao::CodIBGEParaCodSIAFI(CodMunicipio));
  FGerador.wCampo(K::tcStr, "#1", "CPFCNPJRemetente", 11, 14, 1, FCNPJ);
}

// The prefix is set first because the nested CPF/CNPJ group takes it too.
void TNFSeGBase::GerarIdentificacaoRequerente() {
  FGerador.Prefixo = Prefixo4;
  FGerador.wGrupo("IdentificacaoRequerente");
  GerarCPFCNPJ(FCNPJ, true);
  FGerador.wCampo(K::tcStr, "#01", "InscricaoMunicipal", 1, 15, 1, IM);
  wCampoCredencial(K::tcStr, "#02", "Senha", 1, 5, 1, SenhaWeb);
  FGerador.wCampo(K::tcStr, "#03", "Homologa", 1, 5, 1, TextoBooleano(Transacao));
  FGerador.wGrupo("/IdentificacaoRequerente");
}

void TNFSeGBase::GerarLoteDSF() { FGerador.wTexto("<Lote" + FaIdentificador + ">" + Notas + "</Lote>"); }

// The prefix is spelled out in both tags because wTexto receives finished text.
void TNFSeGBase::GerarListaRps() {
  FGerador.wTexto("<" + Prefixo4 + "ListaRps>" + Notas + "</" + Prefixo4 + "ListaRps>");
}

// The group carries Prefixo4 and its fields Prefixo3. Prefixo4 must be back before the closing
// tag, or it wouldn't match the opening one.
void TNFSeGBase::GerarLoteGoverna(std::string_view grupo) {
  FGerador.Prefixo = Prefixo4;
  FGerador.wGrupo(grupo);
  FGerador.Prefixo = Prefixo3;
  FGerador.wCampo(K::tcStr, "", "CodCadBic", 1, 15, 1, IM);
  FGerador.wCampo(K::tcStr, "", "VrsArq", 1, 1, 1, Municipios::GovernaVersao4.Contem(CodMunicipio) ? "4" : "1");
  wCampoCredencial(K::tcStr, "", "ChvAcs", 30, 30, 1, ChaveAcessoPrefeitura);
  FGerador.wTexto(Notas);
  FGerador.Prefixo = Prefixo4;
  FGerador.wGrupo("/" + std::string(grupo));
}

// Closes a LoteRps group that it doesn't open: the caller must have opened it with Prefixo3, the
// prefix restored for the end tag.
void TNFSeGBase::GerarCorpoLoteCnpj() {
  FGerador.Prefixo = Prefixo4;
  FGerador.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  FGerador.wCampo(K::tcStr, "#2", "Cnpj", 14, 14, 1, FCNPJ);
  FGerador.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
  FGerador.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  GerarListaRps();
  FGerador.Prefixo = Prefixo3;
  FGerador.wGrupo("/LoteRps");
}

// The namespace belongs to the start tag alone, so the closing tag is built from raiz again.
void TNFSeGBase::GerarConsultaProtocoloCONAM(std::string_view raiz) {
  FGerador.Prefixo.clear();
  FGerador.wGrupo(std::string(raiz) + " xmlns=\"NFe\"");
  wElementoBruto("Protocolo", Protocolo);
  GerarLoginCONAM();
  FGerador.wGrupo("/" + std::string(raiz));
}

// The caller chooses the second field's name and maximum size; the first is the CNPJ.
void TNFSeGBase::GerarIdentificacaoEL(std::string_view tag, int16_t max, std::string_view valor) {
  FGerador.Prefixo.clear();
  FGerador.wCampo(K::tcStr, "#1", "identificacaoPrestador", 11, 14, 1, FCNPJ);
  FGerador.wCampo(K::tcStr, "#2", tag, 1, max, 1, valor);
}

// Sets no prefix and opens no group, so the fields land in the caller's current element. A user or
// password that isn't a whole number is sent as 0.
void TNFSeGBase::GerarIdentificacaoWebFisco() {
  TGerador& g = FGerador;
  wCampoCredencial(K::tcInt, "", "usuario", 1, 6, 1, tv::StrToIntDef(UserWeb, 0), kTipoString);
  wCampoCredencial(K::tcInt, "", "pass", 1, 6, 1, tv::StrToIntDef(SenhaWeb, 0), kTipoString);
  g.wCampo(K::tcStr, "", "prf", 1, 18, 1, FCNPJPrefeitura, {}, true, kTipoString);
  g.wCampo(K::tcStr, "", "usr", 1, 18, 1, FCNPJ, {}, true, kTipoString);
  g.wCampo(K::tcStr, "", "ctr", 1, 8, 1, NumeroNFSe, {}, true, kTipoString);
  g.wCampo(K::tcStr, "", "tipo", 1, 8, 1, CodigoCanc, {}, true, kTipoString);
}
