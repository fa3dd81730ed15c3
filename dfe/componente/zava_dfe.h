#pragma once
// TZAVaDFe: the base of every electronic-document component. It owns the
// settings tree and the facade TDFeSSL (copying the settings into it once at
// creation), saves XML files, finds the address, namespace and SOAP action of
// a web service in the services INI and the XML schema of a service, and
// carries the log hook, the uniform error path and the transmit events.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/componente/dfe_configuracoes.h"
#include "dfe/ssl/dfe_ssl.h"
#include "platform/ini/ini_file.h"

// A failure whose log line an OnGerarLog handler marked handled: the handler
// has reported it, so nobody logs it again, but the operation still failed.
// Operations with a Boolean result turn it into false.
class EZAVaDFeTratada : public EZAVaDFeException {
 public:
  explicit EZAVaDFeTratada(std::string msg) : EZAVaDFeException(std::move(msg), Definida{}) {}
};

using TZAVaDFeOnTransmit =
    std::function<void(const std::string& dados, const std::string& url, const std::string& soapAction,
                       const std::string& mimeType, std::string& resposta, int& httpResultCode,
                       int& internalErrorCode)>;
using TZAVaDFeOnTransmitError =
    std::function<void(int httpError, int internalError, const std::string& url,
                       const std::string& dadosEnviados, const std::string& soapAction, bool& retentar,
                       bool& tratado)>;
using TZAVaGravarLog = std::function<void(const std::string& linha, bool& tratado)>;

// A mail sender for EnviarEmail; this system never assigns one.
class IZAVaMail {
 public:
  virtual ~IZAVaMail() = default;
  virtual void Clear() = 0;
  virtual void AddAddress(const std::string& endereco) = 0;
  virtual void AddCC(const std::string& endereco) = 0;
  virtual void AddReplyTo(const std::string& endereco) = 0;
  virtual void SetSubject(const std::string& assunto) = 0;
  virtual void SetBody(const std::string& html, const std::string& texto) = 0;
  virtual void ClearAttachments() = 0;
  virtual void AddAttachment(const std::string& dados, const std::string& nome) = 0;
  virtual void AddAttachmentFile(const std::string& arquivo) = 0;
  virtual void Send() = 0;
};

// A fiscal integrator that can carry a web-service call instead of the
// HTTPS post; this system never assigns one.
class IZAVaIntegrador {
 public:
  virtual ~IZAVaIntegrador() = default;
  virtual void Clear() = 0;
  virtual void LimparParametros() = 0;
  virtual void DefinirParametro(const std::string& nome, const std::string& valor) = 0;
  // Sends the parameters; true with the reply's answer text, or false with
  // its error text (empty when it gave none).
  virtual bool Enviar(std::string& resposta, std::string& erro) = 0;
};

class TZAVaDFe {
 public:
  // Made through Criar, which runs the creation steps once the object (and
  // a subclass) exists, so that the virtual factories take effect.
  template <class T = TZAVaDFe, class... A>
  static std::unique_ptr<T> Criar(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    c->Inicializar();
    return c;
  }
  TZAVaDFe();
  virtual ~TZAVaDFe();
  TZAVaDFe(const TZAVaDFe&) = delete;
  TZAVaDFe& operator=(const TZAVaDFe&) = delete;

  TConfiguracoes& Configuracoes() { return *FConfiguracoes; }
  TDFeSSL& SSL() { return *FSSL; }

  IZAVaMail* MAIL = nullptr;
  IZAVaIntegrador* Integrador = nullptr;
  TZAVaDFeOnTransmit OnTransmit;
  TZAVaDFeOnTransmitError OnTransmitError;
  std::function<void()> OnStatusChange;
  TZAVaGravarLog OnGerarLog;
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar f) { FSSL->AntesDeAssinar = std::move(f); }

  // Saves one XML text under the configured folders; true on success. The
  // name is sanitised; a folder in it must lie under aPath or a configured
  // folder. Every file is 0600: requests, answers and documents all carry
  // credentials, tokens or the taker's personal data.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
              bool ConteudoEhUTF8 = true);

  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TDFeTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL,
                          std::string& Servico, std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TDFeTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL);
  virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
  virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TDFeTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase);
  void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                               std::string& URL);
  void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                   std::string& Servico);

  void FazerLog(const std::string& Msg, bool& Tratado);
  // The values of the credentials the component is configured with (the
  // certificate's and the proxy's passwords here; a document component adds
  // its own): every text that leaves the library is masked with them.
  virtual std::vector<std::string> CredenciaisConfiguradas();
  // Logs "ERRO: " and the text, then raises EZAVaDFeException with the text
  // (EZAVaDFeTratada when the log handler marked it handled).
  [[noreturn]] void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>& sCC,
                           const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>& sReplyTo);

  virtual std::string GetNomeModeloDFe() { return {}; }
  virtual std::string GetNameSpaceURI() { return {}; }

  virtual void CarregarParamsIni(bool ApenasSeNaoCarregado);
  virtual std::string SchemaDoServico(const std::string& NomeServico);
  virtual std::string VersaoDoNomeSchema(const std::string& NomeArquivo);
  virtual std::string FormatarVersaoSchema(double Versao);
  virtual double TextoParaVersaoSchema(const std::string& Texto);
  virtual std::string LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao);

  // Copies one setting of the tree into the facade; the settings' setters
  // call it through the tree.
  virtual void CopiarParaSSL(TPropriedadeSSL propriedade);

 protected:
  virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
  // Creation steps 2 to 6; Criar calls it.
  virtual void Inicializar();

 private:
  std::unique_ptr<TConfiguracoes> FConfiguracoes;
  std::unique_ptr<TDFeSSL> FSSL;
  std::vector<std::string> FListaDeSchemas;
  std::string FPathDeSchemas;
  std::unique_ptr<TMemIniFile> FIniParams;
  bool FIniParamsCarregado = false;
  std::string FSeparadorPathSchemas;
};
