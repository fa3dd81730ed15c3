/*
 * Turns a provider's answer to a batch-situation query into batch number, situation, success text
 * and messages, all stored in InfSit. LerXml prepares the answer, picks one layout method by
 * provider and runs it under a common exception guard. The layout methods share one Leitor, whose
 * current group moves with each extraction, so they read a group's own fields before going deeper.
 * Some layouts pass the provider's situation code on as it stands; others translate it or derive
 * it from messages or the success text.
 */
#include "nfse_readers/nfse_ret_sit_lote.h"

#include "helpers/utf8.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

bool TretSitLote::LerXml() {
  const NFSeRetorno::TSemMensagensVazias semVazias(InfSit.MsgRetorno);
  NFSeRetorno::PrepararLeitor(Leitor, Provedor);
  using F = Forma::TRetornoSituacao;
  // ABRASF is the reading for the default form; the switch replaces the pointer for the others, so
  // the single try below covers every layout.
  bool (TretSitLote::*leitor)() = &TretSitLote::LerXml_ABRASF;
  switch (Forma::RetornoSituacaoDe(Provedor)) {
    case F::Padrao: break;
    // These providers' situation answers carry nothing this reader knows.
    case F::Nenhum: return false;
    case F::Equiplano: leitor = &TretSitLote::LerXML_proEquiplano; break;
    case F::EL: leitor = &TretSitLote::LerXML_proEL; break;
    case F::Infisc: leitor = &TretSitLote::LerXML_proInfisc; break;
    case F::CONAM: leitor = &TretSitLote::LerXml_proCONAM; break;
    case F::SP: leitor = &TretSitLote::LerXml_proSP; break;
    case F::AssessorPublico: leitor = &TretSitLote::LerXML_proAssessorPublico; break;
  }
  try {
    return (this->*leitor)();
  } catch (const std::exception&) {
    return false;
  }
}

bool TretSitLote::LerXml_ABRASF() {
  // The || stops at the first of the four names found, which stays at level 1 for the reads below.
  // Without any of them only faults are looked for, and the result is still true.
  const bool grupo = !Leitor.rExtrai(1, "ConsultarSituacaoLoteRpsResposta").empty() ||
                     !Leitor.rExtrai(1, "Consultarsituacaoloterpsresposta").empty() ||
                     !Leitor.rExtrai(1, "ConsultarLoteRpsResposta").empty() ||
                     !Leitor.rExtrai(1, "ConsultarSituacaoLoteRpsResult").empty();
  if (grupo) {
    InfSit.NumeroLote = Texto(Leitor, "NumeroLote");
    InfSit.Situacao = Texto(Leitor, "Situacao");
    auto mensagem = [this] {
      auto* m = NovaMsg();
      NFSeRetorno::LerIdentificacaoRps(Leitor, m->IdentificacaoRps);
      NFSeRetorno::LerTextos(Leitor, *m, "Codigo", "Mensagem", "Correcao");
      const std::string_view codigo = tv::Trim(m->Codigo);
      // A message code overrides the Situacao read from the answer: E92 gives "2", any other
      // non-blank code "Erro", and a blank one changes nothing. Each message assigns anew, so the
      // last one with a code decides.
      if (codigo == "E92") {
        InfSit.Situacao = "2";
      } else if (!codigo.empty()) {
        InfSit.Situacao = "Erro";
      }
    };
    // The list's messages; without a list, those standing directly in the
    // answer group, as the NFS-e list answers are read.
    if (!Leitor.rExtrai(2, "ListaMensagemRetorno").empty())
      ParaCada(Leitor, 3, "MensagemRetorno", mensagem);
    else
      ParaCada(Leitor, 2, "MensagemRetorno", mensagem);
  }
  // Faults are searched in the whole answer, with or without an answer group, and after the
  // messages, so "Erro" replaces any situation set before.
  ParaCada(Leitor, 1, "Fault", [this] {
    NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "faultcode", "faultstring");
    InfSit.Situacao = "Erro";
  });
  return true;
}

bool TretSitLote::LerXML_proAssessorPublico() {
  InfSit.NumeroLote = Texto(Leitor, "LOTE");
  if (Leitor.rExtrai(1, "NFSE").empty() || Leitor.rExtrai(2, "INCONSISTENCIA").empty()) return true;
  // STATUS, CHAVE and ERRO are paired by position: turn k=2 takes the second of each. The loop
  // ends at the first k without a STATUS, and a missing CHAVE or ERRO leaves its field as New()
  // made it.
  for (int k = 1; !Leitor.rExtrai(3, "STATUS", {}, k).empty(); ++k) {
    auto* m = NovaMsg();
    if (!Leitor.rExtrai(3, "CHAVE", {}, k).empty()) m->Codigo = Texto(Leitor, "CHAVE");
    if (!Leitor.rExtrai(3, "ERRO", {}, k).empty()) m->Mensagem = Texto(Leitor, "ERRO");
    // The current group is the k-th ERRO element, or empty without one.
    m->Correcao = Texto(Leitor, "STATUS");
  }
  return true;
}

// An answer with neither root counts as read, with InfSit left untouched.
bool TretSitLote::LerXml_proCONAM() {
  if (Leitor.rExtrai(1, "Sdt_consultaprotocoloout").empty() &&
      Leitor.rExtrai(1, "Sdt_consultanotasprotocoloout").empty())
    return true;
  InfSit.Situacao = Texto(Leitor, "PrtXSts");
  InfSit.Sucesso = Texto(Leitor, "Id");
  // Protocolo is taken as the batch number only when the Id text says that the file was accepted.
  if (InfSit.Sucesso == "Arquivo Aceito") InfSit.NumeroLote = Texto(Leitor, "Protocolo");
  if (InfSit.Situacao != "5") NFSeRetorno::LerMessagesCONAM(Leitor, [this] { return NovaMsg(); });
  return true;
}

// Number and situation are read before the message reader gets the same Leitor, while the current
// group is still the one LerXml prepared.
bool TretSitLote::LerXML_proEquiplano() {
  InfSit.NumeroLote = Texto(Leitor, "nrLoteRps");
  InfSit.Situacao = Texto(Leitor, "stLote");
  NFSeRetorno::LerMensagemRetornoEquiplano(Leitor, [this] { return NovaMsg(); });
  return true;
}

bool TretSitLote::LerXML_proEL() {
  InfSit.NumeroLote = Texto(Leitor, "numeroLote");
  InfSit.Situacao = Texto(Leitor, "situacaoLoteRps");
  NFSeRetorno::LerMensagensEL(Leitor, [this] { return NovaMsg(); });
  return true;
}

// Translates the batch's sit: 217 becomes "1", 100 becomes "4" and 200 becomes "3"; any other code
// is passed on unchanged.
bool TretSitLote::LerXML_proInfisc() {
  InfSit.NumeroLote = Texto(Leitor, "cLote");
  const std::string s = Texto(Leitor, "sit");
  InfSit.Situacao = s;
  if (s == "217") {
    InfSit.Situacao = "1";
  } else if (s == "100") {
    InfSit.Situacao = "4";
    // With sit 100 the notes refine the result: a note with sit 200 turns "4" into "3", and the
    // last note with a sit decides. A note's 217 gives "2", unlike the batch's 217, which gives
    // "1". The note's key and sit are read first because extracting "motivos" replaces level 1.
    ParaCada(Leitor, 1, "NFSe", [this, &s] {
      const std::string chave = Texto(Leitor, "chvAcessoNFSe");
      const std::string sitNFSe = Texto(Leitor, "sit");
      if (!sitNFSe.empty()) {
        InfSit.Situacao = sitNFSe == "100" ? "4" : sitNFSe == "217" ? "2" : sitNFSe == "200" ? "3" : sitNFSe;
      }
      // The first "motivos" of the whole answer, whichever NFSe is current.
      if (Leitor.rExtrai(1, "motivos").empty()) return;
      ParaCada(Leitor, 2, "mot", [this, &s, &chave] {
        auto* m = NovaMsg();
        m->Mensagem = Texto(Leitor, "mot");
        m->Codigo = NFSeRetorno::CodigoDoMotInfisc(m->Mensagem);
        m->chvAcessoNFSe = chave;
        // This is the batch's sit, not that of the note whose key is stored beside it.
        m->sit = s;
      });
    });
  } else if (s == "200") {
    InfSit.Situacao = "3";
    // Makes "mot" be searched in the whole answer and not just in the current group.
    Leitor.Grupo = Leitor.Arquivo;
    const std::string mot = Texto(Leitor, "mot");
    if (!mot.empty()) {
      auto* m = NovaMsg();
      m->Codigo = NFSeRetorno::CodigoDoMotInfisc(mot);
      m->Mensagem = mot;
      m->sit = s;
    }
  }
  return true;
}

// Returns False without the expected root. Without a Cabecalho the situation stays unset, but
// alerts and errors are still read.
bool TretSitLote::LerXml_proSP() {
  if (Leitor.rExtrai(1, "RetornoInformacoesLote").empty()) return false;
  if (!Leitor.rExtrai(2, "Cabecalho").empty()) {
    InfSit.Sucesso = Texto(Leitor, "Sucesso");
    // A refused batch is processed with errors: asking again would not change it.
    InfSit.Situacao = InfSit.Sucesso == "false" ? "3" : "4";
    if (!Leitor.rExtrai(3, "InformacoesLote").empty())
      NFSeRetorno::LerInformacoesLote(Leitor, InfSit.InformacoesLote, "QtdeNotasProcessadas");
  }
  NFSeRetorno::LerAlertasErrosSP(Leitor, [this] { return NovaMsg(); });
  return true;
}
