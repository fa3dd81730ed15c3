#pragma once
// Routines of the signature layer: is a document signed, the empty enveloped
// signature template, and the identifier that its reference points to.
#include <string>
#include <string_view>

#include "dfe/base/dfe_ssl_tipos.h"

namespace ZAVaDFeUtil {

// True when the lower-cased text holds "<signature" anywhere.
bool ContemAssinatura(std::string_view texto);
// The empty Signature element: Canonical XML 1.0, the enveloped-signature
// transform, RSA over SHA-256 or SHA-512 for those digests and SHA-1 for every
// other. IdSignature is written as given (nothing, or " Id=\"...\"").
std::string MontarModeloAssinatura(std::string_view URI, bool AddX509Data,
                                   std::string_view IdSignature, TSSLDgst Digest);
// The value of the IdAttr ("Id" when empty) attribute in double quotes after
// the first "<" + docElement; empty when either is missing. A missing quote
// raises EZAVaDFeException.
std::string LocalizarURI(std::string_view ConteudoXML, std::string_view docElement,
                         std::string_view IdAttr);

}  // namespace ZAVaDFeUtil
