// An answer that carries NFS-e brought into the invoice list: each NFS-e
// finds the invoice of its RPS (or a new one), takes the answer's fields and
// is saved as its NFS-e file; the call's protocol, receipt time, message
// summaries and success follow from the answer.
#include "dfe/componente/zava_dfe.h"
#include "nfse/base/nfse_aplicar_resposta.h"

#include <algorithm>
#include <memory>

#include "dfe/componente/dfe_arquivos.h"
#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_copia_resposta.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_nfse.h"

namespace {

using P = TnfseProvedor;
constexpr std::string_view CRLF = "\r\n";

// Compared as a number, so "0012" and "12" are the same RPS. A text that is not a number counts as
// 0, so two such texts also compare equal.
int64_t NumeroRps(const TNFSe& n) { return tv::StrToInt64Def(n.IdentificacaoRps.Numero, 0); }

// The RPS number must agree in every case, and for the providers of the first trait that is
// enough. The others also need the same series and either the same RPS type or the same InfID, so
// an answer whose type differs can still match through its ID.
bool Corresponde(P p, const TNFSe& nota, const TNFSe& resposta) {
  if (NumeroRps(nota) != NumeroRps(resposta)) return false;
  if (Traco::RespostaSoPeloNumero.Contem(p)) return true;
  return nota.IdentificacaoRps.Serie == resposta.IdentificacaoRps.Serie &&
         (nota.IdentificacaoRps.Tipo == resposta.IdentificacaoRps.Tipo || nota.InfID.ID == resposta.InfID.ID);
}

// The invoice list's first invoice; an empty list gets one, so an answer
// is never lost for want of an invoice.
NotaFiscal& PrimeiraNota(TNotasFiscais& notas) { return notas.Count() == 0 ? notas.Add() : notas.Items(0); }

void Linha(std::string& s, std::string_view rotulo, std::string_view valor) {
  s.append(rotulo).append(valor).append(CRLF);
}

}  // namespace

// The steps depend on their order: the loop moves the large texts out of the answer's list, and
// what follows it reads only fields left in place (dates, protocol, link, number, situation). The
// result is judged separately from the matching, so invoices may have been updated even when it is
// false.
bool TNFSeWebServiceAplicarResposta::AplicarRespostaNasNotas() {
  TConfiguracoesNFSe& cfg = FOwner.Configuracoes();
  TArquivosConfNFSe& arquivos = cfg.Arquivos();
  const std::string& xProvedor = cfg.Geral().xProvedor();

  // Emptied at the start, so a save failure kept by an earlier call is not taken for one of this
  // call.
  FalhaGravacaoNFSe.clear();
  RetornoNFSe = std::make_unique<TRetornoNFSe>();
  // The text, the provider and the table settings must all be in the reader before LerXml uses
  // them.
  RetornoNFSe->Leitor.Arquivo = RetWS;
  RetornoNFSe->Provedor = Provedor;
  RetornoNFSe->TabServicosExt = arquivos.TabServicosExt;
  RetornoNFSe->PathIniCidades = cfg.Geral().PathIniCidades;
  RetornoNFSe->LerXml();
  // What was read is in the list: the reader's copy of the answer goes now.
  RetornoNFSe->Leitor.LimparNiveis();
  RetornoNFSe->Leitor.Arquivo = std::string();
  TListaNFSe& lista = RetornoNFSe->ListaNFSe;
  TNotasFiscais& notas = *NotasFiscais;
  NotasAtualizadas.clear();
  // Keeps the index of each invoice once, in the order first touched. Only invoices already in the
  // list are noted: one added for this answer is not.
  auto atualizada = [this](int i) {
    if (std::find(NotasAtualizadas.begin(), NotasAtualizadas.end(), i) == NotasAtualizadas.end())
      NotasAtualizadas.push_back(i);
  };

  for (int i = 0; i < lista.CompNFSe.Count(); ++i) {
    TNFSe& r = lista.CompNFSe[i]->NFSe;
    const Forma::TRespostaPrimeiraNota primeira = Forma::RespostaPrimeiraNotaDe(Provedor);
    if (primeira == Forma::TRespostaPrimeiraNota::Autenticador) {
      // The count is tested before PrimeiraNota, which adds an invoice to an empty list and would
      // make the test true every time.
      if (notas.Count() > 0) atualizada(0);
      TNFSe& n = PrimeiraNota(notas).NFSe();
      n.Autenticador = r.Autenticador;
      n.Link = r.Link;
      n.Numero = r.Numero;
      // For these providers only the first NFS-e counts and it goes to the first invoice without
      // an RPS comparison. Leaving the loop here also skips the building and saving of the NFS-e
      // file below.
      break;
    }
    if (primeira == Forma::TRespostaPrimeiraNota::Completa) {
      if (notas.Count() > 0) atualizada(0);
      TNFSe& n = PrimeiraNota(notas).NFSe();
      n.Autenticador = r.Autenticador;
      n.Link = r.Link;
      n.Numero = r.Numero;
      n.CodigoVerificacao = r.CodigoVerificacao;
      n.dhRecebimento = r.dhRecebimento;
      n.Protocolo = r.Protocolo;
      n.Competencia = r.Competencia;
      n.Cancelada = r.Cancelada;
      n.Status = r.Status;
      // A text already held in XML_NFSe, unless blank, takes the place of the one read from the
      // answer, in the list as well as in the invoice.
      if (!tv::Trim(XML_NFSe).empty()) r.XML = tv::ToAnsi(XML_NFSe);
      n.XML = r.XML;
      break;
    }

    const bool goianiaHomologacao = Traco::RespostaRpsDeTeste.Contem(Provedor) && !Producao();
    NotaFiscal* nota = nullptr;
    for (int j = 0; j < notas.Count() && !nota; ++j) {
      TNFSe& n = notas.Items(j).NFSe();
      // Outside production these providers answer with a fixed test RPS, so its number and series
      // are written into each invoice examined before the comparison, and they stay there. The
      // search ends at the first match, so later invoices keep their own.
      if (goianiaHomologacao) {
        n.IdentificacaoRps.Numero = "14";
        n.IdentificacaoRps.Serie = "UNICA";
      }
      if (Corresponde(Provedor, n, r)) {
        nota = &notas.Items(j);
        atualizada(j);
      }
    }
    if (!nota) nota = &notas.Add();
    TNFSe& n = nota->NFSe();

    nota->Confirmada = true;
    n.InfID.ID = r.InfID.ID;
    if (Layout == TLayOutNFSe::LayNfseGerar || Layout == TLayOutNFSe::LayNfseRecepcaoLoteSincrono) {
      // The call's protocol is taken even when the batch number is "0". For the providers that
      // send "0" without a receipt, only the invoice's batch number, receipt time and protocol are
      // left alone here.
      Protocolo = r.Protocolo;
      if (!(Traco::RespostaLoteZeroSemRecibo.Contem(Provedor) && r.NumeroLote == "0")) {
        if (!Traco::RespostaSemNumeroLote.Contem(Provedor)) n.NumeroLote = r.NumeroLote;
        n.dhRecebimento = r.dhRecebimento;
        n.Protocolo = r.Protocolo;
      }
    }
    if (Layout == TLayOutNFSe::LayNfseConsultaLote || Layout == TLayOutNFSe::LayNfseGerar ||
        (Layout == TLayOutNFSe::LayNfseConsultaNfseRps && Traco::RespostaSituacaoNaConsultaRps.Contem(Provedor))) {
      n.Situacao = r.Situacao;
      // Set again for each NFS-e, so after the loop it reflects the last one handled.
      LoteNaoProc = n.Situacao == "2";
    }
    if (Traco::RespostaChaveNFSe.Contem(Provedor)) n.ChaveNFSe = r.ChaveNFSe;
    // The answer's list is read once: its NFS-e's texts that may be as large
    // as the answer move into the invoice instead of being copied.
    std::string discriminacao = std::move(r.Servico.Discriminacao);
    // A moved-from string has no guaranteed content, so it is emptied before the field copy reads
    // it. The text is put into the invoice after that copy, which would otherwise replace it with
    // the empty one.
    r.Servico.Discriminacao.clear();
    NFSeResposta::CopiarCamposDaResposta(r, n);
    n.Servico.Discriminacao = std::move(discriminacao);

    // The NFS-e text is built once and kept by the invoice, which saves it.
    std::string X;
    {
      using T = Forma::TRespostaTextoNFSe;
      // Two forms combine the invoice's signed XML with the answer's, one trait uses the answer's
      // XML as it came, and the rest go through the return template. All of them read r.XML, so it
      // may only be moved away after this block.
      const T forma = Forma::RespostaTextoNFSeDe(Provedor);
      if (forma != T::Padrao) {
        const std::string xmlResposta = tv::FromAnsi(r.XML);
        X = forma == T::Equiplano ? MontarNFSeEquiplano(nota->XMLAssinado, xmlResposta)
                                  : MontarNFSeEL(nota->XMLAssinado, xmlResposta);
      } else if (Traco::RespostaXmlDaNota.Contem(Provedor)) {
        X = tv::FromAnsi(r.XML);
      } else {
        X = AplicarModeloRetornoNFSe(r.XML);
      }
    }
    n.XML = std::move(r.XML);
    r.XML = AnsiString();

    const TDateTime data = arquivos.EmissaoPathNFSe ? r.DataEmissao : tv::Now();
    const TIdentificacaoPrestador& ip = r.PrestadorServico.IdentificacaoPrestador;
    // Only the digits of both registrations are passed on. With the short name, number "123" and
    // series "A" give "123A-nfse.xml".
    const std::string C = ZAVaUtil::SomenteDigitos(ip.Cnpj);
    const std::string E = ZAVaUtil::SomenteDigitos(ip.InscricaoEstadual);
    // The answer's own values make the name, so it is sanitised like any
    // outside text.
    const std::string nome = DFeArquivos::NomeArquivoSeguro(
        (arquivos.NomeLongoNFSe ? NFSeConversao::MontarChaveNFSe(cfg.WebServices().UFCodigo(), r.DataEmissao, C,
                                                                 tv::StrToInt64Def(r.Numero, 0), 56)
                                : r.Numero + r.IdentificacaoRps.Serie) +
        "-nfse.xml");
    // Stored before the try, so the invoice holds its NFS-e text even when the folder or the file
    // fails.
    nota->XMLNFSe = std::move(X);
    try {
      const std::string pasta = ZAVaUtil::IncluiBarraFinal(arquivos.GetPathNFSe(data, C, E));
      // The file name is recorded even when saving is switched off.
      nota->NomeArq = pasta + nome;
      if (arquivos.Salvar) FPOwner->Gravar(nome, nota->XMLNFSe, pasta, true);
    } catch (const std::exception& e) {
      // An issued NFS-e stays issued whatever its local copy does.
      if (Layout != TLayOutNFSe::LayNfseRecepcaoLoteSincrono) throw;
      // The loop goes on with the next NFS-e, and a later failure replaces this text. For the
      // other layouts the exception leaves the method before the protocol, messages and result are
      // set.
      FalhaGravacaoNFSe = e.what();
    }
  }

  const int qtdNFSe = lista.CompNFSe.Count();
  DataRecebimento = 0;
  if (qtdNFSe > 0) {
    const TNFSe& p = lista.CompNFSe[0]->NFSe;
    // The first NFS-e speaks for the whole answer. Without a receipt time its issue date is used,
    // so the date stays 0 only if both are 0 or there is no NFS-e.
    DataRecebimento = p.dhRecebimento != 0 ? p.dhRecebimento : p.DataEmissao;
  }
  if (Traco::RespostaDataZeroAno1.Contem(Provedor) &&
      tv::FormatDateTime(tv::ProcessFormatSettings().ShortDateFormat, DataRecebimento) == "01/01/0001")
    DataRecebimento = 0;

  if (qtdNFSe > 0) {
    const std::string& primeiro = lista.CompNFSe[0]->NFSe.Protocolo;
    using F = Forma::TRespostaProtocolo;
    // DaNota overwrites the protocol even with an empty one, DaNotaSeVazio only fills a gap, and
    // Padrao keeps what the loop or an earlier step left.
    switch (Forma::RespostaProtocoloDe(Provedor)) {
      case F::DaNota: Protocolo = primeiro; break;
      case F::DaNotaSeVazio:
        if (Protocolo.empty()) Protocolo = primeiro;
        break;
      case F::Padrao: break;
    }
  }

  Msg.clear();
  aMsg.clear();
  const std::string metodo = NFSeConversao::LayOutNFSeParaDescricao(Layout);
  const std::string recebimento = DataRecebimento == 0 ? std::string() : tv::FormatDateTime("c", DataRecebimento);
  const int qtdMsg = lista.MsgRetorno.Count();
  bool codigo203 = false;
  // This summary is written only for an answer without messages, and only to aMsg; Msg stays empty
  // then.
  if (qtdMsg == 0) {
    Linha(aMsg, "Método........ : ", metodo);
    if (qtdNFSe == 0) {
      Linha(aMsg, "Recebimento... : ", recebimento);
      Linha(aMsg, "Protocolo..... : ", Protocolo);
    } else if (Traco::RespostaResumoLink.Contem(Provedor)) {
      const TNFSe& p = lista.CompNFSe[0]->NFSe;
      if (Traco::RespostaResumoAutenticador.Contem(Provedor)) Linha(aMsg, "Autenticador.. : ", p.Autenticador);
      Linha(aMsg, "Link.......... : ", p.Link);
      Linha(aMsg, "Numero........ : ", p.Numero);
    } else {
      Linha(aMsg, "Situação...... : ", lista.CompNFSe[0]->NFSe.Situacao);
      Linha(aMsg, "Recebimento... : ", recebimento);
      Linha(aMsg, "Protocolo..... : ", Protocolo);
    }
    Linha(aMsg, "Provedor...... : ", xProvedor);
  }
  for (int i = 0; i < qtdMsg; ++i) {
    const TMsgRetornoNFSeCollectionItem& m = *lista.MsgRetorno[i];
    // These providers return the NFS-e data in the key of a message, so it goes to the first
    // invoice, if there is one. With several messages the last one's values remain.
    if (Traco::RespostaChaveNasMensagens.Contem(Provedor) && notas.Count() > 0) {
      NotaFiscal& nota = notas.Items(0);
      const TChaveNFeRPS& k = m.ChaveNFeRPS;
      nota.NFSe().Numero = k.Numero;
      nota.NFSe().CodigoVerificacao = k.CodigoVerificacao;
      nota.NFSe().SeriePrestacao = k.SerieRPS;
      nota.NFSe().NumeroLote = k.NumeroRPS;
      nota.Confirmada = true;
      atualizada(0);
      Protocolo = k.CodigoVerificacao;
    }
    // MegaSoft reports every message, whatever its code, and each once.
    if (Traco::RespostaTodasMensagens.Contem(Provedor) || NFSeServicos::MensagemConta(m.Codigo)) {
      NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, m, xProvedor);
      // Follows the last message that was reported; skipped messages do not change it.
      codigo203 = m.Codigo == "203";
    }
  }

  using A = Forma::TRespostaAceite;
  // Success has a provider-specific meaning: code 203 or a date, no messages at all, or a "true"
  // flag in any case. By default a receipt date decides, so an NFS-e with only an issue date is a
  // success and an answer without NFS-e is not.
  switch (Forma::RespostaAceiteDe(Provedor)) {
    case A::Codigo203: return codigo203 || DataRecebimento != 0;
    case A::SemMensagens: return qtdMsg == 0;
    case A::Sucesso: return tv::UpperLatin(lista.Sucesso) == "TRUE";
    case A::Padrao: break;
  }
  return DataRecebimento != 0;
}
