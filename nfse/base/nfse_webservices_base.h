#pragma once
// TNFSeWebService: what every NFS-e web-service call shares on top of the
// DFe call frame, joined from its parts, each over the one before: the
// shared state and the issuer's credentials (nfse_webservices_estado.h), the
// per-provider preparation of the data part (nfse_preparar.h), the cleaning
// and extraction of the answer (nfse_extrair.h) and the answer's NFS-e
// brought into the invoice list (nfse_aplicar_resposta.h). Here: the URL by
// environment, the SOAP action's placeholders, the MIME type by SOAP
// version, the envelope from the provider's texts (the multipart form of
// IPM, the JSON body of Centi in one municipality), the issuer's credential
// checks and the signature node of a batch. Saved request copies hold no
// credential.
#include <string>
#include <vector>

#include "nfse/base/nfse_aplicar_resposta.h"

class TNFSeG;

class TNFSeWebService : public TNFSeWebServiceAplicarResposta {
 public:
  TNFSeWebService(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais = nullptr);
  ~TNFSeWebService() override;

  void ConfigurarGeradorDadosMsg(TNFSeG& GerarDadosMsg);
  void PrepararNoAssinatura(const std::string& Grupo);

  using TDFeWebService::Executar;

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void MontarEnvelopeSoap() override;
  void EncerrarExecucao() override;
  std::vector<std::string> ElementosCredenciais() override;
  std::string MontarCabecalhoSoap() override { return CabMsg; }
  std::string GerarVersaoDadosSoap() override;
};
