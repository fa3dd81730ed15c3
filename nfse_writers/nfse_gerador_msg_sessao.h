#pragma once
// The session messages of the providers that open one before their requests.
#include <string>

#include "nfse_writers/nfse_gerador_msg_base.h"

class TNFSeGSessao : public virtual TNFSeGBase {
 public:
  std::string Gera_DadosMsgAbrirSessao();
  std::string Gera_DadosMsgFecharSessao();
};
