/*
 * Turns a provider's answer to a batch send into the receipt InfRec. LerXml prepares the shared
 * Leitor, picks one layout reader by Provedor, runs it under an exception guard and then adds the
 * SOAP faults. The readers share Leitor's current group: a search moves it and the field reads
 * that follow depend on it, so the order of calls matters. Refusals are kept as messages in
 * InfRec, and the ABRASF reader returns true even when it found nothing but errors.
 */
#include "nfse_readers/nfse_ret_env_lote.h"

#include "helpers/utf8.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

bool TretEnvLote::LerXml() {
  // Must stay a named local: it lives until the method returns and so spans the layout reader and
  // LerFaults, while a temporary would end on this line.
  const NFSeRetorno::TSemMensagensVazias semVazias(InfRec.MsgRetorno);
  NFSeRetorno::PrepararLeitor(Leitor, Provedor);
  using F = Forma::TRetornoEnvio;
  // ABRASF is the starting value, so Padrao, and a form without a case here, is read in that
  // layout.
  bool (TretEnvLote::*leitor)() = &TretEnvLote::LerXml_ABRASF;
  switch (Forma::RetornoEnvioDe(Provedor)) {
    case F::Padrao: break;
    case F::DSF: leitor = &TretEnvLote::LerXml_proISSDSF; break;
    case F::Equiplano: leitor = &TretEnvLote::LerXml_proEquiplano; break;
    case F::EL: leitor = &TretEnvLote::LerXml_proEL; break;
    case F::Infisc: leitor = &TretEnvLote::LerXml_proInfisc; break;
    case F::NFSeBrasil: leitor = &TretEnvLote::LerXml_proNFSeBrasil; break;
    case F::CONAM: leitor = &TretEnvLote::LerXml_proCONAM; break;
    case F::Governa: leitor = &TretEnvLote::LerXml_proGoverna; break;
    case F::SP: leitor = &TretEnvLote::LerXml_proSP; break;
    case F::Friburgo: leitor = &TretEnvLote::LerXML_proFriburgo; break;
    case F::CTA: leitor = &TretEnvLote::LerXml_proCTA; break;
    case F::SMARAPD: leitor = &TretEnvLote::LerXML_proSmarapd; break;
    case F::IPM: leitor = &TretEnvLote::LerXML_proIPM; break;
    case F::Giap: leitor = &TretEnvLote::LerXML_proGiap; break;
    case F::AssessorPublico: leitor = &TretEnvLote::LerXML_proAssessorPublica; break;
    case F::SigIss: leitor = &TretEnvLote::LerXML_proSigIss; break;
    case F::Siat: leitor = &TretEnvLote::LerXML_proSiat; break;
    case F::GeisWeb: leitor = &TretEnvLote::LerXML_proGeisWeb; break;
  }
  // Giap's reader has no guard: its exceptions reach the service.
  const bool resultado = leitor == &TretEnvLote::LerXML_proGiap ? LerXML_proGiap() : Protegido(leitor);
  // Runs after a failed layout reader too, and its messages do not change the result. It stands
  // outside the guard, so an exception thrown here reaches the caller.
  LerFaults();
  return resultado;
}

// Only the exception is dropped: fields and messages stored before the throw stay in InfRec beside
// the false result.
bool TretEnvLote::Protegido(bool (TretEnvLote::*leitor)()) {
  try {
    return (this->*leitor)();
  } catch (const std::exception&) {
    return false;
  }
}

// Tries the SOAP 1.1 names first and falls back to the SOAP 1.2 ones field by field, so a fault
// may mix both.
void TretEnvLote::LerFaults() {
  ParaCada(Leitor, 1, "Fault", [this] {
    auto* m = NovaMsg();
    m->Codigo = Texto(Leitor, "faultcode");
    if (m->Codigo.empty()) m->Codigo = Texto(Leitor, "Code");
    m->Mensagem = Texto(Leitor, "faultstring");
    if (m->Mensagem.empty()) m->Mensagem = Texto(Leitor, "Reason");
    m->Correcao = Texto(Leitor, "Detail");
  });
}

bool TretEnvLote::LerXml_ABRASF() {
  InfRec.NumeroLote = Texto(Leitor, "NumeroLote");
  InfRec.Protocolo = Texto(Leitor, "Protocolo");
  const std::string recebimento = Texto(Leitor, "DataRecebimento");
  // Ten characters are a bare date: "2024-05-17" goes to Data, while "2024-05-17T10:30:00", with
  // 19, goes to DataHora.
  InfRec.DataRecebimento = tv::Utf8Length(recebimento) > 10
                               ? NFSeLeitura::DataHora(Leitor, "DataRecebimento")
                               : NFSeLeitura::Data(Leitor, "DataRecebimento");

  // Reads from whatever group Leitor stands on, so each use below must follow a search that has
  // just selected the list or message.
  auto mensagemComRps = [this] {
    auto* m = NovaMsg();
    NFSeRetorno::LerIdentificacaoRps(Leitor, m->IdentificacaoRps);
    NFSeRetorno::LerTextos(Leitor, *m, "Codigo", "Mensagem", "Correcao");
  };
  // The messages of every list, in the order the lists stand; without a
  // list, those of the whole answer.
  const bool listas = NFSeRetorno::ParaCadaGrupo(Leitor, 1, {"ListaMensagemRetorno", "ListaMensagemRetornoLote"},
                                                 [&] { ParaCada(Leitor, 2, "MensagemRetorno", mensagemComRps); });
  // The error groups further down are looked for inside the list (level 2) when there is one,
  // otherwise directly in the answer (level 1).
  const int nivel = listas ? 2 : 1;
  if (!listas)
    ParaCada(Leitor, 1, "MensagemRetorno", mensagemComRps);
  else if (Leitor.rExtrai(1, "ListaMensagemRetorno").empty())
    Leitor.rExtrai(1, "ListaMensagemRetornoLote");  // the list the errors below are read in

  // For these providers each list itself also gives one message. The second tag is tried only when
  // the first has no k-th list, which leaves Leitor on the match: with two of the first and three
  // of the second, k = 1 and 2 read the first tag, k = 3 the second, and k = 4 ends the loop.
  if (Traco::LerEnvioListasDeMensagens.Contem(Provedor)) {
    for (int k = 1;; ++k) {
      if (Leitor.rExtrai(1, "ListaMensagemRetorno", {}, k).empty() &&
          Leitor.rExtrai(1, "ListaMensagemRetornoLote", {}, k).empty())
        break;
      mensagemComRps();
    }
  }
  if (Traco::LerEnvioMensagemDoLote.Contem(Provedor) && !Leitor.rExtrai(1, "ListaMensagemRetornoLote").empty())
    mensagemComRps();
  if (Traco::LerEnvioChavesDasNFSe.Contem(Provedor))
    ParaCada(Leitor, 1, "InfNfse", [this] { NovaChave().Numero = Texto(Leitor, "ChaveAcesso"); });

  ParaCada(Leitor, nivel, "ErroWebServiceResposta",
           [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "CodigoErro", "MensagemErro"); });
  ParaCada(Leitor, nivel, "Erro", [this] {
    NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "ErroID", "ErroMensagem", "ErroSolucao");
  });
  // "Resultado" groups count as errors only if the text "ResultadoErro" occurs somewhere in the
  // answer; without this test a plain result would become a message.
  if (Traco::LerEnvioResultadoErro.Contem(Provedor) && Leitor.Arquivo.find("ResultadoErro") != std::string::npos) {
    ParaCada(Leitor, nivel, "Resultado", [this] {
      NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "ResultadoCodigo", "ResultadoErro");
    });
  }
  return true;
}
