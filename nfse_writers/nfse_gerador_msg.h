#pragma once
// The request-message generator: the data part (the content of the request's
// root element) of every web-service request in the configured provider's
// form. One object serves one request: the caller fills the properties, calls
// one Gera_DadosMsg method and takes the text and IdLote.
//
// Every value written into a message is escaped, raw elements and attribute
// values included; only the RPS texts of Notas (the system's own, possibly
// signed, XML) go in as they are, less any XML declaration (one is allowed
// only at the start of a document, so a batch embedding it would not parse). Credentials (UserWeb, SenhaWeb,
// FraseSecreta, ChaveAcessoPrefeitura, HashIdent) go into the messages the
// providers ask for, but no alert line ever repeats their values.
//
// The messages are functions over the one shared state (TNFSeGBase,
// nfse_gerador_msg_base.h), one namespace per operation, defined in
// nfse_gerador_msg_<operation>.cpp and declared in nfse_gerador_msg.cpp,
// whose methods below are the only callers.
#include <string>

#include "nfse_writers/nfse_gerador_msg_base.h"

class TNFSeG final : public TNFSeGBase {
 public:
  // The messages that carry RPS: batch send, synchronous send and generate.
  std::string Gera_DadosMsgEnviarLote();
  std::string Gera_DadosMsgEnviarSincrono();
  std::string Gera_DadosMsgGerarNFSe();
  // Cancellation and substitution: the provider's form, then the
  // cancellation envelope around it.
  std::string Gera_DadosMsgCancelarNFSe();
  std::string Gera_DadosMsgSubstituirNFSe();
  // The queries: batch situation, batch, NFS-e by RPS and NFS-e.
  std::string Gera_DadosMsgConsSitLote();
  std::string Gera_DadosMsgConsLote();
  std::string Gera_DadosMsgConsNFSeRPS();
  std::string Gera_DadosMsgConsNFSe();
  // The session messages of the providers that open one before their
  // requests.
  std::string Gera_DadosMsgAbrirSessao();
  std::string Gera_DadosMsgFecharSessao();
};
