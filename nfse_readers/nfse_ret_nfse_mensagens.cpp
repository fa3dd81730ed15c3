// The messages of the NFS-e list answers and the providers' own answer shapes.
#include "nfse_readers/nfse_ret_nfse_mensagens.h"

#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::LerTextos;
using NFSeRetorno::ParaCada;

// Appends the provider's messages to ListaNFSe.MsgRetorno, one entry per message element, without
// clearing what is there. Each rExtrai stores its find at a level and makes it the current group:
// a level-2 search looks inside the last level-1 find, and Texto reads the current group. The
// order of extractions inside each step therefore matters.
void TRetornoNFSeMensagens::LerMensagens() {
  auto padrao = [this] { LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao"); };
  // Every list of the answer, in the order they stand (a batch's list beside
  // the RPS's list is read too).
  NFSeRetorno::ParaCadaGrupo(Leitor, 1, {"ListaMensagemRetorno", "Listamensagemretorno", "ListaMensagemRetornoLote"},
                             [&] {
    ParaCada(Leitor, 2, "MensagemRetorno", [this] {
      auto* m = NovaMsg();
      LerTextos(Leitor, *m, "Codigo", "Mensagem", "Correcao");
      // The RPS number is read last because extracting IdentificacaoRps moves the current group
      // into it; Codigo, Mensagem and Correcao would no longer be found from there.
      if (Traco::LerMensagemNumeroRps.Contem(Provedor) && !Leitor.rExtrai(3, "IdentificacaoRps").empty())
        m->ChaveNFeRPS.Numero = Texto(Leitor, "Numero");
    });
    ParaCada(Leitor, 2, "MensagemRetornoLote", padrao);
    ParaCada(Leitor, 2, "tcMensagemRetorno", padrao);
  });
  // These two readers run whatever Provedor is, so a plain fault is reported for providers with an
  // answer shape of their own too.
  NFSeRetorno::LerFaultsSimples(Leitor, [this] { return NovaMsg(); });
  NFSeRetorno::LerMensagemRetornoEquiplano(Leitor, [this] { return NovaMsg(); });
  // LerBlocoDSFSP reads the alerts and errors of these answers later; going on here would list
  // them twice.
  if (AlertasErrosDoBloco()) return;
  if (!Leitor.rExtrai(2, "Alertas").empty())
    ParaCada(Leitor, 3, "Alerta", [this] { LerTextos(Leitor, *NovaMsg(), "Codigo", "Descricao"); });
  if (!Leitor.rExtrai(2, "Erro").empty())
    ParaCada(Leitor, 3, "Erro",
             [this] { LerTextos(Leitor, *NovaMsg(), "ErroID", "ErroMensagem", "ErroSolucao"); });
  // The Erros group has to be extracted first, since the level-3 search for each Erro looks inside
  // it.
  if (!Leitor.rExtrai(2, "Erros").empty()) {
    ParaCada(Leitor, 3, "Erro", [this] {
      auto* m = NovaMsg();
      LerTextos(Leitor, *m, "Codigo", "Descricao", "AvisoTecnico");
      // An Erro without Descricao may carry its text directly, as in <Erro>texto</Erro>; that text
      // then becomes the message.
      if (m->Mensagem.empty()) m->Mensagem = Texto(Leitor, "Erro");
      // As with IdentificacaoRps above, the key group is extracted only after the message's own
      // texts have been read.
      if (Traco::LerMensagemChaveRps.Contem(Provedor) && !Leitor.rExtrai(3, "ChaveRPS").empty()) {
        m->ChaveNFeRPS.InscricaoPrestador = Texto(Leitor, "InscricaoPrestador");
        m->ChaveNFeRPS.SerieRPS = Texto(Leitor, "SerieRPS");
        m->ChaveNFeRPS.NumeroRPS = Texto(Leitor, "NumeroRPS");
      }
    });
  }
  // The lower-case form has only a text: Mensagem is filled and Codigo stays as New() left it.
  if (Traco::LerMensagensErros.Contem(Provedor) && !Leitor.rExtrai(2, "erros").empty())
    ParaCada(Leitor, 3, "erro", [this] { NovaMsg()->Mensagem = Texto(Leitor, "erro"); });
}

namespace {

// Besides answering, it positions the reader: the || stops at the first root that is found, which
// stays at level 1 for the caller's level-2 reads. A root without content counts as absent.
bool RaizDSFSP(TLeitor& l) {
  return !l.rExtrai(1, "RetornoConsulta").empty() || !l.rExtrai(1, "RetornoConsultaLote").empty() ||
         !l.rExtrai(1, "RetornoEnvioRPS").empty() || !l.rExtrai(1, "EnvioRPSResult").empty();
}

}  // namespace

// The provider's form is tested before RaizDSFSP so that the level-1 group of other providers'
// answers is not replaced. LerMensagens goes on with level-2 searches that depend on it.
bool TRetornoNFSeMensagens::AlertasErrosDoBloco() {
  using F = Forma::TBlocoRetornoNFSe;
  const F forma = Forma::BlocoRetornoNFSeDe(Provedor);
  return (forma == F::DSFSP || forma == F::NotaBlu) && RaizDSFSP(Leitor);
}

// Does nothing, and leaves resultado alone, when no SP root is found. Otherwise resultado becomes
// true at the very end, so an exception on the way skips that line and the caller's guard sets it
// to false.
void TRetornoNFSeMensagens::LerBlocoDSFSP(bool& resultado) {
  if (!RaizDSFSP(Leitor)) return;
  ListaNFSe.Sucesso = Texto(Leitor, "Sucesso");
  // Each key gets a message entry of its own that carries only ChaveNFeRPS; the alerts and errors
  // read next add further entries.
  ParaCada(Leitor, 2, "ChaveNFeRPS",
           [this] { NFSeRetorno::LerChavesSP(Leitor, 2, NovaMsg()->ChaveNFeRPS, "Numero", "NumeroNFe"); });
  NFSeRetorno::LerAlertasErrosSP(Leitor, [this] { return NovaMsg(); }, "AvisoTecnico");
  resultado = true;
}

// Reads one of three things: the error codes under retorno/mensagem, the invoice that stands
// directly in retorno, or, without a retorno, a message made from the raw answer. The invoice goes
// into the list's first item, which is created if the list is empty.
void TRetornoNFSeMensagens::LerBlocoIPM(bool& resultado) {
  // Only messages added by this block decide whether the invoice is read; those already in the
  // list from earlier steps do not block it.
  const int antes = ListaNFSe.MsgRetorno.Count();
  // A codigo that starts with 00001 is not taken as an error: no message is added and the invoice
  // below is read.
  if (!Leitor.rExtrai(1, "retorno").empty() && !Leitor.rExtrai(2, "mensagem").empty() &&
      !Texto(Leitor, "codigo").starts_with("00001")) {
    ParaCada(Leitor, 3, "codigo", [this] {
      auto* m = NovaMsg();
      m->Mensagem = Texto(Leitor, "codigo");
      // The code is the start of the same text: "00123 - Texto" gives Codigo "00123", while
      // Mensagem keeps the whole text.
      m->Codigo = std::string(tv::Utf8Left(m->Mensagem, 5));
    });
  }
  const bool semMensagens = ListaNFSe.MsgRetorno.Count() == antes;
  // Extracting retorno again also brings the current group back from mensagem to the whole
  // retorno, where the invoice fields stand.
  if (semMensagens && !Leitor.rExtrai(1, "retorno").empty()) {
    ListaNFSe.ChaveNFeRPS.Numero = Texto(Leitor, "numero_nfse");
    ListaNFSe.ChaveNFeRPS.CodigoVerificacao = Texto(Leitor, "cod_verificador_autenticidade");
    TNFSe& n = PrimeiroItem()->NFSe;
    n.InfID.ID = n.Numero = Texto(Leitor, "numero_nfse");
    n.DataEmissao = NFSeRetorno::DataHoraIPM(Leitor);
    // Competencia is the emission date written in the process's short date format, so its form
    // follows those settings.
    n.Competencia = tv::FormatDateTime(tv::ProcessFormatSettings().ShortDateFormat, n.DataEmissao);
    n.dhRecebimento = n.DataEmissao;
    n.Protocolo = n.CodigoVerificacao = Texto(Leitor, "cod_verificador_autenticidade");
    n.Link = Texto(Leitor, "link_nfse");
    n.XML = tv::ToAnsi(Leitor.Arquivo);
    n.Situacao = Texto(Leitor, "situacao_codigo_nfse");
    const std::string descricao = Texto(Leitor, "situacao_descricao_nfse");
    // A description other than these two leaves Cancelada and Status as the record already had
    // them.
    if (descricao == "Emitida") {
      n.Cancelada = TnfseSimNao::snNao;
      n.Status = TnfseStatusRPS::srNormal;
    } else if (descricao == "Cancelada") {
      n.Cancelada = TnfseSimNao::snSim;
      n.Status = TnfseStatusRPS::srCancelado;
    }
    resultado = true;
    // The list has at least one item by now, so PrimeiroItem returns the record filled above and
    // adds none. The RPS number and series go both to that record and to the list's key.
    if (!Leitor.rExtrai(2, "rps").empty()) {
      TNFSe& r = PrimeiroItem()->NFSe;
      r.IdentificacaoRps.Numero = ListaNFSe.ChaveNFeRPS.NumeroRPS = Texto(Leitor, "nro_recibo_provisorio");
      r.IdentificacaoRps.Serie = ListaNFSe.ChaveNFeRPS.SerieRPS = Texto(Leitor, "serie_recibo_provisorio");
    }
  }
  if (semMensagens && Leitor.rExtrai(1, "retorno").empty()) {
    auto* m = NovaMsg();
    m->Codigo = "00002";
    m->Mensagem = NFSeRetorno::TextoIPMSemRetorno(Leitor.Arquivo);
  }
}

void TRetornoNFSeMensagens::LerBlocoWebFisco() {
  // Each <item xsi:type="tns:EnvNfe">..</item>; its <okk xsi:type="xsd:string">.
  const std::string& t = Leitor.Arquivo;
  // Finds the next start tag from `de` on that has this name and contains this attribute text. On
  // success abre is the offset of its '<' and conteudo the offset just after its '>'; on failure
  // both keep their values. The attribute must match literally, quotes included.
  auto inicioCom = [&t](size_t de, std::string_view nome, std::string_view atributo, size_t& abre,
                        size_t& conteudo) {
    for (size_t p = t.find(nome, de); p != std::string::npos; p = t.find(nome, p + 1)) {
      const char depois = p + nome.size() < t.size() ? t[p + nome.size()] : '\0';
      // The name has to end here, so "<item" does not match "<items>".
      if (depois != '>' && std::string_view(" \t\r\n").find(depois) == std::string_view::npos) continue;
      const size_t fim = t.find('>', p);
      if (fim == std::string::npos) return false;
      // The attribute is looked for only up to this tag's '>', so one that belongs to a later
      // element does not count.
      if (t.substr(p, fim - p).find(atributo) == std::string::npos) continue;
      abre = p;
      conteudo = fim + 1;
      return true;
    }
    return false;
  };
  size_t de = 0, abre = 0, conteudo = 0;
  while (inicioCom(de, "<item", "xsi:type=\"tns:EnvNfe\"", abre, conteudo)) {
    const size_t fecha = t.find("</item>", conteudo);
    if (fecha == std::string::npos) break;
    std::string okk;
    size_t a = 0, c = 0;
    // The search for okk runs on to the end of the answer; the checks against fecha keep an item
    // without okk from taking the one of the next item.
    if (inicioCom(conteudo, "<okk", "xsi:type=\"xsd:string\"", a, c) && a < fecha) {
      const size_t f = t.find("</okk>", c);
      if (f != std::string::npos && f < fecha) okk = std::string(tv::Trim(t.substr(c, f - c)));
    }
    auto* m = NovaMsg();
    m->Mensagem = okk;
    // Only the exact text "OK" counts as success. Any other text, and a missing or empty okk,
    // gives the code "Erro".
    m->Codigo = okk == "OK" ? "A0000" : "Erro";
    // 7 is the length of "</item>"; going on behind it makes every turn of the loop advance.
    de = fecha + 7;
  }
}

// Reads what only one provider form has, chosen by the provider and not by the answer. resultado
// comes in with the earlier steps' verdict and changes only where a case assigns it; CONAM, EL or
// WebFisco, for example, leave it as it was. Exceptions are caught only in the steps wrapped in
// guardado; the others pass to the caller.
void TRetornoNFSeMensagens::LerBlocosDosProvedores(bool& resultado) {
  auto guardado = [&resultado](auto&& bloco) {
    try {
      bloco();
    } catch (const std::exception&) {
      resultado = false;
    }
  };
  auto padrao = [this] { LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao"); };
  // The answer names no invoice: the call failed with the provider's usual text.
  auto naoExiste = [&] {
    auto* m = NovaMsg();
    m->Codigo = "0";
    m->Mensagem = "Nota Não Existe";
    resultado = false;
  };
  using F = Forma::TBlocoRetornoNFSe;
  switch (Forma::BlocoRetornoNFSeDe(Provedor)) {
    case F::Padrao: break;
    case F::Governa:
      ParaCada(Leitor, 2, "DesOco", [this] {
        const std::string d = Texto(Leitor, "DesOco");
        // Occurrence texts with one of these three phrases report success, so they are not turned
        // into messages.
        if (d.find("OK!") == std::string::npos && d.find("RPS já Importado") == std::string::npos &&
            d.find("Sucesso") == std::string::npos)
          NovaMsg()->Mensagem = d;
      });
      // Gives up to two entries per group: the cancellation state and, when DatCan is filled, the
      // date as a separate message.
      ParaCada(Leitor, 1, "InfRetConsultaNotCan", [this] {
        const std::string data = Texto(Leitor, "DatCan");
        NovaMsg()->Mensagem = Texto(Leitor, "SitCan") == "N" ? "Nota não cancelada!" : "Nota cancelada!";
        if (!data.empty()) NovaMsg()->Mensagem = "Data de Cancelamento: " + data;
      });
      resultado = true;
      ListaNFSe.CompNFSe.New()->NFSe.dhRecebimento = tv::Date();
      break;
    case F::EgoverneISS:
      if (Leitor.rExtrai(1, "EmitirResponse").empty()) break;
      // Only the literal "false" leads to the invoice; any other value, or a missing Erro, is
      // reported as an error.
      if (Texto(Leitor, "Erro") != "false") {
        auto* m = NovaMsg();
        m->Codigo = "Erro";
        m->Mensagem = Texto(Leitor, "MensagemErro");
      } else {
        TNFSe& n = ListaNFSe.CompNFSe.New()->NFSe;
        n.Autenticador = Texto(Leitor, "Autenticador");
        n.Link = Texto(Leitor, "Link");
        n.Numero = Texto(Leitor, "Numero");
      }
      break;
    case F::DSFSP:
      guardado([&] { LerBlocoDSFSP(resultado); });
      break;
    case F::NotaBlu:
      guardado([&] { LerBlocoDSFSP(resultado); });
      // A second guard of its own lets this step run even when the first one threw. As it ends by
      // setting resultado, its outcome is the one that stands.
      guardado([&] {
        if (!Leitor.rExtrai(1, "RetornoEnvioRPS").empty()) ListaNFSe.Sucesso = Texto(Leitor, "Sucesso");
        resultado = true;
      });
      break;
    case F::CONAM:
      NFSeRetorno::LerMessagesCONAM(Leitor, [this] { return NovaMsg(); });
      break;
    case F::SpeedGov:
      ParaCada(Leitor, 2, "MensagemRetorno", padrao);
      break;
    case F::Coplan:
      // Searched from the whole answer at level 1, whereas the SpeedGov case looks inside the
      // level-1 group that is already extracted.
      ParaCada(Leitor, 1, "MensagemRetorno", padrao);
      break;
    case F::EL:
      ParaCada(Leitor, 1, "mensagens", [this] { NovaMsg()->Mensagem = Texto(Leitor, "mensagens"); });
      break;
    case F::IPM:
      guardado([&] { LerBlocoIPM(resultado); });
      break;
    case F::Giap:
      // An existing invoice adds no item to CompNFSe: its number and verification code go to the
      // list's key, and Sucesso becomes the literal "True".
      if (Leitor.rExtrai(1, "consultaResposta").empty()) break;
      if (Texto(Leitor, "notaExiste") == "Sim") {
        ListaNFSe.ChaveNFeRPS.CodigoVerificacao = Texto(Leitor, "codigoVerificacao");
        ListaNFSe.ChaveNFeRPS.Numero = Texto(Leitor, "numeroNota");
        ListaNFSe.ChaveNFeRPS.Link.clear();
        ListaNFSe.Sucesso = "True";
      } else {
        naoExiste();
      }
      break;
    case F::iiBrasil: {
      if (Leitor.rExtrai(1, "InformacoesNfse").empty()) break;
      TNFSe& n = ListaNFSe.CompNFSe.New()->NFSe;
      n.IdentificacaoRps.Numero = Texto(Leitor, "NumeroRps");
      n.IdentificacaoRps.Serie = Texto(Leitor, "SerieRps");
      n.Prestador.Cnpj = Texto(Leitor, "Cnpj");
      n.Numero = Texto(Leitor, "NumeroNfse");
      n.SeriePrestacao = Texto(Leitor, "SerieNfse");
      n.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
      n.Link = Texto(Leitor, "LinkNfse");
      break;
    }
    case F::WebFisco:
      LerBlocoWebFisco();
      break;
    case F::SigIss:
      if (Leitor.rExtrai(1, "RetornoNota").empty()) break;
      // Resultado "1" gives an invoice. Otherwise a DescricaoErros group means failure, with a
      // message only if DescricaoErro has text, and without that group the invoice is reported as
      // not existing.
      if (Texto(Leitor, "Resultado") == "1") {
        TNFSe& n = ListaNFSe.CompNFSe.New()->NFSe;
        n.Numero = Texto(Leitor, "Nota");
        n.Link = Texto(Leitor, "LinkImpressao");
      } else if (!Leitor.rExtrai(1, "DescricaoErros").empty()) {
        resultado = false;
        if (!Texto(Leitor, "DescricaoErro").empty()) {
          auto* m = NovaMsg();
          m->Codigo = Texto(Leitor, "id");
          m->Mensagem = Texto(Leitor, "DescricaoProcesso") + ": " + Texto(Leitor, "DescricaoErro");
        }
      } else {
        naoExiste();
      }
      break;
    case F::GeisWeb:
      // The answer element is expected inside another of these two names. The || leaves the one
      // found at level 2, and Msg is searched inside it; its Erro becomes Codigo and its Status
      // becomes Mensagem.
      if ((!Leitor.rExtrai(1, "ConsultaLoteRpsResposta").empty() ||
           !Leitor.rExtrai(1, "ConsultaNfseResposta").empty()) &&
          (!Leitor.rExtrai(2, "ConsultaLoteRpsResposta").empty() ||
           !Leitor.rExtrai(2, "ConsultaNfseResposta").empty()))
        ParaCada(Leitor, 3, "Msg", [this] { LerTextos(Leitor, *NovaMsg(), "Erro", "Status"); });
      break;
  }
}
