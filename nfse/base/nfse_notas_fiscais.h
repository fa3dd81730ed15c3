#pragma once
// The component's invoice list: one item per RPS or NFS-e, each owning its
// record with the RPS writer and the reader bound to it. The list generates
// the RPS in the provider's layout, signs them and the batch data parts,
// validates a batch against its schema, loads documents from files, streams
// and texts (several documents in one text) and saves RPS files.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser.h"
#include "nfse_writers/nfsew.h"

class INFSeDonoNotas;
class TNotasFiscais;

class NotaFiscal {
 public:
  explicit NotaFiscal(TNotasFiscais& owner);
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  TNFSe& NFSe() { return FNFSe; }
  const TNFSe& NFSe() const { return FNFSe; }

  std::string XMLNFSe;
  std::string XMLAssinado;
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  // A text that already carries a signature is also the signed text.
  void SetXMLOriginal(std::string valor);
  const std::string& XML() const { return FXMLOriginal; }
  void SetXML(const std::string& valor) { LerXML(valor); }
  const std::string& Alertas() const { return FAlertas; }
  const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
  std::string NomeArq;
  std::string NomeArqRps;
  bool Confirmada = false;
  bool Processada() const { return true; }
  std::string Msg() const { return {}; }

  std::string GerarXML();
  // Reads the text into the record; the text becomes the original text.
  bool LerXML(std::string AXML);
  bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
  bool GravarStream(std::ostream& AStream);
  bool VerificarAssinatura() const { return true; }
  bool ValidarRegrasdeNegocios() {
    FErroRegrasdeNegocios.clear();
    return true;
  }
  [[noreturn]] void Imprimir();
  [[noreturn]] void ImprimirPDF();
  [[noreturn]] void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                                const std::vector<std::string>& sMensagem, bool EnviaPDF,
                                const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos,
                                const std::vector<std::string>& sReplyTo, bool ManterPDFSalvo);

  void GerarAssinarRps(bool Assina);
  // SHA-1 of the RPS summary signed with the certificate, in Base64, into
  // NFSe.Assinatura (Traco::AssinaturaRpsCalculada).
  void CalcularAssinaturaRps();
  std::string NomeArquivoPadrao();
  std::string PastaPadrao();
  std::string NomeArquivoCompleto(const std::string& NomeArquivo, const std::string& PathArquivo);
  std::string NormalizarTagsAssinatura(const std::string& Texto) const;

 private:
  TNotasFiscais& FOwner;
  TNFSe FNFSe;
  TNFSeW FNFSeW{&FNFSe};
  TNFSeR FNFSeR{&FNFSe};
  std::string FXMLOriginal;
  std::string FAlertas;
  std::string FErroRegrasdeNegocios;
};

class TNotasFiscais {
 public:
  // The owner is the NFS-e component, seen through the face the list needs.
  explicit TNotasFiscais(INFSeDonoNotas& owner) : FOwner(owner) {}
  virtual ~TNotasFiscais() = default;
  TNotasFiscais(const TNotasFiscais&) = delete;
  TNotasFiscais& operator=(const TNotasFiscais&) = delete;

  INFSeDonoNotas& Dono() { return FOwner; }
  NotaFiscal& Add();
  NotaFiscal& Insert(int Index);
  int Count() const { return static_cast<int>(FItens.size()); }
  NotaFiscal& Items(int i) { return *FItens.at(static_cast<size_t>(i)); }
  void Clear() { FItens.clear(); }
  std::string GetNamePath() const { return "NotaFiscal"; }

  bool Transacao = false;
  std::string NumeroLote;
  std::string XMLLoteOriginal, XMLLoteAssinado;
  const std::string& ErroValidacao() const { return FErroValidacao; }
  const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
  const std::string& Alertas() const { return FAlertas; }

  void GerarNFSe();
  // Prepares every RPS of the list for sending, signing each when asked.
  virtual void Assinar(bool Assina);
  std::string AssinarLote(const std::string& XMLLote, const std::string& docElemento,
                          const std::string& infElemento, bool Assina, const std::string& SignatureNode = {},
                          const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
  std::string AssinarXML(const std::string& AXML, const std::string& docElemento, const std::string& infElemento,
                         bool Assina, const std::string& SignatureNode = {},
                         const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
  void ValidarLote(const std::string& XMLLote, const std::string& NomeArqSchema);
  bool VerificarAssinatura(std::string& Erros) const {
    Erros.clear();
    return true;
  }
  bool ValidarRegrasdeNegocios(std::string& Erros);

  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFSe = true);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFSe = true);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFSe = true);
  bool GravarXML(const std::string& PathNomeArquivo = {});

  [[noreturn]] void Imprimir();
  [[noreturn]] void ImprimirPDF();

 protected:
  INFSeDonoNotas& FOwner;

 private:
  // LoadFromString on a text of its own, cut into documents where it stands.
  bool Carregar(std::string texto, bool AGerarNFSe);
  std::string Assinatura(const std::string& texto, const std::string& docElemento, const std::string& infElemento,
                         const std::string& SignatureNode, const std::string& SelectionNamespaces,
                         const std::string& IdSignature);

  std::vector<std::unique_ptr<NotaFiscal>> FItens;
  std::string FErroValidacao, FErroValidacaoCompleto, FAlertas;
};
