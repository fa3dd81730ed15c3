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
// Each operation's messages are a part of their own over the one shared
// state (TNFSeGBase, a virtual base of every part).
#include "nfse_writers/nfse_gerador_msg_cancelar.h"
#include "nfse_writers/nfse_gerador_msg_consultas.h"
#include "nfse_writers/nfse_gerador_msg_lote.h"
#include "nfse_writers/nfse_gerador_msg_sessao.h"

class TNFSeG final : public TNFSeGLote,
                     public TNFSeGCancelar,
                     public TNFSeGConsultas,
                     public TNFSeGSessao {};
