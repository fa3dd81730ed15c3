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

// A certificate whose private key cannot be exported.
class EZAVaDFeExceptionNoPrivateKey : public EZAVaDFeException {
 public:
  using EZAVaDFeException::EZAVaDFeException;
};
