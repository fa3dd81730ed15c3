#pragma once
// What the layers below the NFS-e component see of it. The component
// implements both faces, so that the invoice list, the call base and the
// operations include this and not the component:
// - INFSeDonoNotas, the owner of the invoice list: its settings, the
//   document component it signs, validates and saves through, and the key
//   of an invoice;
// - INFSeDono, the owner of the web-service operations: that, with its
//   status, its invoice list and its failure path, and the few answers they
//   ask of it (the URL and version of a service, the integrity digest, the
//   wait between queries).
#include <cstdint>
#include <exception>
#include <string>

#include "dfe/base/zava_dfe_exception.h"
#include "nfse_model/nfse_tipos.h"

class TZAVaDFe;
class TConfiguracoesNFSe;
class TNotasFiscais;
class TNFSe;

// The component's exception, which the layers below it raise too.
class EZAVaNFSeException : public EZAVaDFeException {
 public:
  using EZAVaDFeException::EZAVaDFeException;
};

class INFSeDonoNotas {
 public:
  // The document component the list signs, validates and saves through
  // (and the call frame sends through).
  virtual TZAVaDFe& ComponenteDFe() = 0;
  virtual TConfiguracoesNFSe& Configuracoes() = 0;
  // The invoice's key (the long key when Arquivos.NomeLongoNFSe is on).
  virtual std::string GetNumID(const TNFSe* ANFSe) = 0;

 protected:
  INFSeDonoNotas() = default;
  ~INFSeDonoNotas() = default;
  INFSeDonoNotas(const INFSeDonoNotas&) = delete;
  INFSeDonoNotas& operator=(const INFSeDonoNotas&) = delete;
};

class INFSeDono : public INFSeDonoNotas {
 public:
  virtual TStatusZAVaNFSe Status() const = 0;
  // Stores a new status and tells its listener.
  virtual void SetStatus(TStatusZAVaNFSe valor) = 0;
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
