#pragma once
// TNFSeConsultarNFSeRPS: the NFS-e of an RPS, into the component's invoice
// list.
#include <string>

#include "nfse/servicos/nfse_servico_consultas.h"

class TNFSeConsultarNFSeRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarNFSeRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroRps + Serie; }

 private:
  // The note list of Traco::ConsultaRpsListaDSF: by NFS-e number when the
  // first invoice has one, else by RPS.
  std::string ListaNotasDSF();
  // Traco::ConsultaRpsSigIss: the provider and the NFS-e number of the first
  // invoice.
  std::string NotaPrestadorSigIss();
};
