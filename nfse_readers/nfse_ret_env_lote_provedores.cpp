// The batch-send answers of the providers that answer in layouts of their own.
#include "nfse_readers/nfse_ret_env_lote_provedores.h"

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

namespace {
// Compared with the upper-cased protocol, so it must stay in capitals and keep its full stop.
constexpr std::string_view kSemProtocoloNFSeBrasil =
    "NAO FOI GERADO NUMERO DE PROTOCOLO PARA ESSA TRANSACAO.";
}

// The items are walked with a reader of their own over the converted text, so only the search for
// the list touches the groups of Leitor. An empty `codigo` leaves the message without a code.
void TretEnvLoteProvedores::LerListaRecortada(std::string_view lista, std::string_view item,
                                    std::string_view codigo, std::string_view mensagem,
                                    bool inteiroSeVazio, bool comQuebra) {
  const TLeitorTexto texto = Leitor.rExtrai(1, lista);
  if (texto.empty()) return;
  TLeitor recorte;
  recorte.Arquivo = NFSeRetorno::ViaAnsi(texto);
  ParaCada(recorte, 1, item, [&] {
    auto* m = NovaMsg();
    if (!codigo.empty()) m->Codigo = Texto(recorte, codigo);
    if (!mensagem.empty()) m->Mensagem = Texto(recorte, mensagem);
    // An empty `mensagem` name means the whole element is always the text. With a name given, the
    // whole element is only the fallback for a missing text, and only if the caller asked for it.
    if (mensagem.empty() || (m->Mensagem.empty() && inteiroSeVazio)) m->Mensagem = Texto(recorte, item);
    // The break is added even to an empty text, so such a message is never of length zero.
    if (comQuebra) m->Mensagem += "\r";
  });
}

// Expects the caller to have selected the answer's root at level 1. Batch number, protocol and
// time are read only when Sucesso is exactly "true"; otherwise they keep their values.
void TretEnvLoteProvedores::LerCabecalhoDSF() {
  if (Leitor.rExtrai(2, "Cabecalho").empty()) return;
  InfRec.Sucesso = Texto(Leitor, "Sucesso");
  if (InfRec.Sucesso != "true") return;
  InfRec.NumeroLote = Texto(Leitor, "NumeroLote");
  // The layout's batch number serves as the protocol too.
  InfRec.Protocolo = InfRec.NumeroLote;
  InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "DataEnvioLote");
}

// Both kinds land in the same message list, alerts first, with nothing to tell them apart
// afterwards. The flag concerns the errors alone.
void TretEnvLoteProvedores::LerAlertasErrosDSF(bool erroInteiroSeVazio) {
  LerListaRecortada("Alertas", "Alerta", "Codigo", "Descricao", false, false);
  LerListaRecortada("Erros", "Erro", "Codigo", "Descricao", erroInteiroSeVazio, false);
}

void TretEnvLoteProvedores::LerChavesDSF() {
  ParaCada(Leitor, 2, "ChaveNFSeRPS", [this] {
    TChaveNFeRPS& c = NovaChave();
    c.Numero = Texto(Leitor, "NumeroNFe");
    c.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
    c.NumeroRPS = Texto(Leitor, "NumeroRPS");
  });
}

bool TretEnvLoteProvedores::LerXml_proISSDSF() {
  if (!Leitor.rExtrai(1, "RetornoEnvioLoteRPS").empty()) {
    LerCabecalhoDSF();
    // A synchronous send answers with the issued notes' keys.
    LerChavesDSF();
    // Comes last because its level-1 searches can move Leitor off the root, in which the header
    // and the keys are looked for at level 2.
    LerAlertasErrosDSF(false);
  } else if (!Leitor.rExtrai(1, "enviarResponse").empty()) {
    // The whole content of the return element becomes one message; nothing in it is parsed.
    const std::string retorno(Leitor.rExtrai(2, "enviarReturn"));
    if (!retorno.empty()) NovaMsg()->Mensagem = retorno;
  }
  return true;
}

// Reads the header and lists as proISSDSF does, but takes no keys.
bool TretEnvLoteProvedores::LerXML_proSiat() {
  if (!Leitor.rExtrai(1, "RetornoEnvioLoteRPS").empty()) {
    LerCabecalhoDSF();
    LerAlertasErrosDSF(false);
  } else {
    NovaMsg();
  }
  return true;
}

bool TretEnvLoteProvedores::LerXml_proCTA() {
  Leitor.Arquivo = NFSeConversao::RetirarPrefixosNameSpace(Leitor.Arquivo, Provedor);
  // Grupo still stands for the text from before the prefixes were removed, so it is pointed at the
  // new text before the first search.
  Leitor.Grupo = Leitor.Arquivo;
  // Either root will do. The second is searched only when the first is absent, which leaves Leitor
  // on the one found; with neither, nothing is read and the result is still true.
  if (Leitor.rExtrai(1, "RetornoEnvioLoteRPS").empty() && Leitor.rExtrai(1, "ReqEnvioLoteRPS").empty())
    return true;
  LerCabecalhoDSF();
  LerChavesDSF();
  // An error without "Descricao" keeps its whole content as the message here, unlike in proISSDSF
  // and proSiat.
  LerAlertasErrosDSF(true);
  return true;
}

bool TretEnvLoteProvedores::LerXml_proEquiplano() {
  InfRec.NumeroLote = Texto(Leitor, "nrLote");
  InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "dtRecebimento");
  InfRec.Protocolo = Texto(Leitor, "nrProtocolo");
  // The shared reader gets a function that appends a message to InfRec, so it needs to know
  // nothing of this class.
  NFSeRetorno::LerMensagemRetornoEquiplano(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretEnvLoteProvedores::LerXML_proFriburgo() {
  InfRec.Protocolo = Texto(Leitor, "Protocolo");
  InfRec.NumeroLote = Texto(Leitor, "NumeroLote");
  InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "DataRecebimento");
  // Counted beforehand so that only errors added by this method can cancel the protocol.
  const int antes = InfRec.MsgRetorno.Count();
  ParaCada(Leitor, 1, "Erro", [this] {
    NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "ErroID", "ErroMensagem", "ErroSolucao");
  });
  // An answer with errors must not look accepted, so the protocol read above is dropped.
  if (InfRec.MsgRetorno.Count() > antes) InfRec.Protocolo.clear();
  return true;
}

// Sucesso holds the status code: "100" brings the batch data, "200" one refusal message. With
// another code only Sucesso is stored.
bool TretEnvLoteProvedores::LerXml_proInfisc() {
  if (!Leitor.rExtrai(1, "confirmaLote").empty()) InfRec.Sucesso = Texto(Leitor, "sit");
  if (InfRec.Sucesso == "100") {
    InfRec.NumeroLote = Texto(Leitor, "cLote");
    InfRec.Protocolo = InfRec.NumeroLote;
    InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "dhRecbto");
  } else if (InfRec.Sucesso == "200") {
    NFSeRetorno::LerRecusaInfisc(Leitor, *NovaMsg());
  }
  return true;
}

bool TretEnvLoteProvedores::LerXml_proEL() {
  InfRec.NumeroLote = Texto(Leitor, "numeroLote");
  InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "dataRecebimento");
  InfRec.Protocolo = Texto(Leitor, "numeroProtocolo");
  NFSeRetorno::LerMensagensEL(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretEnvLoteProvedores::LerXml_proNFSeBrasil() {
  if (!Leitor.rExtrai(1, "RespostaLoteRps").empty()) {
    InfRec.Sucesso = Texto(Leitor, "Sucesso");
    // It is enough that Sucesso has some text; its value is not compared.
    if (!InfRec.Sucesso.empty()) InfRec.NumeroLote = Texto(Leitor, "NumeroLote");
    InfRec.Protocolo = Texto(Leitor, "Protocolo");
    // The provider's sentence for "no protocol" is turned into an empty one, which is how the
    // receipt marks a missing protocol.
    if (tv::UpperLatin(InfRec.Protocolo) == kSemProtocoloNFSeBrasil) InfRec.Protocolo.clear();
  }
  LerListaRecortada("erros", "erro", {}, {}, false, true);
  // Confirmations become messages as well, after the errors, so a non-empty message list does not
  // by itself mean a refusal in this layout.
  LerListaRecortada("confirmacoes", "confirmacao", {}, {}, false, true);
  return true;
}

bool TretEnvLoteProvedores::LerXml_proGoverna() {
  ParaCada(Leitor, 1, "RetornoLoteRps", [this] {
    ParaCada(Leitor, 2, "DesOco", [this] {
      const std::string d = Texto(Leitor, "DesOco");
      // Either phrase marks a success notice, which is not stored. The match is case-sensitive and
      // may fall anywhere in the text.
      if (d.find("OK!") == std::string::npos && d.find("Importado com sucesso") == std::string::npos)
        NovaMsg()->Mensagem = d;
    });
    ParaCada(Leitor, 2, "InfRetRps", [this] {
      // Only entries flagged "V" give a key. Each of them sets the receipt's time, protocol and
      // success text again, while the keys add up.
      if (Texto(Leitor, "FlgRet") != "V") return;
      // The time of receipt is this machine's clock, not a value from the answer, and the protocol
      // is a fixed "0".
      InfRec.DataRecebimento = tv::Now();
      InfRec.Protocolo = "0";
      InfRec.Sucesso = Texto(Leitor, "FlgRet");
      TChaveNFeRPS& c = NovaChave();
      c.Numero = Texto(Leitor, "NumNot");
      c.CodigoVerificacao = Texto(Leitor, "CodVer");
      c.NumeroRPS = Texto(Leitor, "NumRPS");
    });
  });
  return true;
}

bool TretEnvLoteProvedores::LerXml_proCONAM() {
  if (Leitor.rExtrai(1, "Sdt_processarpsout").empty()) return true;
  InfRec.Sucesso = Texto(Leitor, "Id");
  // Only this exact text counts as acceptance; the "Protocolo" field then fills both batch number
  // and protocol. Messages are read in either case.
  if (InfRec.Sucesso == "Arquivo Aceito") {
    InfRec.NumeroLote = Texto(Leitor, "Protocolo");
    InfRec.Protocolo = InfRec.NumeroLote;
  }
  NFSeRetorno::LerMessagesCONAM(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretEnvLoteProvedores::LerXml_proSP() {
  if (Leitor.rExtrai(1, "RetornoEnvioLoteRPS").empty()) return true;
  // The searches are nested: InformacoesLote at level 3 is looked for inside the Cabecalho just
  // selected at level 2, so they cannot be reordered.
  if (!Leitor.rExtrai(2, "Cabecalho").empty()) {
    InfRec.Sucesso = Texto(Leitor, "Sucesso");
    if (!Leitor.rExtrai(3, "InformacoesLote").empty()) {
      InfRec.NumeroLote = Texto(Leitor, "NumeroLote");
      // Batch "0" stands for no protocol: NumeroLote keeps "0" while Protocolo becomes empty. A
      // batch "123" fills both.
      InfRec.Protocolo = InfRec.NumeroLote == "0" ? std::string() : InfRec.NumeroLote;
      InfRec.DataRecebimento = NFSeLeitura::DataHora(Leitor, "DataEnvioLote");
      NFSeRetorno::LerInformacoesLote(Leitor, InfRec.InformacoesLote, "QtdNotasProcessadas");
    }
  }
  ParaCada(Leitor, 2, "ChaveNFeRPS",
           [this] { NFSeRetorno::LerChavesSP(Leitor, 2, NovaChave(), "NumeroNFe"); });
  NFSeRetorno::LerAlertasErrosSP(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretEnvLoteProvedores::LerXML_proSmarapd() {
  // The protocol for a receipt whose "Erro" is "false", or that has no
  // "Erro" and carries its codrecibo; any other answer is a refusal and
  // carries the whole answer as its message.
  const bool temRecibo = !Leitor.rExtrai(1, "recibo").empty();
  const std::string erro = Texto(Leitor, "Erro");
  const std::string codrecibo = Texto(Leitor, "codrecibo");
  // Tested after the two fields are read, since this search moves Leitor away from the receipt.
  // "Erro" equal to "false" is accepted even without a codrecibo; a receipt with no "Erro" and
  // codrecibo "77" is accepted too; "Erro" equal to "true" is refused.
  const bool semErro = temRecibo && Leitor.rExtrai(2, "Erro").empty();
  const bool aceito = temRecibo && (semErro ? !codrecibo.empty() : erro == "false");
  if (aceito) {
    InfRec.Protocolo = codrecibo;
    Leitor.rExtrai(1, "recibo");  // back from the search for "Erro"
    InfRec.DataRecebimento = Leitor.rCampo(TDFeTipoCampo::tcDatVcto, "datahora").AsDateTime();
  } else {
    NovaMsg()->Mensagem = Leitor.Arquivo;
  }
  return true;
}


// Returns false for a refusal, where most layouts here return true and leave it to the messages.
bool TretEnvLoteProvedores::LerXML_proIPM() {
  if (Leitor.rExtrai(1, "retorno").empty()) {
    auto* m = NovaMsg();
    // This code is set here, not read from the answer, to report a text that has no "retorno"
    // group.
    m->Codigo = "00002";
    m->Mensagem = NFSeRetorno::TextoIPMSemRetorno(Leitor.Arquivo);
    return false;
  }
  if (Leitor.rExtrai(2, "mensagem").empty()) return false;
  // Only the first five characters decide, so a text such as "00001 - Sucesso" passes.
  if (std::string(tv::Utf8Left(Texto(Leitor, "codigo"), 5)) != "00001") {
    // Each "codigo" holds code and text together: "00123 - Texto" gives Codigo "00123" and keeps
    // the full string as Mensagem.
    ParaCada(Leitor, 3, "codigo", [this] {
      auto* m = NovaMsg();
      m->Mensagem = Texto(Leitor, "codigo");
      m->Codigo = std::string(tv::Utf8Left(m->Mensagem, 5));
    });
    return false;
  }
  // Leitor stands on "mensagem" after the test above; the note's fields are read from the whole
  // "retorno".
  Leitor.rExtrai(1, "retorno");
  // The answer describes a single note, whose number serves as batch, note and RPS number and
  // whose verification code serves as protocol.
  InfRec.NumeroLote = Texto(Leitor, "numero_nfse");
  InfRec.Protocolo = Texto(Leitor, "cod_verificador_autenticidade");
  InfRec.DataRecebimento = NFSeRetorno::DataHoraIPM(Leitor);
  TChaveNFeRPS& c = NovaChave();
  c.Numero = InfRec.NumeroLote;
  c.CodigoVerificacao = InfRec.Protocolo;
  c.SerieRPS = Texto(Leitor, "serie_nfse");
  c.NumeroRPS = InfRec.NumeroLote;
  c.Link = Texto(Leitor, "link_nfse");
  return true;
}

bool TretEnvLoteProvedores::LerXML_proGeisWeb() {
  // The same tag is expected twice, one inside the other, which is why the messages lie at level
  // 3.
  if (!Leitor.rExtrai(1, "EnviaLoteRpsResposta").empty() &&
      !Leitor.rExtrai(2, "EnviaLoteRpsResposta").empty())
    ParaCada(Leitor, 3, "Msg", [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Erro", "Status"); });
  return true;
}

bool TretEnvLoteProvedores::LerXML_proGiap() {
  if (Leitor.rExtrai(1, "nfeResposta").empty()) return false;
  bool ok = false;
  ParaCada(Leitor, 2, "notaFiscal", [this, &ok] {
    // Set anew for each note, so with several notes the last one gives the result and Sucesso,
    // while keys and messages add up.
    ok = Texto(Leitor, "statusEmissao") == "200";
    InfRec.Sucesso = ok ? "True" : "False";
    if (ok) {
      InfRec.DataRecebimento = tv::Now();
      // The protocol stored is the status itself, "200"; the time comes from the local clock.
      InfRec.Protocolo = Texto(Leitor, "statusEmissao");
      TChaveNFeRPS& c = NovaChave();
      c.CodigoVerificacao = Texto(Leitor, "codigoVerificacao");
      c.Numero = Texto(Leitor, "numeroNota");
      c.NumeroRPS = Texto(Leitor, "numeroRps");
      c.Link = Texto(Leitor, "link");
    } else {
      // Only the current note's group is passed on, which ties the messages to the note that was
      // refused.
      NFSeRetorno::LerMensagensGiap(Leitor.Grupo, [this] { return NovaMsg(); });
    }
  });
  return ok;
}

bool TretEnvLoteProvedores::LerXML_proAssessorPublica() {
  // Read before the search for "ERRO", which can move Leitor to another group.
  const std::string mensagem(tv::Trim(Texto(Leitor, "Mensagem")));
  const std::string erro(tv::Trim(Leitor.rExtrai(1, "ERRO")));
  if (!erro.empty()) {
    NovaMsg()->Mensagem = Texto(Leitor, "ERRO");
    return false;
  }
  int64_t protocolo = 0;
  // "Mensagem" is a protocol only if it is a whole number of at least 1: "12345" is stored, "0" or
  // a sentence is not. The result is true either way.
  if (tv::TryStrToInt64(mensagem, protocolo) && protocolo >= 1) {
    InfRec.Protocolo = mensagem;
    InfRec.Sucesso = "Sim";
    InfRec.DataRecebimento = tv::Now();
  }
  return true;
}

bool TretEnvLoteProvedores::LerXML_proSigIss() {
  // Declared outside the condition because `l` may point to it until the end of the method.
  TLeitor semTipos;
  TLeitor* l = &Leitor;
  if (!Leitor.rExtrai(1, "GerarNotaResponse").empty()) {
    // The type attributes are removed so that the fields have plain start tags. The work is done
    // on a copy, and Leitor keeps the answer as received.
    std::string s = ZAVaUtil::SubstituirTodas(Leitor.Arquivo, " xsi:type=\"xsd:int\"", "");
    semTipos.Arquivo = ZAVaUtil::SubstituirTodas(s, " xsi:type=\"xsd:string\"", "");
    // Fields are read below without a search first, so the group must already be the whole text.
    semTipos.Grupo = semTipos.Arquivo;
    l = &semTipos;
  }
  InfRec.Sucesso = Texto(*l, "Resultado");
  const bool ok = InfRec.Sucesso == "1";
  if (ok) {
    InfRec.DataRecebimento = tv::Now();
    InfRec.Protocolo = Texto(*l, "Nota");
  }
  // The descriptions are read on success too, but from a different field, so an accepted note may
  // also leave messages.
  ParaCada(*l, 1, "DescricaoErros", [this, l, ok] {
    NFSeRetorno::LerTextos(*l, *NovaMsg(), "id", ok ? "DescricaoProcesso" : "DescricaoErro");
  });
  return true;
}
