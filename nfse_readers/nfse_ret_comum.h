#pragma once
// What the answer readers share: the cleaning of an answer text, the family
// of returned-message items and their owning collections, and the message
// shapes that several providers use in more than one kind of answer.
//
// Every reader works through TLeitor: a group is cut at a level from the
// group last cut one level up (level 0 is the whole cleaned answer), group
// tags match with their letter case, fields without it. A missing group or
// field is no error; a malformed date or number raises out of TLeitor and
// the readers catch it where their layout says so.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dfe/base/leitor.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_colecao.h"
#include "nfse_model/nfse_tipos.h"

// ---- Returned-message items ---------------------------------------------------

class TMsgRetornoItem {
 public:
  std::string Codigo;    // the provider's code (may be empty)
  std::string Mensagem;  // the message text
  std::string Correcao;  // the provider's advice (often empty)
};

// A message that may name an RPS and an NFS-e.
class TMsgRetornoComChaves : public TMsgRetornoItem {
 public:
  TMsgRetornoIdentificacaoRps IdentificacaoRps;
  TChaveNFeRPS ChaveNFeRPS;
};

class TMsgRetornoEnvCollectionItem final : public TMsgRetornoComChaves {};
class TMsgRetornoSitCollectionItem final : public TMsgRetornoComChaves {
 public:
  std::string chvAcessoNFSe;  // the NFS-e access key the message refers to
  std::string sit;            // the situation the message came with
};
class TMsgRetornoNFSeCollectionItem final : public TMsgRetornoComChaves {};
class TMsgRetornoCancCollectionItem final : public TMsgRetornoComChaves {};
class TMsgRetornoSubsCollectionItem final : public TMsgRetornoItem {};
class TMsgRetornoAbreSessaoCollectionItem final : public TMsgRetornoItem {};

class TMsgRetornoEnvCollection final : public TNFSeColecao<TMsgRetornoEnvCollectionItem> {};
class TMsgRetornoSitCollection final : public TNFSeColecao<TMsgRetornoSitCollectionItem> {};
class TMsgRetornoNFSeCollection final : public TNFSeColecao<TMsgRetornoNFSeCollectionItem> {};
class TMsgRetornoCancCollection final : public TNFSeColecao<TMsgRetornoCancCollectionItem> {};
class TMsgRetornoSubsCollection final : public TNFSeColecao<TMsgRetornoSubsCollectionItem> {};
class TMsgRetornoAbreSessaoCollection final
    : public TNFSeColecao<TMsgRetornoAbreSessaoCollectionItem> {};

class TChaveNFeRPSCollectionItem final {
 public:
  TChaveNFeRPS ChaveNFeRPS;
};
class TChaveNFeRPSCollection final : public TNFSeColecao<TChaveNFeRPSCollectionItem> {};

namespace NFSeRetorno {

// ---- Cleaning -------------------------------------------------------------------

// proIssCuritiba: only the default namespaces go; every other provider loses
// its namespace prefixes, then (with `retirarXmlLang`) the ' xml:lang="pt-BR"'
// attributes, then the default namespaces.
std::string LimparRetorno(std::string_view texto, TnfseProvedor provedor,
                          bool retirarXmlLang = true);
// The same cleaning of a text in place.
void LimparRetornoDe(std::string& texto, TnfseProvedor provedor, bool retirarXmlLang = true);
// The reader's text cleaned in place; Grupo becomes the whole cleaned text.
void PrepararLeitor(TLeitor& l, TnfseProvedor provedor, bool retirarXmlLang = true);

// ---- Small text rules -------------------------------------------------------------

// The text taken through the ANSI code page: what Windows-1252 lacks becomes '?'.
std::string ViaAnsi(std::string_view texto);
// The code of an Infisc "mot": when it holds "Error", the digits of its
// beginning up to its first blank (empty without a blank); else empty.
std::string CodigoDoMotInfisc(const std::string& mot);
// Code and text of an EL message "XXXX - text": characters 1 to 4 and 8 to
// the end; false when that text is blank (the list ends there).
bool DividirMensagemEL(const std::string& mensagem, std::string& codigo, std::string& texto);

// ---- Message shapes shared by several answers ---------------------------------------

// EL's "mensagens" elements, each "XXXX - text" through the ANSI code page,
// until one whose text is blank.
void LerMensagensEL(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova);
// One message per SOAP "Fault" of the whole answer (faultcode, faultstring).
void LerFaultsSimples(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova);

// Each `tag` item k = 1, 2, ... at `nivel`, while it exists; `ler` is called
// with the item as the current group.
void ParaCada(TLeitor& l, int nivel, std::string_view tag, const std::function<void()>& ler);
// The first group of each name cut at `nivel`, in the order the groups stand
// in the text (a name not found is passed over); `ler` is called with each
// as the current group and the text of level `nivel`. Whether any was found.
bool ParaCadaGrupo(TLeitor& l, int nivel, std::initializer_list<std::string_view> nomes,
                   const std::function<void()>& ler);

// A message that says nothing: its code, text and correction blank, and, for
// one that may name an RPS or an NFS-e, no key of either.
bool MensagemVazia(const TMsgRetornoItem& m);
bool MensagemVazia(const TMsgRetornoComChaves& m);
bool MensagemVazia(const TMsgRetornoSitCollectionItem& m);
// The messages that say nothing taken out of the list; the others keep their order.
template <class C>
void RetirarMensagensVazias(C& lista);
// The same when a reading ends, however it ends.
template <class C>
class TSemMensagensVazias {
 public:
  explicit TSemMensagensVazias(C& lista) : FLista(lista) {}
  TSemMensagensVazias(const TSemMensagensVazias&) = delete;
  TSemMensagensVazias& operator=(const TSemMensagensVazias&) = delete;
  ~TSemMensagensVazias() { RetirarMensagensVazias(FLista); }

 private:
  C& FLista;
};

// Fills the three texts from fields of the current group ("" skips a field).
template <class M>
void LerTextos(TLeitor& l, M& msg, std::string_view codigo, std::string_view mensagem,
               std::string_view correcao = {});

// "Numero", "Serie", "Tipo" of the current group into an RPS identification.
void LerIdentificacaoRps(TLeitor& l, TMsgRetornoIdentificacaoRps& id);

// The keys of an SP-style element at level `nivel`: "ChaveNFe" at `nivel` + 1
// (InscricaoPrestador, the NFS-e number from `campoNumero`, else from
// `senaoNumero` when given, CodigoVerificacao) and "ChaveRPS" (InscricaoPrestador,
// SerieRPS, NumeroRPS).
void LerChavesSP(TLeitor& l, int nivel, TChaveNFeRPS& chave, std::string_view campoNumero,
                 std::string_view senaoNumero = {});
// SP's "Alerta" items, then its "Erro" items, at level 2 (Codigo, Descricao,
// and the correction from `correcao` when given), each with the keys of its
// "ChaveNFe" (Numero) and "ChaveRPS".
void LerAlertasErrosSP(TLeitor& l, const std::function<TMsgRetornoComChaves*()>& nova,
                       std::string_view correcao = {});
// CONAM's "Messages" at level 2: each "Message" (Id, Description).
void LerMessagesCONAM(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova);
// Infisc's refusal (sit 200): the code of its "mot", and the "mot" followed
// by the CNPJ and the receipt date as written.
void LerRecusaInfisc(TLeitor& l, TMsgRetornoItem& msg);
// IPM: the text of the answer that has no "retorno" (its message "00002").
std::string TextoIPMSemRetorno(const std::string& resposta);
// IPM: "data_nfse" plus "hora_nfse" of the current group in the process's
// short date and long time forms; an unreadable part counts as 0.
TDateTime DataHoraIPM(TLeitor& l);
// The batch statistics of the current "InformacoesLote" group; the count of
// notes is `campoQtd` ("QtdNotasProcessadas" or "QtdeNotasProcessadas").
void LerInformacoesLote(TLeitor& l, TInformacoesLote& info, std::string_view campoQtd);

// Equiplano's "mensagemRetorno": the "erro" items of "listaErros", then the
// "alerta" items of "listaAlertas" (cdMensagem, dsMensagem, dsCorrecao).
// `nova` appends a message and returns it.
void LerMensagemRetornoEquiplano(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova);

// The messages of a Giap "notaFiscal" group text: code, and the "message"
// value split at its last ':' into text and correction.
void LerMensagensGiap(const std::string& grupo, const std::function<TMsgRetornoItem*()>& nova);

}  // namespace NFSeRetorno

template <class C>
void NFSeRetorno::RetirarMensagensVazias(C& lista) {
  bool alguma = false;
  for (int i = 0; i < lista.Count() && !alguma; ++i) alguma = MensagemVazia(*lista[i]);
  if (!alguma) return;
  // Rebuilt in one pass: a list of many messages costs no more than its length.
  C mantidas;
  for (int i = 0; i < lista.Count(); ++i)
    if (!MensagemVazia(*lista[i])) *mantidas.New() = std::move(*lista[i]);
  lista = std::move(mantidas);
}

template <class M>
void NFSeRetorno::LerTextos(TLeitor& l, M& msg, std::string_view codigo,
                            std::string_view mensagem, std::string_view correcao) {
  auto campo = [&l](std::string_view tag) {
    return tag.empty() ? std::string() : l.rCampo(TDFeTipoCampo::tcStr, tag).AsString();
  };
  msg.Codigo = campo(codigo);
  msg.Mensagem = campo(mensagem);
  msg.Correcao = campo(correcao);
}
