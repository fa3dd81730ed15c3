#pragma once
// The component's invoice list: one item per RPS or NFS-e, each owning its
// record. Generation, signing, loading and saving of the documents are
// built on these items (Assinar is where the RPS are prepared and signed).
#include <memory>
#include <string>
#include <vector>

#include "nfse_model/nfse_classes.h"

class TZAVaNFSe;

class NotaFiscal {
 public:
  TNFSe& NFSe() { return FNFSe; }
  const TNFSe& NFSe() const { return FNFSe; }
  bool Confirmada = false;
  std::string NomeArq;

 private:
  TNFSe FNFSe;
};

class TNotasFiscais {
 public:
  explicit TNotasFiscais(TZAVaNFSe& owner) : FOwner(owner) {}
  virtual ~TNotasFiscais() = default;
  TNotasFiscais(const TNotasFiscais&) = delete;
  TNotasFiscais& operator=(const TNotasFiscais&) = delete;

  NotaFiscal& Add() { return *FItens.emplace_back(std::make_unique<NotaFiscal>()); }
  int Count() const { return static_cast<int>(FItens.size()); }
  NotaFiscal& Items(int i) { return *FItens.at(static_cast<size_t>(i)); }
  void Clear() { FItens.clear(); }

  // Prepares every RPS of the list for sending, signing each when asked.
  virtual void Assinar(bool assinar);

 protected:
  TZAVaNFSe& FOwner;

 private:
  std::vector<std::unique_ptr<NotaFiscal>> FItens;
};
