// The cancellation answers of the providers that answer in layouts of their own.
#include "nfse_readers/nfse_ret_canc_provedores.h"

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

namespace {
// The texts with which these providers report a cancellation as done,
// searched with their letter case; a key word alone would also match
// "insucesso" or a refusal that mentions success.
constexpr std::string_view kSucessoSMARAPD = "cancelada com sucesso";
// A text match with letter case, so "cancelada com sucesso" in small letters does not count here,
// while it is the form that SMARAPD's phrase needs.
constexpr std::string_view kSucessoAssessorPublico = "Cancelada com Sucesso";
// CONAM's "Retorno" for a cancellation that was made.
constexpr std::string_view kRetornoOkCONAM = "true";
}  // namespace

// Needs the answer's root already cut at level 1 by the caller, because every group here is cut at
// level 2 from it. "S" and "true" are the values that date the cancellation; the date comes from
// the clock, not from the answer. Any other value stays in Sucesso and leaves DataHora as it was.
void TretCancNFSeProvedores::LerDSFouSiat() {
  if (!Leitor.rExtrai(2, "Cabecalho").empty()) {
    InfCanc.Sucesso = Texto(Leitor, "Sucesso");
    if (InfCanc.Sucesso == "S" || InfCanc.Sucesso == "true") InfCanc.DataHora = tv::Date();
  }
  // The container only decides whether to search: "Nota" is cut at level 2 too, so it replaces
  // "NotasCanceladas" and is looked for in the level 1 group. "Alertas" and "Erros" below work the
  // same way.
  if (!Leitor.rExtrai(2, "NotasCanceladas").empty()) {
    ParaCada(Leitor, 2, "Nota", [this] {
      auto* n = InfCanc.NotasCanceladas.New();
      n->InscricaoMunicipalPrestador = Texto(Leitor, "InscricaoMunicipalPrestador");
      n->NumeroNota = Texto(Leitor, "NumeroNota");
      n->CodigoVerficacao = Texto(Leitor, "CodigoVerificacao");
    });
  }
  if (!Leitor.rExtrai(2, "Alertas").empty())
    ParaCada(Leitor, 2, "Alerta",
             [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Descricao"); });
  if (!Leitor.rExtrai(2, "Erros").empty())
    ParaCada(Leitor, 2, "Erro", [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Descricao"); });
}

// True means that the layout was recognised, not that the note was cancelled; the caller learns
// that from Sucesso and DataHora.
bool TretCancNFSeProvedores::LerXml_proISSDSF() {
  if (Leitor.rExtrai(1, "RetornoCancelamentoNFSe").empty()) return false;
  LerDSFouSiat();
  return true;
}

bool TretCancNFSeProvedores::LerXml_proSiat() { return LerXml_proISSDSF(); }

// No group is cut first, so both fields come from the group that is current on entry. They must be
// read before the messages, whose reader cuts groups and so changes the current one.
bool TretCancNFSeProvedores::LerXML_proEquiplano() {
  InfCanc.Sucesso = Texto(Leitor, "Sucesso");
  InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "dtCancelamento");
  NFSeRetorno::LerMensagemRetornoEquiplano(Leitor, [this] { return NovaMsg(); });
  return true;
}

// Sucesso keeps the raw "sit" code, and neither "100" nor "200" passes the test on Sucesso, so a
// cancellation counts as done here through DataHora, filled for "100". Any other code leaves
// protocol and messages untouched.
bool TretCancNFSeProvedores::LerXml_proInfisc() {
  if (Leitor.rExtrai(1, "resCancelaNFSe").empty()) return false;
  InfCanc.Sucesso = Texto(Leitor, "sit");
  if (InfCanc.Sucesso == "100") {
    InfCanc.Pedido.IdentificacaoNfse.Cnpj = Texto(Leitor, "CNPJ");
    // The note's access key goes into Numero, so for this provider the field does not hold a plain
    // note number.
    InfCanc.Pedido.IdentificacaoNfse.Numero = Texto(Leitor, "chvAcessoNFS-e");
    InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "dhRecbto");
    InfCanc.Protocolo = Texto(Leitor, "nProt");
  } else if (InfCanc.Sucesso == "200") {
    InfCanc.Protocolo = Texto(Leitor, "nProt");
    NFSeRetorno::LerRecusaInfisc(Leitor, *NovaMsg());
  }
  return true;
}

// The situation is read before the loop, which makes each "mensagens" element the current group.
// Each text is kept whole, without the split into code and text that LerMensagensEL does.
bool TretCancNFSeProvedores::LerXml_proEL() {
  InfCanc.Sucesso = Texto(Leitor, "situacao");
  if (InfCanc.Sucesso == "C") InfCanc.DataHora = tv::Now();
  ParaCada(Leitor, 1, "mensagens", [this] { NovaMsg()->Mensagem = Texto(Leitor, "mensagens"); });
  return true;
}

bool TretCancNFSeProvedores::LerXml_proNFSeBrasil() { return false; }

// Works on the whole answer as plain text, without cutting groups. That text becomes a message
// even on success, so an entry in MsgRetorno does not mean a refusal here; Sucesso "S" is what
// tells, as DataHora is not set.
void TretCancNFSeProvedores::LerPorFraseDeSucesso(std::string_view frase) {
  if (Leitor.Arquivo.find(frase) != std::string::npos) {
    InfCanc.Sucesso = "S";
    InfCanc.MsgCanc = Leitor.Arquivo;
  }
  NovaMsg()->Mensagem = Leitor.Arquivo;
}

bool TretCancNFSeProvedores::LerXml_proSMARAPD() {
  LerPorFraseDeSucesso(kSucessoSMARAPD);
  return true;
}

bool TretCancNFSeProvedores::LerXml_proAssessorPublico() {
  LerPorFraseDeSucesso(kSucessoAssessorPublico);
  return true;
}

// An answer without the root also gives true, with nothing read. In each "Msg" the "Erro" field
// becomes the code and "Status" the message text.
bool TretCancNFSeProvedores::LerXml_proGeisWeb() {
  if (Leitor.rExtrai(1, "CancelaNfseResposta").empty()) return true;
  ParaCada(Leitor, 2, "Msg", [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Erro", "Status"); });
  return true;
}

bool TretCancNFSeProvedores::LerXml_proGIAP() {
  if (Leitor.rExtrai(1, "nfeResposta").empty()) return false;
  bool ok = false;
  ParaCada(Leitor, 2, "notaFiscal", [this, &ok] {
    // A refusal is parsed from this group's own text, since its messages carry code and text as
    // attributes rather than as elements.
    const TLeitorTexto nota = Leitor.Grupo;
    ok = Texto(Leitor, "statusEmissao") == "200";
    if (ok) {
      InfCanc.DataHora = tv::Now();
      InfCanc.Protocolo = Texto(Leitor, "statusEmissao");
      InfCanc.Sucesso = "True";
      InfCanc.MsgCanc = Leitor.rAtributo("message", "messages");
      if (InfCanc.MsgCanc.empty()) InfCanc.MsgCanc = "Nota Fiscal Cancelada com Sucesso!";
      InfCanc.NotasCanceladas.New()->NumeroNota = Texto(Leitor, "numeroNota");
    } else {
      NFSeRetorno::LerMensagensGiap(nota, [this] { return NovaMsg(); });
    }
  });
  return ok;
}

bool TretCancNFSeProvedores::LerXml_proSP() {
  if (Leitor.rExtrai(1, "RetornoCancelamentoNFe").empty()) return false;
  if (!Leitor.rExtrai(2, "Cabecalho").empty()) {
    InfCanc.Sucesso = Texto(Leitor, "Sucesso");
    if (InfCanc.Sucesso == "true") InfCanc.DataHora = tv::Now();
    if (!Leitor.rExtrai(3, "InformacoesLote").empty())
      NFSeRetorno::LerInformacoesLote(Leitor, InfCanc.InformacoesLote, "QtdeNotasProcessadas");
  }
  // Comes last because it cuts level 2 anew from the root, replacing "Cabecalho", from which
  // Sucesso and the batch data had to be read.
  NFSeRetorno::LerAlertasErrosSP(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretCancNFSeProvedores::LerXml_proCONAM() {
  if (Leitor.rExtrai(1, "Sdt_retornocancelanfe").empty()) return true;
  // Read before LerMessagesCONAM, which cuts deeper groups and would leave another one current.
  const std::string retorno = Texto(Leitor, "Retorno");
  // The count beforehand lets the test below see just the messages added by this answer.
  const int antes = InfCanc.MsgRetorno.Count();
  NFSeRetorno::LerMessagesCONAM(Leitor, [this] { return NovaMsg(); });
  // Done only when the provider says so and reports no message against it.
  const bool feito = retorno == kRetornoOkCONAM && InfCanc.MsgRetorno.Count() == antes;
  // A "true" that came with a message is stored as "false", because callers take any spelling of
  // "TRUE" as done. "TRUE" in capitals is not the exact "true" and becomes "false" as well; any
  // other text is kept as the provider wrote it.
  InfCanc.Sucesso = feito || tv::UpperLatin(retorno) != "TRUE" ? retorno : "false";
  if (feito) InfCanc.DataHora = tv::Now();
  return true;
}

bool TretCancNFSeProvedores::LerXML_proEGoverneISS() {
  if (Leitor.rExtrai(1, "CancelarResponse").empty()) return true;
  // Only the exact text "false" means no error; an empty or absent "Erro" is therefore reported as
  // a refusal.
  if (Texto(Leitor, "Erro") != "false") {
    auto* m = NovaMsg();
    m->Codigo = "Erro";
    m->Mensagem = Texto(Leitor, "MensagemErro");
  } else {
    InfCanc.Sucesso = "true";
  }
  return true;
}

// The inner loop cuts at level 2 and so leaves the outer search, made at level 1 in the whole
// answer, undisturbed.
bool TretCancNFSeProvedores::LerXml_proGoverna() {
  ParaCada(Leitor, 1, "InfRetNotCan", [this] {
    InfCanc.Sucesso = Texto(Leitor, "FlgRet");
    if (InfCanc.Sucesso == "V") InfCanc.DataHora = tv::Now();
    ParaCada(Leitor, 2, "DesOco", [this] {
      const std::string d = Texto(Leitor, "DesOco");
      // Must be tested before the plain "cancelada" below, which it contains. A note cancelled
      // earlier counts as done and still leaves its message, while texts with "OK!" or "cancelada"
      // are confirmations and are not listed.
      if (d.find("ja cancelada") != std::string::npos) {
        InfCanc.DataHora = tv::Now();
        NovaMsg()->Mensagem = d;
      } else if (d.find("OK!") == std::string::npos && d.find("cancelada") == std::string::npos) {
        NovaMsg()->Mensagem = d;
      }
    });
  });
  return true;
}

bool TretCancNFSeProvedores::LerXml_proIPM() {
  if (Leitor.rExtrai(1, "retorno").empty() || Leitor.rExtrai(2, "mensagem").empty()) return false;
  std::string codigo, texto;
  const std::string t = NFSeRetorno::ViaAnsi(Texto(Leitor, "codigo"));
  // Splits at the first hyphen, so later ones stay in the text: "00001 - NFS-e cancelada" gives
  // code "00001", read as 1, and text "NFS-e cancelada". Without a hyphen the code stays empty,
  // counts as 0 and leads to the refusal below.
  const size_t hifen = t.find('-');
  if (hifen == std::string::npos) {
    texto = std::string(tv::Trim(t));
  } else {
    codigo = std::string(tv::Trim(std::string_view(t).substr(0, hifen)));
    texto = std::string(tv::Trim(std::string_view(t).substr(hifen + 1)));
  }
  if (tv::StrToIntDef(codigo, 0) == 1) {
    InfCanc.Sucesso = "True";
    InfCanc.DataHora = tv::Now();
    InfCanc.MsgCanc = texto;
    return true;
  }
  InfCanc.Sucesso = "False";
  auto* m = NovaMsg();
  m->Codigo = codigo;
  m->Mensagem = texto;
  return false;
}

bool TretCancNFSeProvedores::LerXml_proSigISS() {
  if (Leitor.rExtrai(1, "RetornoNota").empty()) return false;
  // Reads from whatever group is current when it is called: "RetornoNota" on success,
  // "DescricaoErros" on refusal.
  auto processoEErro = [this] { return Texto(Leitor, "DescricaoProcesso") + ": " + Texto(Leitor, "DescricaoErro"); };
  if (Texto(Leitor, "Resultado") == "1") {
    InfCanc.Sucesso = "True";
    InfCanc.DataHora = tv::Now();
    InfCanc.MsgCanc = processoEErro();
    return true;
  }
  auto* m = NovaMsg();
  // Cut at level 1, it replaces "RetornoNota", so "Resultado" has to be tested before this line.
  // Without the group, a fixed code and text make sure that the refusal still carries a message.
  if (!Leitor.rExtrai(1, "DescricaoErros").empty()) {
    m->Codigo = Texto(Leitor, "id");
    m->Mensagem = processoEErro();
  } else {
    m->Codigo = "0";
    m->Mensagem = "Nota Não Existe";
  }
  return false;
}
