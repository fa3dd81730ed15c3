#pragma once
// XML signatures and schema validation over libxml2: an enveloped XML-DSig
// signature with inclusive Canonical XML 1.0, digests and RSA through the
// facade. Documents are parsed without network access, entity substitution
// or DTD loading, and a document carrying a DOCTYPE is refused.
#include <string>

#include "dfe/ssl/dfe_ssl_class.h"

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL& ssl) : TDFeSSLXmlSignClass(ssl) {}
  std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

  std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& signatureNode,
                      const std::string& selectionNamespaces, const std::string& idSignature,
                      const std::string& idAttr) override;
  std::string AssinarNoLugar(const std::string& conteudoXML) override;
  bool Validar(const std::string& conteudoXML, const std::string& arqSchema,
               std::string& msgErro) override;
  bool VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                           const std::string& infElement, const std::string& signatureNode,
                           const std::string& selectionNamespaces, const std::string& idSignature,
                           const std::string& idAttr) override;

 protected:
  // Why a signature does not hold.
  enum class TFalhaVerificacao {
    Leitura,         // the document cannot be parsed or has no root
    Assinatura,      // no signature (or an incomplete one) for the element
    SemCertificado,  // no X509Certificate in the signature
    ChavePublica,    // the certificate cannot be loaded
    Conteudo,        // the reference or the digest does not match
    Valor,           // the signature value does not match
  };
  // MsgErro of a failed check; `texto` is this signer's own text.
  virtual std::string TextoFalhaVerificacao(TFalhaVerificacao tipo, const std::string& texto,
                                            const std::string& signatureNode) const;
  // The text of a document that cannot be parsed (code, line, column and the
  // parser's reason are at hand).
  virtual std::string MensagemFalhaLeitura(int codigo, int linha, int coluna,
                                           const std::string& motivo) const;
  // The text of a failed validation.
  virtual std::string MensagemFalhaValidacao(int codigo, const std::string& motivo) const;
};

// The MSXML back-end choices on this platform: the same signer, with the
// texts of that engine where they differ.
class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignLibXml2 {
 public:
  explicit TDFeSSLXmlSignMsXml(TDFeSSL& ssl) : TDFeSSLXmlSignLibXml2(ssl) {}
  std::string ClassName() const override { return "TDFeSSLXmlSignMsXml"; }

 protected:
  std::string MensagemFalhaLeitura(int codigo, int linha, int coluna,
                                   const std::string& motivo) const override;
  std::string MensagemFalhaValidacao(int codigo, const std::string& motivo) const override;
  std::string TextoFalhaVerificacao(TFalhaVerificacao tipo, const std::string& texto,
                                    const std::string& signatureNode) const override;
};

// Signs only with the CAPICOM certificate back-end.
class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
 public:
  explicit TDFeSSLXmlSignMsXmlCapicom(TDFeSSL& ssl) : TDFeSSLXmlSignMsXml(ssl) {}
  std::string ClassName() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }

  std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& signatureNode,
                      const std::string& selectionNamespaces, const std::string& idSignature,
                      const std::string& idAttr) override;
};
