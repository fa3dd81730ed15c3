#pragma once
// The exceptions of the DFe layer. The NFS-e component derives its own from
// EZAVaDFeException; the request engine's exception does not (it derives from
// Exception directly).
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "helpers/zava_util.h"

class EZAVaDFeException : public Exception {
 public:
  // The message literal passed through the native-text conversion.
  explicit EZAVaDFeException(std::string_view msg) : Exception(ZAVaUtil::TextoNativo(msg)) {}
  // For messages built at run time from texts that are already native.
  static EZAVaDFeException CreateDef(std::string msg) {
    return EZAVaDFeException(std::move(msg), Definida{});
  }

 protected:
  struct Definida {};
  EZAVaDFeException(std::string msg, Definida) : Exception(std::move(msg)) {}
};

// A SOAP fault the server answered with: the message is its code and text,
// and the answer is kept for its saved copy.
class EZAVaDFeFalhaSoap : public EZAVaDFeException {
 public:
  EZAVaDFeFalhaSoap(std::string msg, std::string resposta)
      : EZAVaDFeException(std::move(msg), Definida{}), Resposta(std::move(resposta)) {}
  std::string Resposta;
};

// A certificate whose private key cannot be exported.
class EZAVaDFeExceptionNoPrivateKey : public EZAVaDFeException {
 public:
  using EZAVaDFeException::EZAVaDFeException;
};
