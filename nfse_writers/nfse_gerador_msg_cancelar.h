#pragma once
// Cancellation and substitution: the provider's form, then the cancellation
// envelope around it.
#include <string>

#include "nfse_writers/nfse_gerador_msg_base.h"

class TNFSeGCancelar : public virtual TNFSeGBase {
 public:
  std::string Gera_DadosMsgCancelarNFSe();
  std::string Gera_DadosMsgSubstituirNFSe();

 private:
  // The provider's cancellation form, before its envelope.
  void GerarCancelamentoPasso1();
  // The cancellation in its envelope, as the cancellation and the
  // substitution share it.
  std::string GerarPedidoCancelamento();
};
