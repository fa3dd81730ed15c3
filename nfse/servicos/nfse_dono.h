#pragma once
// INFSeDono: what the NFS-e web-service operations see of the component that
// owns them: its status, its settings, its invoice list and its failure
// path, with the few answers they ask of it (the URL and version of a
// service, the integrity digest, the wait between queries). The component
// implements it, so that the operations include this and not the component.
#include <cstdint>
#include <exception>
#include <string>

#include "nfse_model/nfse_tipos.h"

class TZAVaDFe;
class TConfiguracoesNFSe;
class TNotasFiscais;

class INFSeDono {
 public:
  // The document component the call frame saves, signs and sends through.
  virtual TZAVaDFe& ComponenteDFe() = 0;
  virtual TStatusZAVaNFSe Status() const = 0;
  // Stores a new status and tells its listener.
  virtual void SetStatus(TStatusZAVaNFSe valor) = 0;
  virtual TConfiguracoesNFSe& Configuracoes() = 0;
  virtual TNotasFiscais& NotasFiscais() = 0;
  // Raises the component's exception with the text (a log handler may take
  // it first, and then it raises the handled marker).
  [[noreturn]] virtual void GerarException(const std::string& Msg, const std::exception* E = nullptr) = 0;

  // The layout's URL for the configured environment; another layout leaves
  // URL as it was.
  virtual void LerServicoDeParams(TLayOutNFSe LayOutServico, double& Versao, std::string& URL) = 0;
  virtual std::string LerVersaoDeParams(TLayOutNFSe LayOutServico) = 0;
  // SHA-512 of the text with the issuer's access key (see TZAVaNFSe).
  virtual std::string GerarIntegridade(const std::string& AXML) = 0;
  // The wait between a send and its query, or between repeated queries.
  virtual void Esperar(uint32_t ms) = 0;

 protected:
  INFSeDono() = default;
  ~INFSeDono() = default;
  INFSeDono(const INFSeDono&) = delete;
  INFSeDono& operator=(const INFSeDono&) = delete;
};
