/*
 * Turns a provider's answer to a cancellation into InfCanc. LerXml prepares the shared Leitor,
 * picks one reading method by the provider's form and runs it; the ABRASF method picks again among
 * five layouts. The methods go down the answer with rExtrai, one level per call, and the Texto
 * calls that follow read from the group last cut, so moving a cut or a read changes which element
 * is found. Messages are added through NovaMsg.
 */
#include "nfse_readers/nfse_ret_canc.h"

#include "helpers/utf8.h"
#include "helpers/zava_util_datas.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

bool TretCancNFSe::LerXml() {
  // Declared before any reading and alive until the method returns, so it spans whichever reader
  // is chosen and the failing path too.
  const NFSeRetorno::TSemMensagensVazias semVazias(InfCanc.MsgRetorno);
  // Stands outside the try: an exception raised here reaches the caller whatever the form.
  NFSeRetorno::PrepararLeitor(Leitor, Provedor);
  using F = Forma::TRetornoCancelamento;
  // The starting value serves the Padrao form and would also serve a form without a case of its
  // own.
  bool (TretCancNFSe::*leitor)() = &TretCancNFSe::LerXml_ABRASF;
  bool protegido = true;
  switch (Forma::RetornoCancelamentoDe(Provedor)) {
    case F::Padrao: break;
    case F::DSF: leitor = &TretCancNFSe::LerXml_proISSDSF; break;
    case F::Equiplano: leitor = &TretCancNFSe::LerXML_proEquiplano; break;
    case F::EL: leitor = &TretCancNFSe::LerXml_proEL; break;
    case F::EgoverneISS: leitor = &TretCancNFSe::LerXML_proEGoverneISS; protegido = false; break;
    case F::Infisc: leitor = &TretCancNFSe::LerXml_proInfisc; break;
    case F::NFSeBrasil: leitor = &TretCancNFSe::LerXml_proNFSeBrasil; break;
    case F::CONAM: leitor = &TretCancNFSe::LerXml_proCONAM; break;
    case F::Governa: leitor = &TretCancNFSe::LerXml_proGoverna; break;
    case F::SP: leitor = &TretCancNFSe::LerXml_proSP; break;
    case F::SMARAPD: leitor = &TretCancNFSe::LerXml_proSMARAPD; break;
    case F::IPM: leitor = &TretCancNFSe::LerXml_proIPM; break;
    case F::Giap: leitor = &TretCancNFSe::LerXml_proGIAP; protegido = false; break;
    case F::AssessorPublico: leitor = &TretCancNFSe::LerXml_proAssessorPublico; break;
    case F::SigIss: leitor = &TretCancNFSe::LerXml_proSigISS; break;
    case F::Siat: leitor = &TretCancNFSe::LerXml_proSiat; break;
    case F::GeisWeb: leitor = &TretCancNFSe::LerXml_proGeisWeb; break;
  }
  // Two forms, EgoverneISS and Giap, run without the try, so their exceptions go to the caller and
  // FalhaLeitura is not filled.
  if (!protegido) return (this->*leitor)();
  try {
    return (this->*leitor)();
  } catch (const std::exception& e) {
    // Fields and messages read before the exception stay in InfCanc; false and this text tell the
    // caller that they may be incomplete.
    FalhaLeitura = e.what();
    return false;
  }
}

// Reads from the current group, so the caller must have cut IdentificacaoNfse just before.
void TretCancNFSe::LerIdentificacaoNfse() {
  TIdentificacaoNfse& id = InfCanc.Pedido.IdentificacaoNfse;
  id.Numero = Texto(Leitor, "Numero");
  id.Cnpj = Texto(Leitor, "Cnpj");
  id.InscricaoMunicipal = Texto(Leitor, "InscricaoMunicipal");
  id.CodigoMunicipio = Texto(Leitor, "CodigoMunicipio");
}

// The level is that of the messages, one below the list holding them: a list cut at level 2 is
// read with 3.
void TretCancNFSe::LerMensagensDaLista(int nivel) {
  ParaCada(Leitor, nivel, "MensagemRetorno",
           [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao"); });
}

bool TretCancNFSe::LerXml_ABRASF() {
  using F = Forma::TCancelamentoABRASF;
  switch (Forma::CancelamentoABRASFDe(Provedor)) {
    case F::Padrao: LerABRASFGeral(); break;
    case F::ISSNet: LerABRASFISSNet(); break;
    case F::GINFES: LerABRASFGINFES(); break;
    case F::Elotech: LerABRASFElotech(); break;
    case F::DSFSJC: LerABRASFDSFSJC(); break;
  }
  // Runs after every layout, including one that returned early for want of its root, so a fault
  // answer still yields messages. The result is true even then; what happened has to be read from
  // InfCanc.
  NFSeRetorno::LerFaultsSimples(Leitor, [this] { return NovaMsg(); });
  return true;
}

void TretCancNFSe::LerABRASFGeral() {
  bool raiz = false;
  for (std::string_view nome : {"CancelarNfseResposta", "Cancelarnfseresposta", "CancelarNfseReposta",
                                "CancelarNfseResult", "GerarNfseResposta"}) {
    // The first spelling found becomes the level 1 group that the rest of the method reads from;
    // without any of them nothing is filled.
    if (!Leitor.rExtrai(1, nome).empty()) {
      raiz = true;
      break;
    }
  }
  if (!raiz) return;
  InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "DataHora");
  // Zero means that DataHora gave no date, and the other element is tried. For the providers of
  // the trait its text is month first, so 03/04 is 4 March.
  if (InfCanc.DataHora == 0) {
    InfCanc.DataHora = Traco::LerCancelamentoMesDiaAno.Contem(Provedor)
                           ? ZAVaUtil::TextoParaDataHora(Texto(Leitor, "DataHoraCancelamento"),
                                                         "MM/DD/YYYY hh:nn:ss")
                           : NFSeLeitura::DataHora(Leitor, "DataHoraCancelamento");
  }
  InfCanc.Confirmacao = Leitor.rAtributo("Confirmacao Id=");
  if (Traco::LerCancelamentoDoStatus.Contem(Provedor)) {
    // A status other than "3" leaves Sucesso as it was.
    if (Texto(Leitor, "Status") == "3") InfCanc.Sucesso = "S";
  } else {
    InfCanc.Sucesso = Texto(Leitor, "Sucesso");
  }
  if (Traco::LerCancelamentoProtocolo.Contem(Provedor)) InfCanc.Protocolo = Texto(Leitor, "ProtocoloRequerimentoCancelamento");
  InfCanc.Pedido.InfID.ID = Leitor.rAtributo("InfPedidoCancelamento Id=");
  // The attribute's name is tried with both spellings; the second does not replace a value already
  // found.
  if (InfCanc.Pedido.InfID.ID.empty()) InfCanc.Pedido.InfID.ID = Leitor.rAtributo("InfPedidoCancelamento id=");
  InfCanc.Pedido.CodigoCancelamento = Texto(Leitor, "CodigoCancelamento");
  // Has to come after both reads above: it replaces the Sucesso taken from the answer with the
  // cancellation code.
  if (Traco::LerCancelamentoSucessoDoCodigo.Contem(Provedor))
    InfCanc.Sucesso = InfCanc.Pedido.CodigoCancelamento;
  if (!Leitor.rExtrai(2, "IdentificacaoNfse").empty()) LerIdentificacaoNfse();
  if (!Leitor.rExtrai(2, "ListaMensagemRetorno").empty()) {
    LerMensagensDaLista(3);
  } else {
    // Without a list, the messages are looked for directly under the root, hence one level up.
    LerMensagensDaLista(2);
  }
  // A list that the root did not hold gives its first message; one already
  // read is not repeated.
  if (InfCanc.MsgRetorno.Count() == 0 && !Leitor.rExtrai(1, "ListaMensagemRetorno").empty())
    NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao");
}

void TretCancNFSe::LerABRASFISSNet() {
  if (Leitor.rExtrai(1, "CancelarNfseResposta").empty()) return;
  if (!Leitor.rExtrai(2, "Confirmacao").empty()) {
    // Each cut is made inside the one before, and the && stops at the first missing level, so the
    // fields are read only when the whole path exists.
    if (!Leitor.rExtrai(3, "Pedido").empty() && !Leitor.rExtrai(4, "InfPedidoCancelamento").empty() &&
        !Leitor.rExtrai(5, "IdentificacaoNfse").empty()) {
      TIdentificacaoNfse& id = InfCanc.Pedido.IdentificacaoNfse;
      id.Numero = Texto(Leitor, "Numero");
      // Here the number comes from CpfCnpj, and no municipality code is read, which is why
      // LerIdentificacaoNfse is not used.
      id.Cnpj = Texto(Leitor, "CpfCnpj");
      id.InscricaoMunicipal = Texto(Leitor, "InscricaoMunicipal");
    }
    if (!Leitor.rExtrai(3, "InfConfirmacaoCancelamento").empty()) {
      InfCanc.Sucesso = Texto(Leitor, "Sucesso");
      InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "DataHora");
    }
  }
  if (!Leitor.rExtrai(2, "ListaMensagemRetorno").empty()) LerMensagensDaLista(3);
}

void TretCancNFSe::LerABRASFGINFES() {
  if (Leitor.rExtrai(1, "CancelarNfseResposta").empty()) return;
  const std::string sucesso = Texto(Leitor, "Sucesso");
  // The comparison ignores case, but Sucesso keeps the answer's own spelling. Any other value
  // leaves Sucesso untouched and sets the date to zero.
  if (tv::LowerLatin(sucesso) == "true") {
    InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "DataHora");
    InfCanc.Sucesso = sucesso;
    if (Traco::LerCancelamentoMensagem.Contem(Provedor)) InfCanc.MsgCanc = Texto(Leitor, "Mensagem");
  } else {
    InfCanc.DataHora = 0;
  }
  InfCanc.Pedido.InfID.ID.clear();
  InfCanc.Pedido.CodigoCancelamento.clear();
  if (Leitor.rExtrai(1, "MensagemRetorno").empty()) return;
  // Some answers report success as a message; that text is not stored, so it does not pass for an
  // error. Mensagem is now read from the MensagemRetorno group cut just above.
  if (tv::LowerLatin(Texto(Leitor, "Mensagem")).find("cancelada com sucesso") != std::string::npos) return;
  NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao");
}

void TretCancNFSe::LerABRASFElotech() {
  if (Leitor.rExtrai(1, "CancelarNfseResposta").empty()) return;
  if (!Leitor.rExtrai(2, "tcRetCancelamento").empty() && !Leitor.rExtrai(3, "NfseCancelamento").empty() &&
      !Leitor.rExtrai(4, "ConfirmacaoCancelamento").empty()) {
    if (!Leitor.rExtrai(5, "Pedido").empty() && !Leitor.rExtrai(6, "InfPedidoCancelamento").empty() &&
        !Leitor.rExtrai(7, "IdentificacaoNfse").empty())
      LerIdentificacaoNfse();
    // The cuts down to level 7 may have left the reader inside the invoice's identification, so it
    // goes back to the confirmation group, where the date is looked for.
    Leitor.Grupo = Leitor.Nivel(4);
    InfCanc.DataHora = Leitor.rCampo(TDFeTipoCampo::tcDatHorCFe, "DataHora").AsDateTime();
    // This layout has no success field read here; a date above zero counts as success.
    if (InfCanc.DataHora > 0) InfCanc.Sucesso = "S";
  }
  auto mensagem = [this] {
    auto* m = NovaMsg();
    m->IdentificacaoRps.Numero = Texto(Leitor, "Numero");
    m->IdentificacaoRps.Serie = Texto(Leitor, "Serie");
    NFSeRetorno::LerTextos(Leitor, *m, "Codigo", "Mensagem", "Correcao");
  };
  // The lists of the answer group, else those of the whole answer, each in
  // the order they stand; without a list, every message.
  auto listas = [&](int nivel) {
    // Tells whether a list was found, which the fallback below depends on. Lists cut at level 2
    // have their messages read at level 3.
    return NFSeRetorno::ParaCadaGrupo(Leitor, nivel, {"ListaMensagemRetorno", "ListaMensagemRetornoLote"},
                                      [&] { ParaCada(Leitor, nivel + 1, "MensagemRetorno", mensagem); });
  };
  // The whole answer is searched only when the answer group had no list, so messages found there
  // are not added twice.
  if (!listas(2) && !listas(1)) ParaCada(Leitor, 1, "MensagemRetorno", mensagem);
}

void TretCancNFSe::LerABRASFDSFSJC() {
  if (Leitor.rExtrai(1, "CancelarNfseResposta").empty()) return;
  if (!Leitor.rExtrai(2, "RetCancelamento").empty()) {
    if (!Leitor.rExtrai(3, "NfseCancelamento").empty() && !Leitor.rExtrai(4, "Confirmacao").empty() &&
        !Leitor.rExtrai(5, "Pedido").empty() && !Leitor.rExtrai(6, "InfPedidoCancelamento").empty() &&
        !Leitor.rExtrai(7, "IdentificacaoNfse").empty())
      LerIdentificacaoNfse();
    // Levels 3 and 4 are cut again because the path above may have gone down to level 7, while the
    // date is read from the confirmation.
    if (!Leitor.rExtrai(3, "NfseCancelamento").empty() && !Leitor.rExtrai(4, "Confirmacao").empty()) {
      InfCanc.DataHora = NFSeLeitura::DataHora(Leitor, "DataHoraCancelamento");
      if (InfCanc.DataHora > 0) InfCanc.Sucesso = "S";
    }
  }
  // The root is cut again before looking for the list, which stands directly under it.
  if (!Leitor.rExtrai(1, "CancelarNfseResposta").empty() &&
      !Leitor.rExtrai(2, "ListaMensagemRetorno").empty())
    LerMensagensDaLista(3);
}
