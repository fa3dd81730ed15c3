// The request-message generator's face: each method writes its message by
// the operation's function over the generator's state. The functions are
// declared here, the one place that calls them, so that changing or adding
// a message's form rebuilds its operation's source and this one only.
#include "nfse_writers/nfse_gerador_msg.h"

namespace NFSeGLote {
std::string Gera_DadosMsgEnviarLote(TNFSeGBase& m);
std::string Gera_DadosMsgEnviarSincrono(TNFSeGBase& m);
std::string Gera_DadosMsgGerarNFSe(TNFSeGBase& m);
}  // namespace NFSeGLote
namespace NFSeGCancelar {
std::string Gera_DadosMsgCancelarNFSe(TNFSeGBase& m);
std::string Gera_DadosMsgSubstituirNFSe(TNFSeGBase& m);
}  // namespace NFSeGCancelar
namespace NFSeGConsultas {
std::string Gera_DadosMsgConsSitLote(TNFSeGBase& m);
std::string Gera_DadosMsgConsLote(TNFSeGBase& m);
std::string Gera_DadosMsgConsNFSeRPS(TNFSeGBase& m);
std::string Gera_DadosMsgConsNFSe(TNFSeGBase& m);
}  // namespace NFSeGConsultas
namespace NFSeGSessao {
std::string Gera_DadosMsgAbrirSessao(TNFSeGBase& m);
std::string Gera_DadosMsgFecharSessao(TNFSeGBase& m);
}  // namespace NFSeGSessao

std::string TNFSeG::Gera_DadosMsgEnviarLote() {
  return NFSeGLote::Gera_DadosMsgEnviarLote(*this);
}

std::string TNFSeG::Gera_DadosMsgEnviarSincrono() {
  return NFSeGLote::Gera_DadosMsgEnviarSincrono(*this);
}

std::string TNFSeG::Gera_DadosMsgGerarNFSe() {
  return NFSeGLote::Gera_DadosMsgGerarNFSe(*this);
}

std::string TNFSeG::Gera_DadosMsgCancelarNFSe() {
  return NFSeGCancelar::Gera_DadosMsgCancelarNFSe(*this);
}

std::string TNFSeG::Gera_DadosMsgSubstituirNFSe() {
  return NFSeGCancelar::Gera_DadosMsgSubstituirNFSe(*this);
}

std::string TNFSeG::Gera_DadosMsgConsSitLote() {
  return NFSeGConsultas::Gera_DadosMsgConsSitLote(*this);
}

std::string TNFSeG::Gera_DadosMsgConsLote() {
  return NFSeGConsultas::Gera_DadosMsgConsLote(*this);
}

std::string TNFSeG::Gera_DadosMsgConsNFSeRPS() {
  return NFSeGConsultas::Gera_DadosMsgConsNFSeRPS(*this);
}

std::string TNFSeG::Gera_DadosMsgConsNFSe() {
  return NFSeGConsultas::Gera_DadosMsgConsNFSe(*this);
}

std::string TNFSeG::Gera_DadosMsgAbrirSessao() {
  return NFSeGSessao::Gera_DadosMsgAbrirSessao(*this);
}

std::string TNFSeG::Gera_DadosMsgFecharSessao() {
  return NFSeGSessao::Gera_DadosMsgFecharSessao(*this);
}
