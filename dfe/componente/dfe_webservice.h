#pragma once
// TDFeWebService: one call of a document web service from start to end, in
// a fixed order with one error path: preparation (address, service, SOAP
// action), the data part, the SOAP envelope, the request files, the post
// through the owner component's facade (or its transmit event), the
// service's answer step, the answer files and the log line. Each step is
// virtual; a concrete service supplies the steps of its service.
#include <exception>
#include <string>
#include <vector>

#include "helpers/core_types.h"

class TConfiguracoes;
class TGeradorOpcoes;
class TZAVaDFe;

class TDFeWebService {
 public:
  // The owner and its settings must outlive the object. The constructor
  // clears with the base Clear; a service that clears more calls its own in
  // its constructor (each run clears through the virtual one anyway).
  explicit TDFeWebService(TZAVaDFe* AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  std::string SoapVersion = "soap12";
  std::string SoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
  std::string HeaderElement = "nfeCabecMsg";
  std::string BodyElement = "nfeDadosMsg";
  std::string CabMsg, DadosMsg, EnvelopeSoap, RetornoWS, RetWS, Msg, URL, VersaoServico;
  std::string ArqEnv, ArqResp, Servico, SoapAction, MimeType, AuthorizationHeader;
  // The name of the answer file the last run saved (empty when it saved
  // none): callers read back the file that was written, whatever prefix the
  // answer led the service to take.
  std::string ArqRespGravado;
  // The last run ended on a SOAP fault: its code and text are the whole
  // message, and the answer kept for its copy adds nothing to it.
  bool FalhaSoap = false;

  // Runs the call; true when the service's answer step reported success. A
  // failure that a log handler marked handled gives false without raising.
  virtual bool Executar();
  virtual void Clear();

  // Prepares the options of an XML writer from the settings before a data
  // part is generated.
  void AplicarOpcoesGerador(TGeradorOpcoes& opcoes);

 protected:
  virtual void RegistrarLog(const std::string& Msg, bool Exibir);
  // Hands the text (and the cause) to the owner's GerarException: it always
  // raises.
  [[noreturn]] virtual void GerarErro(const std::string& Msg, const std::exception* E = nullptr);
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  virtual void DefinirParametrosIntegrador();
  virtual void MontarEnvelopeSoap();
  virtual void GravarArquivosEnvio();
  virtual void TransmitirEnvelope();
  virtual bool TratarResposta();
  virtual void GravarArquivosResposta();
  virtual void EncerrarExecucao() {}
  virtual void ExigirResposta();
  virtual std::string MontarURLWsdl();
  virtual void AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                               const std::string& infElement, const std::string& MsgErro,
                               const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                               const std::string& IdSignature = {});
  virtual std::string GerarMensagemLog() { return {}; }
  virtual std::string GerarMensagemErro(const std::exception&) { return {}; }
  virtual std::string MontarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string MontarTagUF();
  virtual std::string PrefixoNomeArquivo();
  // The names of the credentials whose values are masked in the saved
  // request files: elements (also in CDATA or escaped), form parts and JSON
  // members.
  virtual std::vector<std::string> ElementosCredenciais();
  // The current local date and time (the certificate's validity dates are
  // compared with it).
  virtual TDateTime Agora();
  // The class name of the running object, for the messages.
  std::string NomeClasse() const;

  TZAVaDFe* FPOwner;
  TConfiguracoes* FPConfiguracoes;

 private:
  // The name of the data file saved (empty when none).
  std::string GravarPar(const std::string& sufixo, const std::string& dados, const std::string& envelope, bool envio);
};
