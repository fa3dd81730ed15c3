/*
 * Checks that Base64 coding and decoding undo each other, that line breaks are skipped and
 * malformed text refused, and that TSegredo stores, copies and wipes its text.
 */
#include <gtest/gtest.h>

#include "helpers/base64.h"
#include "helpers/segredo.h"

using namespace ZAVaUtil;

TEST(Base64, VetoresDaRfc4648) {
  const std::pair<const char*, const char*> casos[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [claro, codificado] : casos) {
    EXPECT_EQ(CodificarBase64(claro), codificado);
    std::string volta;
    EXPECT_TRUE(DecodificarBase64(codificado, volta)) << codificado;
    EXPECT_EQ(volta, claro);
  }
}

TEST(Base64, BytesQuaisquerEQuebrasDeLinha) {
  std::string todos;
  for (int i = 0; i < 256; ++i) todos += char(i);
  std::string cod = CodificarBase64(todos);
  std::string comQuebras = cod.substr(0, 64) + "\r\n" + cod.substr(64) + "\n";
  std::string volta;
  // Decoding must skip both the "\r\n" placed after 64 characters and the final "\n".
  ASSERT_TRUE(DecodificarBase64(comQuebras, volta));
  EXPECT_EQ(volta, todos);
  for (const char* ruim : {"Zm9v!", "Zg=a", "Zg===", "Z"}) {
    EXPECT_FALSE(DecodificarBase64(ruim, volta)) << ruim;
    // volta still held the 256 decoded bytes before the first bad text, so a failure must empty
    // it.
    EXPECT_TRUE(volta.empty());
  }
}

TEST(Segredo, GuardaTrocaELimpa) {
  TSegredo s;
  EXPECT_TRUE(s.Vazio());
  EXPECT_STREQ(s.c_str(), "");
  s.Atribuir("s3nh@");
  EXPECT_EQ(s.Texto(), "s3nh@");
  EXPECT_EQ(s.Tamanho(), 5u);
  TSegredo copia = s;
  // The copy owns its own buffer, so wiping s leaves it intact.
  s.Limpar();
  EXPECT_TRUE(s.Vazio());
  EXPECT_TRUE(copia == "s3nh@");
}
