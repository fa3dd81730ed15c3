/*
 * Pins down the text helpers used around XML signing: building the signature template, finding the
 * identifier to refer to, and telling whether a document already holds a signature. They take and
 * return plain strings, so the tests compare text and need no certificate or files. A missing
 * identifier gives an empty string, while a badly quoted one throws.
 */
#include <gtest/gtest.h>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/base/zava_dfe_util.h"

namespace {

using namespace ZAVaDFeUtil;

TEST(ZAVaDFeUtilTest, TemplateSha256WithX509) {
  // The whole text is compared, so even a changed blank before a closing slash fails. The
  // identifier R1 gains a leading # in the URI.
  EXPECT_EQ(MontarModeloAssinatura("R1", true, "", TSSLDgst::dgstSHA256),
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\" />"
            "<Reference URI=\"#R1\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "</Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\" />"
            "<DigestValue></DigestValue></Reference></SignedInfo>"
            "<SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
            "</Signature>");
}

TEST(ZAVaDFeUtilTest, TemplateAlgorithmsIdAndEmptyUri) {
  // MD5 falls back to the SHA-1 algorithms, an empty identifier leaves the URI empty without a #,
  // and false leaves KeyInfo with no certificate data.
  const std::string md5 = MontarModeloAssinatura("", false, " Id=\"Ass1\"", TSSLDgst::dgstMD5);
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(md5.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Ass1\">", 0),
            0u);
  EXPECT_NE(md5.find("xmldsig#rsa-sha1\" />"), std::string::npos);
  EXPECT_NE(md5.find("xmldsig#sha1\" />"), std::string::npos);
  EXPECT_NE(md5.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(md5.find("<KeyInfo></KeyInfo>"), std::string::npos);
  const std::string s512 = MontarModeloAssinatura("x", false, "", TSSLDgst::dgstSHA512);
  EXPECT_NE(s512.find("xmldsig-more#rsa-sha512\" />"), std::string::npos);
  EXPECT_NE(s512.find("xmlenc#sha512\" />"), std::string::npos);
  EXPECT_EQ(MontarModeloAssinatura("x", false, "", TSSLDgst::dgstSHA1),
            MontarModeloAssinatura("x", false, "", TSSLDgst::dgstRMD160));
}

TEST(ZAVaDFeUtilTest, LocalizarURI) {
  const std::string xml =
      "<EnviarLote Id=\"L9\"><Rps><InfRps Id=\"R1\" x=\"2\"><N>1</N></InfRps></Rps></EnviarLote>";
  EXPECT_EQ(LocalizarURI(xml, "InfRps", ""), "R1");
  // With no element name the first Id in the text is taken, here that of EnviarLote; with no
  // attribute name, Id is assumed.
  EXPECT_EQ(LocalizarURI(xml, "", ""), "L9");
  EXPECT_EQ(LocalizarURI(xml, "InfRps", "x"), "2");
  EXPECT_EQ(LocalizarURI(xml, "Ausente", ""), "");
  // The element is there but has no Id: an empty result, not an exception.
  EXPECT_EQ(LocalizarURI("<InfRps><N>1</N></InfRps>", "InfRps", ""), "");
  // Single quotes are not recognised.
  EXPECT_THROW(LocalizarURI("<InfRps Id='R1'>", "InfRps", ""), EZAVaDFeException);
  try {
    LocalizarURI("<InfRps Id=\"R1>", "InfRps", "");
    FAIL();
  } catch (const EZAVaDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
  }
  try {
    LocalizarURI("<InfRps Id=R1>", "InfRps", "");
    FAIL();
  } catch (const EZAVaDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
  }
}

TEST(ZAVaDFeUtilTest, ContemAssinatura) {
  EXPECT_TRUE(ContemAssinatura("<a><Signature xmlns=\"x\"/></a>"));
  // The search is for the plain text of an opening bracket and the name in any letter case, so a
  // comment counts as well. A prefix such as ds: comes between the two and prevents the match.
  EXPECT_TRUE(ContemAssinatura("<a><!-- <signature --></a>"));
  EXPECT_TRUE(ContemAssinatura("<ds:a><SIGNATURE/>"));
  EXPECT_FALSE(ContemAssinatura("<ds:Signature/>"));
  EXPECT_FALSE(ContemAssinatura(""));
}

}  // namespace
