#pragma once
// The queries: batch situation, batch, NFS-e by RPS and NFS-e.
#include <string>
#include <string_view>

#include "nfse_writers/nfse_gerador_msg_base.h"

class TNFSeGConsultas : public virtual TNFSeGBase {
 public:
  std::string Gera_DadosMsgConsSitLote();
  std::string Gera_DadosMsgConsLote();
  std::string Gera_DadosMsgConsNFSeRPS();
  std::string Gera_DadosMsgConsNFSe();

 private:
  // The Prestador group of the default query forms: ProTecnos' RazaoSocial
  // when `razaoSocial`, ISSDigital's password and phrase when `senhas`.
  void GerarPrestadorConsulta(bool agrupado, bool razaoSocial, std::string_view idIM,
                              bool senhas);
};
