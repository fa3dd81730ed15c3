#pragma once
// Certificate and digest back-ends over OpenSSL: TDFeOpenSSL loads PKCS#12
// data; TDFeWinCrypt and TDFeCapicom add the certificate store folder
// (load by serial number, listing, selection).
#include <string>
#include <vector>

#include "dfe/ssl/dfe_ssl_class.h"
#include "platform/certstore/certstore.h"

namespace DFeOpenSSLUtil {

std::string GetX509SerialHex(const X509* x);
std::string GetX509ThumbPrint(const X509* x);
std::string GetX509SubjectName(const X509* x);
std::string GetX509IssuerName(const X509* x);
// Local date-time of notAfter (notBefore), RFC 5280 century for UTCTime,
// moved by the UTC offset in force on that date; 0 when absent.
TDateTime GetX509NotAfterLocal(const X509* x);
TDateTime GetX509NotBeforeLocal(const X509* x);
std::string GetX509DERBase64(const X509* x);
// The CNPJ of otherName 2.16.76.1.3.3, else the CPF of 2.16.76.1.3.1,
// searched in every extension.
std::string GetX509CNPJFromAltName(const X509* x);
// Fills every field of `dados` from the certificate.
void PreencherDadosCertificado(TDadosCertificado& dados, const X509* x, TSSLTipoCertificado tipo);
// A library version number as text: hex of at least 9 digits cut as
// "MM.NN.FF.PPS" (0x1010107F gives "01.01.01.07F").
std::string VersaoDoNumero(unsigned long numero);
// True for a version text older than 1.1.0.
bool VersaoAntiga(const std::string& versao);
// The OpenSSL name of a digest ("sha256").
std::string NomeDigest(TSSLDgst digest);

}  // namespace DFeOpenSSLUtil

class TDFeOpenSSL : public TDFeSSLCryptClass {
 public:
  explicit TDFeOpenSSL(TDFeSSL& ssl);
  ~TDFeOpenSSL() override;

  std::string ClassName() const override { return "TDFeOpenSSL"; }
  X509* CertificadoX509() override;
  EVP_PKEY* ChavePrivada() override;
  std::vector<X509*> CadeiaX509() override;

  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(std::istream& stream, TSSLDgst digest, bool assina) override;
  bool ValidarHash(std::istream& stream, TSSLDgst digest, const std::string& hash,
                   bool assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string& dadosX509Base64) override;

  X509* Certificado() const { return FCert.get(); }
  std::string OpenSSLVersion();
  bool OpenSSLOldVersion();

 protected:
  using TLeituraPFX = tv::certstore::TLeituraPFX;
  TLeituraPFX LerDadosPFX(const std::string& dadosPFX);
  void LiberarChavePrivada() { FPrivKey.reset(); }
  void LiberarCertificado() {
    FCert.reset();
    FCadeia.clear();
  }
  // The certificate type recorded for a public certificate.
  virtual TSSLTipoCertificado TipoCertificadoPublico() const { return TSSLTipoCertificado::tpcA1; }

  tv::certstore::X509Ptr FCert;
  tv::certstore::ChavePtr FPrivKey;
  std::vector<tv::certstore::X509Ptr> FCadeia;

 private:
  std::string FVersion;
  bool FOldVersion = false;
};

// The store back-end: certificates of the store folder, found by serial
// number, listed and picked through the facade's chooser.
class TDFeWinCrypt : public TDFeOpenSSL {
 public:
  explicit TDFeWinCrypt(TDFeSSL& ssl) : TDFeOpenSSL(ssl) {}
  ~TDFeWinCrypt() override { TDFeWinCrypt::DescarregarCertificado(); }
  std::string ClassName() const override { return "TDFeWinCrypt"; }

  // The facade's PFX data, or the loaded certificate, its key and chain
  // exported as PFX under the facade's password; kept until the unload.
  std::string CertPFXData() override;
  void DescarregarCertificado() override;

  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerInfoCertificadoCarregado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;

  // The store folder; raises the store-opening message when it is missing.
  std::filesystem::path AbrirStore();

 protected:
  TSSLTipoCertificado TipoCertificadoPublico() const override { return TSSLTipoCertificado::tpcDesconhecido; }

 private:
  std::string FpPFXData;
};

class TDFeCapicom : public TDFeWinCrypt {
 public:
  explicit TDFeCapicom(TDFeSSL& ssl) : TDFeWinCrypt(ssl) {}
  std::string ClassName() const override { return "TDFeCapicom"; }
};
