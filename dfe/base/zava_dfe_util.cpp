// The signature template and the reference lookup.
#include "dfe/base/zava_dfe_util.h"

#include "dfe/base/zava_dfe_exception.h"
#include "helpers/utf8.h"

namespace ZAVaDFeUtil {

namespace {
// These identifiers are compared character by character by whoever verifies the signature, so they
// must not be reformatted.
constexpr std::string_view kNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
}  // namespace

bool ContemAssinatura(std::string_view texto) {
  return tv::LowerAscii(texto).find("<signature") != std::string::npos;
}

std::string MontarModeloAssinatura(std::string_view URI, bool AddX509Data,
                                   std::string_view IdSignature, TSSLDgst Digest) {
  std::string_view metodo, digest;
  switch (Digest) {
    case TSSLDgst::dgstSHA256:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
      digest = "http://www.w3.org/2001/04/xmlenc#sha256";
      break;
    case TSSLDgst::dgstSHA512:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
      digest = "http://www.w3.org/2001/04/xmlenc#sha512";
      break;
    default:
      metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
      digest = "http://www.w3.org/2000/09/xmldsig#sha1";
      break;
  }
  auto vazio = [](std::string& out, std::string_view elemento, std::string_view algoritmo) {
    out += '<';
    out += elemento;
    out += " Algorithm=\"";
    out += algoritmo;
    out += "\" />";
  };
  std::string out;
  out.reserve(1000);
  out += "<Signature xmlns=\"";
  out += kNamespaceDSig;
  out += '"';
  // IdSignature lands directly behind the closing quote of xmlns and is not escaped, so the caller
  // must bring the leading blank.
  out += IdSignature;
  out += "><SignedInfo>";
  vazio(out, "CanonicalizationMethod", kC14N);
  vazio(out, "SignatureMethod", metodo);
  out += "<Reference URI=\"";
  // An empty URI leaves URI="", which in XML signatures refers to the whole document; "N12"
  // becomes "#N12", the element with that identifier.
  if (!URI.empty()) {
    out += '#';
    out += URI;
  }
  out += "\"><Transforms>";
  // The order matters: the Signature element is first taken out of the signed content, then the
  // remaining nodes are turned into canonical bytes for the digest.
  vazio(out, "Transform", kEnveloped);
  vazio(out, "Transform", kC14N);
  out += "</Transforms>";
  vazio(out, "DigestMethod", digest);
  out += "<DigestValue></DigestValue></Reference></SignedInfo>";
  out += "<SignatureValue></SignatureValue><KeyInfo>";
  if (AddX509Data) out += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  out += "</KeyInfo></Signature>";
  return out;
}

std::string LocalizarURI(std::string_view ConteudoXML, std::string_view docElement,
                         std::string_view IdAttr) {
  const std::string atributo = std::string(IdAttr.empty() ? "Id" : IdAttr) + "=";
  size_t inicio = 0;
  if (!docElement.empty()) {
    inicio = ConteudoXML.find("<" + std::string(docElement));
    if (inicio == std::string_view::npos) return {};
  }
  const size_t pa = ConteudoXML.find(atributo, inicio);
  if (pa == std::string_view::npos) return {};
  // For "Id=" the position pa + 2 is the equals sign; for a longer name it is still inside the
  // name, which holds no quote.
  const size_t q1 = ConteudoXML.find('"', pa + 2);
  if (q1 == std::string_view::npos)
    throw EZAVaDFeException("Não encontrei inicio do URI: aspas inicial");
  const size_t q2 = ConteudoXML.find('"', q1 + 1);
  if (q2 == std::string_view::npos)
    throw EZAVaDFeException("Não encontrei inicio do URI: aspas final");
  // In <a Id="N12"> pa is 3, q1 is 6 and q2 is 10, so three characters from 7 are taken: N12. An
  // empty attribute value gives the same result as a missing attribute.
  return std::string(ConteudoXML.substr(q1 + 1, q2 - q1 - 1));
}

}  // namespace ZAVaDFeUtil
