// Block C's C100 documents reach the writer in batches while it writes the
// block: the file is the one a whole copy gives, and no more than one batch of
// writer C100 records exists at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "efd_import/carga/carregar.h"
#include "efd_import/carga/tests/carga_test_util.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/zava_spedfiscal.h"
#include "helpers/date_time.h"
#include "sped_model/entidades/sped_entities.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"
#include "testing/source_folder.h"

namespace {

const TDateTime kData = tv::EndOfTheMonth(tv::testing::Dia(2022, 3, 10));

std::filesystem::path Fixture(const std::string& nome) {
  return tv::testing::SourcePath("efd_import/carga/tests/fixtures") / nome;
}

// The fixture of layout 016 with its one C100 group repeated `n` times, each
// with its own document number.
std::string ComDocumentos(int n) {
  std::vector<std::string> linhas = tv::testing::efd::LerLinhas(Fixture("carregar_016.txt"));
  std::vector<std::string> grupo, antes, depois;
  for (const std::string& l : linhas) {
    const std::string c = tv::testing::efd::CodigoDe(l);
    if (c.size() == 4 && c[0] == 'C' && c >= "C100" && c <= "C197")
      grupo.push_back(l);
    else
      (grupo.empty() ? antes : depois).push_back(l);
  }
  std::string texto;
  for (const std::string& l : antes) texto += l + "\r\n";
  for (int i = 0; i < n; ++i) {
    for (std::string l : grupo) {
      std::vector<std::string> campos = tv::testing::efd::Campos(l);
      if (campos[0] == "C100") campos[7] = std::to_string(1000 + i);  // NUM_DOC
      l = "|";
      for (const std::string& c : campos) l += c + "|";
      texto += l + "\r\n";
    }
  }
  for (const std::string& l : depois) texto += l + "\r\n";
  return texto;
}

struct Reescrita {
  std::unique_ptr<Tsped_fiscal> arvore;
  TZAVaSPEDFiscal escritor;

  // `ajustar` changes the tree between the import and the loading.
  Reescrita(const std::string& texto, size_t lote, const std::function<void(Tsped_fiscal&)>& ajustar = nullptr) {
    TTulvoSpedFiscalImportar imp;
    imp.ImportarTexto(texto, 1, kData);
    arvore = imp.Liberar();
    if (ajustar) ajustar(*arvore);
    EFDImportTeste::Carregar(escritor, *arvore, kData, lote);
  }
  std::string Gravar(const tv::testing::efd::TPastaTemp& pasta, const std::string& nome) {
    escritor.SetPath(pasta.Caminho().string());
    escritor.SetArquivo(nome);
    escritor.SaveFileTXT();
    return tv::testing::ReadFile(pasta.Caminho() / nome);
  }
};

int ContarC170(const TRegistroC001& c001) {
  int n = 0;
  for (int i = 0; i < c001.RegistroC100.Count(); ++i) n += c001.RegistroC100[i]->RegistroC170.Count();
  return n;
}

TEST(CarregarLote, BatchesWriteTheWholeCopysBytesWithOneBatchAlive) {
  const int kDocumentos = 7;
  const std::string texto = ComDocumentos(kDocumentos);
  tv::testing::efd::TPastaTemp pasta;
  const std::string inteiro = Reescrita(texto, 0).Gravar(pasta, "inteiro.txt");
  int c100 = 0;
  for (const std::string& l : tv::testing::efd::LerLinhas(pasta.Caminho() / "inteiro.txt"))
    c100 += tv::testing::efd::CodigoDe(l) == "C100";
  ASSERT_EQ(c100, kDocumentos);

  // 3 gives batches of 3, 3 and 1; 7 fills the first batch exactly; 8 never
  // needs the writer's source.
  for (size_t lote : {size_t{1}, size_t{3}, size_t{7}, size_t{8}}) {
    Reescrita r(texto, lote);
    TBloco_C& bloco = *r.escritor.Bloco_C();
    const TRegistroC001& c001 = *bloco.RegistroC001();
    const size_t primeiro = std::min<size_t>(lote, kDocumentos);
    EXPECT_EQ(static_cast<size_t>(c001.RegistroC100.Count()), primeiro) << lote;
    EXPECT_EQ(static_cast<bool>(bloco.FonteC100), lote <= kDocumentos) << lote;

    int chamadas = 0, vivosAntes = 0;
    size_t maiorLote = primeiro;
    if (bloco.FonteC100) {
      bloco.FonteC100 = [&, fonte = std::move(bloco.FonteC100)](TRegistroC001& r001) {
        ++chamadas;
        vivosAntes += r001.RegistroC100.Count() + ContarC170(r001);  // the previous batch is freed
        const bool mais = fonte(r001);
        maiorLote = std::max(maiorLote, static_cast<size_t>(r001.RegistroC100.Count()));
        EXPECT_EQ(ContarC170(r001), r001.RegistroC100.Count());  // children came with their document
        return mais;
      };
    }
    EXPECT_EQ(r.Gravar(pasta, "lote.txt"), inteiro) << lote;
    EXPECT_EQ(vivosAntes, 0) << lote;
    EXPECT_EQ(maiorLote, primeiro) << lote;
    const int esperadas = lote > kDocumentos ? 0 : (kDocumentos - 1) / static_cast<int>(lote) + 1;
    EXPECT_EQ(chamadas, esperadas) << lote;  // one per later batch, one that finds nothing
    EXPECT_FALSE(bloco.FonteC100) << lote;   // dropped with the tree's cursor
  }
  EXPECT_EQ(tv::testing::efd::Recontar(tv::testing::efd::LerLinhas(pasta.Caminho() / "lote.txt")), "");
}

TEST(CarregarLote, AFailureInALaterBatchStopsTheWritingWithTheLoadingsMessage) {
  const std::string texto = ComDocumentos(5);
  // A title type the converter refuses in the fourth document (the import
  // refuses it in a file: here it reaches the loading through the tree).
  const auto estragar = [](Tsped_fiscal& t) {
    t.spedf_regc001List[0]->spedf_regc100List[3]->spedf_regc140List[0]->ind_tit.Set(t.Arena(), "07");
  };
  std::string mensagem;
  try {
    Reescrita r(texto, 0, estragar);
  } catch (const Exception& e) {
    mensagem = e.Message();
  }
  ASSERT_NE(mensagem, "");

  tv::testing::efd::TPastaTemp pasta;
  Reescrita r(texto, 2, estragar);  // the fourth document is in the second batch
  try {
    r.Gravar(pasta, "saida.txt");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), mensagem);
  }
  EXPECT_FALSE(std::filesystem::exists(pasta.Caminho() / "saida.txt"));
  EXPECT_FALSE(r.escritor.Bloco_C()->FonteC100);
}

// Two opening records share the writer's single C001: the batches run across
// them in the tree's order.
TEST(CarregarLote, BatchesRunAcrossSeveralOpeningEntities) {
  auto montar = [](size_t lote, const tv::testing::efd::TPastaTemp& pasta, const std::string& nome) {
    std::string texto = ComDocumentos(3);
    // A second C001 with four more documents, right after the first's C100 groups.
    std::string extra = ComDocumentos(4);
    const size_t ini = extra.find("|C100|"), fim = extra.find("|C300|");
    const size_t pos = texto.find("|C300|");
    texto.insert(pos, "|C001|0|\r\n" + extra.substr(ini, fim - ini));
    Reescrita r(texto, lote);
    return r.Gravar(pasta, nome);
  };
  tv::testing::efd::TPastaTemp pasta;
  const std::string inteiro = montar(0, pasta, "inteiro.txt");
  EXPECT_EQ(montar(2, pasta, "lote2.txt"), inteiro);
  EXPECT_EQ(montar(3, pasta, "lote3.txt"), inteiro);
}

}  // namespace
