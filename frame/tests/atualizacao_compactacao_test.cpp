// TManipularArquivos' ZIP operations over the ZIP layer.
#include <gtest/gtest.h>

#include "frame/manipular_arquivos.h"
#include "frame/tests/atualizacao_teste.h"

using tv::testing::EscreverArquivo;
using tv::testing::LerArquivo;

// Packs two files from different folders and a path that does not exist, then unpacks the archive
// in three ways and checks where the contents land. Packing must still succeed despite the absent
// file. The folder part is not kept: a/um.txt comes back as um.txt directly in the target.
TEST(ManipularArquivosZip, PackAndUnpack) {
  const tv::testing::TPastaTeste pasta;
  const fs::path d = pasta.p;
  fs::create_directories(d / "a");
  EscreverArquivo(d / "a" / "um.txt", "um");
  EscreverArquivo(d / "dois.txt", "dois");
  const std::string zip = (d / "pacote.zip").string();
  EXPECT_TRUE(TManipularArquivos::CompactarArquivo(
      {(d / "a" / "um.txt").string(), (d / "dois.txt").string(), (d / "falta.txt").string()}, zip));

  struct {
    const char* caso;
    std::function<bool()> fazer;
    fs::path pasta;
  } casos[] = {
      {"DesCompactarAll cria a pasta", [&] { return TManipularArquivos::DesCompactarAll(zip, (d / "x" / "y").string()); },
       d / "x" / "y"},
      {"na pasta do destino", [&] { return TManipularArquivos::DesCompactarArquivo(zip, (d / "p" / "saida").string(), false); },
       d / "p"},
      {"em subpasta com o nome do destino",
       [&] { return TManipularArquivos::DesCompactarArquivo(zip, (d / "q" / "saida").string(), true); },
       d / "q" / "saida"},
  };
  // The last argument selects the folder: p/saida with false unpacks into p, q/saida with true
  // into q/saida itself. The target folders do not exist beforehand.
  for (const auto& c : casos) {
    EXPECT_TRUE(c.fazer()) << c.caso;
    EXPECT_EQ(LerArquivo(c.pasta / "um.txt"), "um") << c.caso;
    EXPECT_EQ(LerArquivo(c.pasta / "dois.txt"), "dois") << c.caso;
  }
  EXPECT_THROW(TManipularArquivos::DesCompactarAll((d / "falta.zip").string(), (d / "z").string()), Exception);
  // This file exists but is no ZIP, while the check above covers an absent archive.
  EXPECT_THROW(TManipularArquivos::DesCompactarAll((d / "dois.txt").string(), (d / "z").string()), Exception);
}
