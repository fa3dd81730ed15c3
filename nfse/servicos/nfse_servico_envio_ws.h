#pragma once
// TNFSeEnvioWebService: sends an XML text its user gives to a URL its user
// gives, in the Body of a plain SOAP 1.1 envelope with SoapActionEnvio as
// its SOAP action, and hands back the content of the answer's SOAP Body in
// RetWS. Nothing is prepared, signed or saved.
#include <string>

#include "nfse/servicos/nfse_servico.h"

class TNFSeEnvioWebService : public TNFSeServicoWS {
 public:
  explicit TNFSeEnvioWebService(INFSeDono& AOwner);

  // Kept until their user changes them.
  std::string XMLEnvio, URLEnvio, SoapActionEnvio;

  void Clear() override;

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override { URL = URLEnvio; }
  void DefinirDadosMsg() override;
  void MontarEnvelopeSoap() override;
  bool TratarResposta() override;
  std::string GerarMensagemErro(const std::exception&) override;
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + FVersao + "</versaoDados>"; }

 private:
  std::string FVersao;  // the XML's first versao attribute
};
