/*
 * Runs one SOAP call from preparation to saved answer, with Executar driving virtual steps that a
 * concrete service overrides. The steps hand their data on through the object's own fields:
 * DadosMsg is wrapped into EnvelopeSoap, the post fills RetornoWS, and the service's answer step
 * works from there; the base itself fills RetWS just for a SOAP fault. Steps without a usable
 * default raise through GerarErro. EZAVaDFeTratada marks a failure that has already been dealt
 * with, and Executar turns it into a false result.
 */
#include "dfe/componente/dfe_webservice.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "dfe/base/gerador.h"
#include "dfe/base/zava_dfe_util.h"
#include "dfe/componente/dfe_arquivos.h"
#include "dfe/componente/zava_dfe.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/ui/ui.h"

// A null owner is accepted here and in Clear. Executar needs a real one, because its steps use
// FPOwner and FPConfiguracoes without testing them.
TDFeWebService::TDFeWebService(TZAVaDFe* AOwner)
    : FPOwner(AOwner), FPConfiguracoes(AOwner ? &AOwner->Configuracoes() : nullptr) {
  TDFeWebService::Clear();
}

// typeid on *this gives the running object's class, so messages name the concrete service.
// "Ns::TServico" is cut after its last "::" to "TServico"; if demangling fails, the raw type name
// is used.
std::string TDFeWebService::NomeClasse() const {
  int estado = 0;
  // __cxa_demangle allocates its result with malloc, so the pointer has to be released with free,
  // not delete.
  std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &estado),
                                              std::free);
  std::string s = estado == 0 && nome ? nome.get() : typeid(*this).name();
  const size_t p = s.rfind("::");
  return p == std::string::npos ? s : s.substr(p + 2);
}

// URL, Servico, SoapAction and EnvelopeSoap are not reset here, so an override of DefinirURL must
// assign URL anew on every run or the previous address stays in use.
void TDFeWebService::Clear() {
  DadosMsg.clear();
  RetornoWS.clear();
  RetWS.clear();
  Msg.clear();
  ArqRespGravado.clear();
  FalhaSoap = false;
  if (FPOwner && FPOwner->Integrador) FPOwner->Integrador->Clear();
}

// ---- The frame ------------------------------------------------------------------

bool TDFeWebService::Executar() {
  // Preparation has its own try: a failure in it leaves without EncerrarExecucao, which runs only
  // after PrepararServico has succeeded.
  try {
    RegistrarLog("Inicio " + NomeClasse(), false);
    PrepararServico();
  } catch (const EZAVaDFeTratada&) {
    return false;
  }
  bool resultado = false;
  try {
    DefinirDadosMsg();
    if (FPOwner->Integrador) DefinirParametrosIntegrador();
    MontarEnvelopeSoap();
    GravarArquivosEnvio();
    // Only failures from the post onwards get their text from GerarMensagemErro. An error in
    // building or saving the request passes through this block's outside with its own message.
    try {
      TransmitirEnvelope();
      // A failing answer step still gets its log line and its saved answer before the exception
      // goes on. Should the saving itself raise, that newer exception replaces the first one.
      try {
        resultado = TratarResposta();
      } catch (...) {
        RegistrarLog(GerarMensagemLog(), true);
        GravarArquivosResposta();
        throw;
      }
      RegistrarLog(GerarMensagemLog(), true);
      GravarArquivosResposta();
    } catch (const EZAVaDFeTratada&) {
      throw;  // reported already
    } catch (const EZAVaDFeFalhaSoap& f) {
      // The server's own fault is the message, and its answer is kept.
      RetornoWS = f.Resposta;
      // With both fields set, the data copy and the envelope copy of the answer each hold the
      // fault.
      RetWS = f.Resposta;
      FalhaSoap = true;
      try {
        GravarArquivosResposta();
      } catch (const std::exception&) {
        // the fault stays the message
      }
      // GerarErro raises from inside a handler, so the sibling handlers below do not see it; the
      // outer try does, and runs EncerrarExecucao.
      GerarErro(f.Message());
    } catch (const std::exception& e) {
      resultado = false;
      GerarErro(GerarMensagemErro(e), &e);
    }
  } catch (const EZAVaDFeTratada&) {
    EncerrarExecucao();
    return false;
  } catch (...) {
    // The closing step is repeated on each way out of this block: handled, raised and normal.
    EncerrarExecucao();
    throw;
  }
  EncerrarExecucao();
  return resultado;
}

// The owner's log handler comes first. A dialog follows only if the handler did not take the
// message, Exibir is set and the Visualizar setting is on. Empty texts are dropped, so a service
// that keeps the base GerarMensagemLog logs just its start line.
void TDFeWebService::RegistrarLog(const std::string& Msg, bool Exibir) {
  if (Msg.empty()) return;
  bool tratado = false;
  FPOwner->FazerLog(Msg, tratado);
  if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar) {
    tv::ui::TDialogo d;
    d.Tipo = "Aviso :";
    // The notice leaves the library (a window or standard error); the
    // provider's answer in it may echo a credential.
    d.Mensagem = DFeArquivos::TMascaraCredenciais(FPOwner->CredenciaisConfiguradas()).Aplicar(Msg);
    d.Botoes = {"OK"};
    d.Foco = "OK";
    d.Imagem = "alerta";
    tv::ui::Atual().Mostrar(d);
  }
}

void TDFeWebService::GerarErro(const std::string& Msg, const std::exception* E) { FPOwner->GerarException(Msg, E); }

// Clear has to come first, since the steps after it fill the object again. GerarErro does not
// return, so each check ends the preparation when its value is empty.
void TDFeWebService::PrepararServico() {
  Clear();
  DefinirURL();
  if (URL.empty()) GerarErro("URL não definida para: " + NomeClasse());
  DefinirServicoEAction();
  if (Servico.empty()) GerarErro("Servico não definido para: " + NomeClasse());
  if (SoapAction.empty()) GerarErro("SoapAction não definido para: " + NomeClasse());
  // An override sets "*" to say that the service takes no action. Emptying it must wait until
  // after the check above, which an empty action would fail.
  if (SoapAction == "*") SoapAction.clear();  // sent without an action
}

void TDFeWebService::DefinirServicoEAction() {
  Servico.clear();
  SoapAction.clear();
  GerarErro("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirURL() { GerarErro("DefinirURL não implementado para: " + NomeClasse()); }

void TDFeWebService::DefinirDadosMsg() {
  DadosMsg.clear();
  GerarErro("DefinirDadosMsg não implementado para: " + NomeClasse());
}

// Parameters of an earlier call are removed first. The envelope itself is added later, as "dados",
// in TransmitirEnvelope.
void TDFeWebService::DefinirParametrosIntegrador() {
  IZAVaIntegrador* integrador = FPOwner->Integrador;
  if (!integrador) return;
  integrador->LimparParametros();
  integrador->DefinirParametro("versaoDados", VersaoServico);
  integrador->DefinirParametro("cUF", std::to_string(FPConfiguracoes->WebServices().UFCodigo()));
}

bool TDFeWebService::TratarResposta() {
  GerarErro("TratarResposta não implementado para: " + NomeClasse());
  return false;
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
  GerarErro("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
  return {};
}

std::string TDFeWebService::MontarTagUF() {
  return "<cUF>" + std::to_string(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

// With state code 35 and a version part "<v>1</v>" the result is "<cUF>35</cUF><v>1</v>"; the
// version text must bring its own tags.
std::string TDFeWebService::MontarCabecalhoSoap() {
  const std::string versao = GerarVersaoDadosSoap();
  return MontarTagUF() + versao;
}

std::string TDFeWebService::MontarURLWsdl() { return FPOwner->GetNameSpaceURI() + "/wsdl/"; }

// 14:07:09 on 5 March 2024 gives "20240305140709". The step is one second, so two calls within the
// same second share a prefix.
std::string TDFeWebService::PrefixoNomeArquivo() { return tv::FormatDateTime("yyyymmddhhnnss", tv::Now()); }

TDateTime TDFeWebService::Agora() { return tv::Now(); }

std::vector<std::string> TDFeWebService::ElementosCredenciais() {
  return {"Senha", "senhaWeb", "Password", "pass", "Token"};
}

// Header and body elements both take Servico as their namespace, and an empty HeaderElement leaves
// the header out. DadosMsg is inserted as it stands, so it must already be well-formed XML.
void TDFeWebService::MontarEnvelopeSoap() {
  // SoapVersion serves as the namespace prefix of the envelope tags, so SoapEnvelopeAtributtes
  // must declare that same prefix; change the two together.
  const std::string& V = SoapVersion;
  std::string e = "<" + V + ":Envelope " + SoapEnvelopeAtributtes + ">";
  if (!HeaderElement.empty())
    e += "<" + V + ":Header><" + HeaderElement + " xmlns=\"" + Servico + "\">" + MontarCabecalhoSoap() + "</" +
         HeaderElement + "></" + V + ":Header>";
  e += "<" + V + ":Body><" + BodyElement + " xmlns=\"" + Servico + "\">" + DadosMsg + "</" + BodyElement + "></" +
       V + ":Body>";
  e += "</" + V + ":Envelope>";
  EnvelopeSoap = std::move(e);
}

// ---- Saved files ----------------------------------------------------------------

std::string TDFeWebService::GravarPar(const std::string& sufixo, const std::string& dados, const std::string& envelope,
                               bool envio) {
  // Taken once, so both files of a pair share it: suffix "ped" gives prefix-ped.xml for the data
  // and prefix-ped-soap.xml for the envelope.
  const std::string prefixo = PrefixoNomeArquivo();
  // Names made from the call's data: sanitised, into the configured folder.
  // Request copies have their credentials masked; answers are kept as
  // received, since calls read their receipts back from them.
  const std::vector<std::string> credenciais = envio ? ElementosCredenciais() : std::vector<std::string>{};
  auto gravar = [&](const std::string& nome, const std::string& conteudo) {
    // Answers are passed on as signed without being searched; a request counts as signed only if
    // it contains a signature.
    const bool assinado = !envio || ZAVaDFeUtil::ContemAssinatura(conteudo);
    // Nothing to mask (an answer): the text itself, not a copy of it.
    if (credenciais.empty()) return FPOwner->Gravar(DFeArquivos::NomeArquivoSeguro(nome), conteudo, {}, assinado);
    return FPOwner->Gravar(DFeArquivos::NomeArquivoSeguro(nome), DFeArquivos::MascararCredenciais(conteudo, credenciais),
                           {}, assinado);
  };
  // Named only when this call wrote it: a save whose failure a log handler
  // took leaves an earlier call's file under the same name.
  std::string gravado;
  // The two files depend on separate settings: Geral().Salvar for the data, WebServices().Salvar
  // for the envelope.
  if (FPConfiguracoes->Geral().Salvar && gravar(prefixo + "-" + sufixo + ".xml", dados))
    gravado = DFeArquivos::NomeArquivoSeguro(prefixo + "-" + sufixo + ".xml");
  if (FPConfiguracoes->WebServices().Salvar) gravar(prefixo + "-" + sufixo + "-soap.xml", envelope);
  return gravado;
}

void TDFeWebService::GravarArquivosEnvio() {
  if (!ArqEnv.empty()) GravarPar(ArqEnv, DadosMsg, EnvelopeSoap, true);
}

void TDFeWebService::GravarArquivosResposta() {
  // An empty ArqResp saves nothing and leaves ArqRespGravado as Clear set it.
  if (!ArqResp.empty()) ArqRespGravado = GravarPar(ArqResp, RetWS, RetornoWS, false);
}

// ---- Transmission ---------------------------------------------------------------

void TDFeWebService::TransmitirEnvelope() {
  RetWS.clear();
  RetornoWS.clear();
  // The validity check needs a configured certificate source and VerificarValidade, and it raises
  // before anything is sent.
  const TCertificadosConf& cert = FPConfiguracoes->Certificados();
  // Both dates, whichever source the certificate came from.
  if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty() ||
       !cert.URLPFX().empty()) &&
      cert.VerificarValidade)
    FPOwner->SSL().VerificarValidadeCertificado(Agora());
  // An empty MimeType counts as XML. "application/json" skips the declaration, and an envelope
  // holding a signature is left byte for byte as it was built.
  const std::string tipo = tv::LowerLatin(MimeType);
  if ((tipo.empty() || tipo.find("xml") != std::string::npos) && !ZAVaDFeUtil::ContemAssinatura(EnvelopeSoap))
    EnvelopeSoap = ZAVaUtil::GarantirDeclaracaoUtf8(EnvelopeSoap).bytes;

  bool retentar = false;
  // There is no limit on the attempts: the loop goes on for as long as the OnTransmitError handler
  // sets retentar after a failure.
  do {
    retentar = false;
    bool tratado = false;
    RetWS.clear();
    RetornoWS.clear();
    int codigoHttp = 0, codigoInterno = 0;
    try {
      // One of three routes carries the envelope: the transmit event, else the integrator, else
      // the SSL facade. The event reports failure through a nonzero codigoInterno; its HTTP code
      // is not examined here.
      if (FPOwner->OnTransmit) {
        FPOwner->OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, RetornoWS, codigoHttp, codigoInterno);
        if (codigoInterno != 0) throw EZAVaDFeException("Erro ao Transmitir");
      } else if (IZAVaIntegrador* integrador = FPOwner->Integrador) {
        integrador->DefinirParametro("dados", ZAVaUtil::CodificarBase64(EnvelopeSoap));
        std::string resposta, erro;
        if (!integrador->Enviar(resposta, erro) || resposta.empty())
          throw EZAVaDFeException::CreateDef(erro.empty() ? ZAVaUtil::TextoNativo("Resposta do Integrador inválida")
                                                          : erro);
        std::string decodificada;
        // An answer that does not look like Base64, or fails to decode, is taken as plain text.
        RetornoWS = ZAVaUtil::TextoEhBase64(resposta) && ZAVaUtil::DecodificarBase64(resposta, decodificada)
                        ? decodificada
                        : resposta;
      } else {
        TDFeSSL& ssl = FPOwner->SSL();
        try {
          // The envelope stays for the saved copies and a retry: the request
          // value gets the one copy of it that travels down to libcurl.
          RetornoWS = ssl.Enviar(TDFeSSL::NovaRequisicao(EnvelopeSoap, URL, AuthorizationHeader), SoapAction,
                                 MimeType);
        } catch (...) {
          // The codes are fetched on the failing path too, because OnTransmitError receives them
          // below.
          codigoHttp = ssl.HTTPResultCode();
          codigoInterno = ssl.InternalErrorCode();
          throw;
        }
        codigoHttp = ssl.HTTPResultCode();
        codigoInterno = ssl.InternalErrorCode();
      }
    } catch (const std::exception& e) {
      // Rethrowing keeps the original exception type, which Executar needs to tell a SOAP fault
      // from other errors.
      if (!FPOwner->OnTransmitError) throw;
      FPOwner->OnTransmitError(codigoHttp, codigoInterno, URL, EnvelopeSoap, SoapAction, retentar, tratado);
      if (!retentar && !tratado) throw;
      // A handled transmission error is not logged again, but the call failed.
      if (!retentar) throw EZAVaDFeTratada(e.what());
    }
  } while (retentar);
}

// Tests RetWS, not RetornoWS, so a service calls it after extracting its part of the answer. The
// raw answer, if there is one, is added to the message on a new line.
void TDFeWebService::ExigirResposta() {
  if (RetWS.empty())
    throw EZAVaDFeException::CreateDef(ZAVaUtil::TextoNativo("Erro ao obter resposta do webservice.") +
                                       (RetornoWS.empty() ? std::string() : "\r\n" + RetornoWS));
}

// ---- Helpers of the services ----------------------------------------------------

void TDFeWebService::AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
  // If signing fails, DadosMsg keeps its earlier content. The raised text is MsgErro, a line break
  // and the signer's message, or the signer's message alone when MsgErro is empty.
  std::string erro;
  try {
    DadosMsg = FPOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                      IdSignature, {});
    return;
  } catch (const std::exception& e) {
    erro = MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what();
  }
  GerarErro(erro);
}

void TDFeWebService::AplicarOpcoesGerador(TGeradorOpcoes& opcoes) {
  const TGeralConf& geral = FPConfiguracoes->Geral();
  opcoes.FormatoAlerta = geral.FormatoAlerta();
  opcoes.RetirarAcentos = geral.RetirarAcentos;
  opcoes.RetirarEspacos = geral.RetirarEspacos;
  opcoes.IdentarXML = geral.IdentarXML;
  // The time zone goes to the instance DFeAuxiliar hands out and not into opcoes, so this call
  // changes more than its argument.
  DFeAuxiliar::InstanciaTimeZoneConf().Assign(FPConfiguracoes->WebServices().TimeZoneConf());
  opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
}
