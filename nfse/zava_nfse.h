#pragma once
// TZAVaNFSe: the NFS-e component. It owns the invoice list and the
// web-service facade, and through its base the NFS-e settings tree and the
// certificate, signature and HTTPS facade. Its operations check the list,
// prepare the RPS and hand the work to the facade; it also answers the
// layers below it (model name, schema and URL of a service, the invoice's
// key, the public link of an NFS-e, the integrity digest).
#include <memory>
#include <string>
#include <vector>

#include "dfe/componente/zava_dfe.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse_model/nfse_tipos.h"

class TNFSe;
class TNotasFiscais;
class TWebServices;

class TZAVaNFSe;

// The printing component of the auxiliary NFS-e document. The library never
// assigns one; a host that does attaches it with TZAVaNFSe::SetDANFSE, and
// every component that holds it is told when it goes, so none keeps it.
class TZAVaNFSeDANFSeClass {
 public:
  TZAVaNFSeDANFSeClass() = default;
  virtual ~TZAVaNFSeDANFSeClass();
  TZAVaNFSeDANFSeClass(const TZAVaNFSeDANFSeClass&) = delete;
  TZAVaNFSeDANFSeClass& operator=(const TZAVaNFSeDANFSeClass&) = delete;

  // The component it prints for; nullptr when detached.
  TZAVaNFSe* ZAVaNFSe() const { return FZAVaNFSe; }

 private:
  friend class TZAVaNFSe;
  TZAVaNFSe* FZAVaNFSe = nullptr;
  std::vector<TZAVaNFSe*> FObservadores;  // the components that hold it
};

// The owner of its invoice list and its web-service operations, which see it
// as INFSeDonoNotas and INFSeDono.
class TZAVaNFSe : public TZAVaDFe, public INFSeDono {
 public:
  TZAVaNFSe();
  ~TZAVaNFSe() override;

  TZAVaDFe& ComponenteDFe() override { return *this; }
  TConfiguracoesNFSe& Configuracoes() override {
    return static_cast<TConfiguracoesNFSe&>(TZAVaDFe::Configuracoes());
  }
  TNotasFiscais& NotasFiscais() override { return *FNotasFiscais; }
  TWebServices& WebServices() { return *FWebServices; }
  TStatusZAVaNFSe Status() const override { return FStatus; }
  [[noreturn]] void GerarException(const std::string& Msg, const std::exception* E = nullptr) override {
    TZAVaDFe::GerarException(Msg, E);
  }
  // The web password, the secret phrase, the access key, the credentials
  // template's values and the session token, beside the certificate's and
  // the proxy's passwords.
  std::vector<std::string> CredenciaisConfiguradas() override;
  // Through the facade's wait (which tests replace).
  void Esperar(uint32_t ms) override;
  // The printing component (not owned); nullptr when none is assigned.
  TZAVaNFSeDANFSeClass* DANFSE() const { return FDANFSE; }
  // Nothing for the current one; otherwise the old one is no longer watched
  // and is detached when it pointed here, and the new one is watched and
  // attached to this component.
  void SetDANFSE(TZAVaNFSeDANFSeClass* valor);
  // A watched printing component is going: the property no longer holds it.
  void Notification(TZAVaNFSeDANFSeClass* removido);
  // Stores a new status and tells OnStatusChange; an unchanged one calls nothing.
  void SetStatus(TStatusZAVaNFSe valor) override;

  bool GerarLote(const std::string& ALote, int AqMaxRps = 50, bool ASincrono = false);
  bool GerarLote(int ALote, int AqMaxRps = 50, bool ASincrono = false) {
    return GerarLote(std::to_string(ALote), AqMaxRps, ASincrono);
  }
  bool Enviar(const std::string& ALote, bool Imprimir = true);
  bool Enviar(int ALote, bool Imprimir = true) { return Enviar(std::to_string(ALote), Imprimir); }
  bool EnviarSincrono(const std::string& ALote, bool Imprimir = true);
  bool EnviarSincrono(int ALote, bool Imprimir = true) { return EnviarSincrono(std::to_string(ALote), Imprimir); }
  bool TesteEnviar(const std::string& ALote);
  bool TesteEnviar(int ALote) { return TesteEnviar(std::to_string(ALote)); }
  // The RPS and batch numbers as text: an RPS number of up to 15 digits
  // passes whole.
  bool Gerar(const std::string& ARps, const std::string& ALote = "1", bool Imprimir = true);
  bool Gerar(int ARps, int ALote = 1, bool Imprimir = true) {
    return Gerar(std::to_string(ARps), std::to_string(ALote), Imprimir);
  }

  bool ConsultarSituacao(const std::string& AProtocolo, const std::string& ANumLote = {});
  bool ConsultarLoteRps(const std::string& ANumLote, const std::string& AProtocolo);
  bool ConsultarNFSeporRps(const std::string& ANumero, const std::string& ASerie, const std::string& ATipo,
                           const std::string& ANumLote = {}, int ACodMunicipioTOM = 0);
  bool ConsultarNFSe(TDateTime ADataInicial, TDateTime ADataFinal, const std::string& ANumeroNFSe = {},
                     int APagina = 1, const std::string& ACNPJTomador = {}, const std::string& AIMTomador = {},
                     const std::string& ANomeInter = {}, const std::string& ACNPJInter = {},
                     const std::string& AIMInter = {}, const std::string& ASerie = {},
                     const std::string& ANumeroLote = {});
  bool CancelarNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe = {},
                    const std::string& AMotivoCancelamento = {}, const std::string& ANumLote = {},
                    const std::string& ACodigoVerificacao = {});
  bool SubstituirNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                      const std::string& AMotivoCancelamento = {});

  std::string GetNomeModeloDFe() override { return "NFSe"; }
  std::string GetNameSpaceURI() override { return {}; }
  static bool cStatConfirmada(int AValue) { return AValue == 100 || AValue == 150; }
  static bool cStatProcessado(int AValue) {
    return AValue == 100 || AValue == 110 || AValue == 150 || AValue == 301 || AValue == 302;
  }
  static TSchemaNFSe IdentificaSchema(const std::string& AXML);
  std::string SchemaDoServico(const std::string& NomeServico) override;
  std::string GerarNomeArqSchema(TLayOutNFSe ALayOut, double VersaoServico);
  // The layout's URL for the configured environment; another layout leaves
  // URL as it was.
  void LerServicoDeParams(TLayOutNFSe LayOutServico, double& Versao, std::string& URL) override;
  std::string LerVersaoDeParams(TLayOutNFSe LayOutServico) override;
  using TZAVaDFe::LerVersaoDeParams;

  // The invoice's key (the long key when Arquivos.NomeLongoNFSe is on).
  std::string GetNumID(const TNFSe* ANFSe) override;
  std::string NumID(const TNFSe& ANFSe) { return GetNumID(&ANFSe); }
  std::string LinkNFSe(int64_t ANumeroNFSe, const std::string& ACodVerificacao,
                       const std::string& AChaveAcesso = {});
  // SHA-512 (lower-case hexadecimal) of the text's characters 33 to 126
  // followed by the issuer's access key, in Windows-1252.
  std::string GerarIntegridade(const std::string& AXML) override;

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem, const std::vector<std::string>& sCC,
                   const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                   const std::string& NomeArq, const std::vector<std::string>& sReplyTo) override;

 protected:
  friend class TZAVaDFe;  // Criar runs the creation steps
  std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;
  void Inicializar() override;

 private:
  void VerificarLote(int maximo);

  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TWebServices> FWebServices;
  TStatusZAVaNFSe FStatus = TStatusZAVaNFSe::stNFSeIdle;
  TZAVaNFSeDANFSeClass* FDANFSE = nullptr;
};
