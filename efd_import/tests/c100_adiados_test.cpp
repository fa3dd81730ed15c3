// Block C's documents left in the file by the importer and read again while
// block C is written: the rewritten file, or the failure, is the one the whole
// tree gives, for every record code under C100 and for the orders of lines
// the tree accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "efd_import/c100_adiados.h"
#include "efd_import/c100_conferencia.h"
#include "efd_import/carregar.h"
#include "efd_import/tests/efd_import_test_util.h"
#include "efd_import/tulvo_efd_importar.h"
#include "efd_writer/tests/test_support.h"
#include "efd_writer/zava_spedfiscal.h"
#include "helpers/date_time.h"
#include "testing/temp_folder.h"
#include "sped_model/sped_entities.h"
#include "testing/source_folder.h"

namespace {

const TDateTime kData = tv::EndOfTheMonth(ZAVaEFD::Data(2022, 3, 10));

std::filesystem::path Fonte(const std::string& relativo) {
  return tv::testing::SourcePath(relativo);
}

std::string Texto(const std::vector<std::string>& linhas) {
  std::string t;
  for (const std::string& l : linhas) t += l + "\r\n";
  return t;
}

// The import, loading and writing of `entrada` as the program does them; the
// new file's bytes, or "falha: " and the message. `ajustar` runs between the
// import and the writing; `trabalhadores` check the documents on the first pass.
std::string Reescrever(const efd_teste::TPastaTemp& pasta, const std::string& entrada, bool adiar, size_t lote,
                       bool* comAdiados = nullptr, const std::function<void()>& ajustar = nullptr,
                       int trabalhadores = -1) {
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  tv::testing::WriteFile(arquivo, entrada);
  try {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo.string();
    imp.AdiarC100 = adiar;
    imp.Trabalhadores = trabalhadores;
    imp.Importar(1, kData);
    std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();
    if (comAdiados) *comAdiados = arvore->Adiados != nullptr;
    if (adiar && arvore->Adiados) {
      // The tree holds no document.
      for (const Tspedf_regc001* c001 : arvore->spedf_regc001List) EXPECT_EQ(c001->spedf_regc100List.Count(), 0u);
    }
    if (ajustar) ajustar();
    TZAVaSPEDFiscal escritor;
    efdtest::Carregar(escritor, *arvore, kData, lote);
    escritor.SetPath(pasta.Caminho().string());
    escritor.SetArquivo("saida.txt");
    escritor.SaveFileTXT();
    return efd_teste::LerBytes(pasta.Caminho() / "saida.txt");
  } catch (const std::exception& e) {
    return std::string("falha: ") + e.what();
  }
}

// The fixture's lines with its C100 groups repeated `n` times (document numbers of their own).
std::vector<std::string> ComDocumentos(const std::vector<std::string>& linhas, int n) {
  std::vector<std::string> grupo, antes, depois;
  for (const std::string& l : linhas) {
    if (TC100Adiados::DoDocumento(efd_teste::CodigoDe(l)))
      grupo.push_back(l);
    else
      (grupo.empty() ? antes : depois).push_back(l);
  }
  std::vector<std::string> r = antes;
  for (int i = 0; i < n; ++i) {
    for (const std::string& l : grupo) {
      std::vector<std::string> campos = efd_teste::Campos(l);
      if (campos[0] == "C100") campos[7] = std::to_string(1000 + i);
      std::string nova = "|";
      for (const std::string& c : campos) nova += c + "|";
      r.push_back(nova);
    }
  }
  r.insert(r.end(), depois.begin(), depois.end());
  return r;
}

// Every record code under C100 (a line of each in the import fixture and in
// both layouts of the loaders' fixtures), and files of many documents read
// again in batches of several sizes.
TEST(C100Adiados, WritesWhatTheWholeTreeWrites) {
  efd_teste::TPastaTemp pasta;
  const std::vector<std::string> fixtures = {"efd_import/tests/data/todos_registros.efd",
                                             "efd_import/tests/fixtures/carregar_016.txt",
                                             "efd_import/tests/fixtures/carregar_015.txt",
                                             "efd_import/tests/fixtures/carregar_c600_016.txt",
                                             "examples/efd_exemplo.txt", "completo"};
  // The loaders' fixture of layout 016 with the records of every code under
  // C100 it lacks, taken from the import fixture, after its last document line.
  std::vector<std::string> completo = efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt"));
  {
    std::set<std::string> tem;
    size_t depois = 0;
    for (size_t i = 0; i < completo.size(); ++i)
      if (TC100Adiados::DoDocumento(efd_teste::CodigoDe(completo[i]))) {
        tem.insert(efd_teste::CodigoDe(completo[i]));
        depois = i + 1;
      }
    std::vector<std::string> extra;
    for (const std::string& l : efd_teste::LerLinhas(Fonte("efd_import/tests/data/todos_registros.efd")))
      if (TC100Adiados::DoDocumento(efd_teste::CodigoDe(l)) && !tem.count(efd_teste::CodigoDe(l))) extra.push_back(l);
    ASSERT_FALSE(extra.empty());
    completo.insert(completo.begin() + static_cast<long>(depois), extra.begin(), extra.end());
  }
  for (const std::string& f : fixtures) {
    std::vector<std::string> linhas = f == "completo" ? completo : efd_teste::LerLinhas(Fonte(f));
    if (efd_teste::CodigoDe(linhas.back()) != "9999") linhas.push_back("|9999|1|");  // an import fixture
    for (int n : {1, 5}) {
      const std::string entrada = Texto(ComDocumentos(linhas, n));
      const std::string inteiro = Reescrever(pasta, entrada, false, 0);
      if (f == "completo") {
        for (const char* c : {"|C180|", "|C181|", "|C185|", "|C186|"}) EXPECT_NE(inteiro.find(c), std::string::npos) << c;
      }
      // The import fixture of every code stops in the loading (a code no converter takes): that too must match.
      if (f.find("todos_registros") == std::string::npos) {
        ASSERT_EQ(inteiro.rfind("falha: ", 0), std::string::npos) << f << ": " << inteiro.substr(0, 300);
      }
      // The documents checked on the reading thread, and on a few workers.
      for (int trabalhadores : {0, 3})
        for (size_t lote : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}}) {
          bool comAdiados = false;
          EXPECT_EQ(Reescrever(pasta, entrada, true, lote, &comAdiados, nullptr, trabalhadores), inteiro)
              << f << " n=" << n << " lote=" << lote << " trabalhadores=" << trabalhadores;
          EXPECT_EQ(comAdiados, entrada.find("\n|C100|") != std::string::npos) << f;
        }
    }
  }
}

// Orders of lines the tree takes or refuses: the result is the same either way.
TEST(C100Adiados, UnusualOrdersGiveTheTreesResult) {
  const std::vector<std::string> base = ComDocumentos(efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt")), 3);
  auto posicao = [&](const std::vector<std::string>& l, const std::string& codigo, int n = 0) {
    for (size_t i = 0; i < l.size(); ++i)
      if (efd_teste::CodigoDe(l[i]) == codigo && n-- == 0) return i;
    return l.size();
  };
  struct TCaso {
    const char* nome;
    std::vector<std::string> linhas;
  };
  std::vector<TCaso> casos;
  {
    // A C170 after a C300: it still belongs to the last C100.
    std::vector<std::string> l = base;
    const size_t c170 = posicao(l, "C170", 2);
    const std::string linha = l[c170];
    l.erase(l.begin() + static_cast<long>(c170));
    l.insert(l.begin() + static_cast<long>(posicao(l, "C300")) + 1, linha);
    casos.push_back({"C170AposC300", l});
  }
  {
    // C001 again among the documents (the tree keeps one), and once more
    // after them with IND_MOV 1.
    std::vector<std::string> l = base;
    l.insert(l.begin() + static_cast<long>(posicao(l, "C100", 2)), "|C001|0|");
    casos.push_back({"C001Repetido", l});
    l.insert(l.begin() + static_cast<long>(posicao(l, "C300")), "|C001|1|");
    casos.push_back({"UltimoC001SemDados", l});
  }
  {
    // A record under C100 before any C100.
    std::vector<std::string> l = base;
    l.insert(l.begin() + static_cast<long>(posicao(l, "C100")), "|C190|000|5102|0|0|0|0|0|0|0|0||");
    casos.push_back({"C190AntesDoC100", l});
  }
  {
    // Documents before any C001.
    std::vector<std::string> l = base;
    l.erase(l.begin() + static_cast<long>(posicao(l, "C001")));
    casos.push_back({"SemC001", l});
  }
  {
    // A damaged item line, a line without the delimiter and an empty one among the documents.
    std::vector<std::string> l = base;
    const size_t c170 = posicao(l, "C170", 1);
    l.insert(l.begin() + static_cast<long>(c170), "");
    l.insert(l.begin() + static_cast<long>(c170), "sem delimitador");
    casos.push_back({"LinhasSemCampos", l});
    l[posicao(l, "C170", 2)] = "|C170|1|";
    casos.push_back({"C170Curto", l});
  }
  efd_teste::TPastaTemp pasta;
  for (const TCaso& c : casos) {
    const std::string entrada = Texto(c.linhas);
    const std::string inteiro = Reescrever(pasta, entrada, false, 0);
    for (int trabalhadores : {0, 3})
      for (size_t lote : {size_t{1}, size_t{2}})
        EXPECT_EQ(Reescrever(pasta, entrada, true, lote, nullptr, nullptr, trabalhadores), inteiro)
            << c.nome << " lote=" << lote << " trabalhadores=" << trabalhadores;
  }
}

// The first pass with the documents checked on worker threads reports what
// it reports with them checked as they are read: the same failure (the
// earliest line's, with its text and number), after the same status texts.
TEST(C100Adiados, WorkersGiveTheFirstFailureOfTheFile) {
  // Enough documents for many chunks of lines.
  const std::vector<std::string> base =
      ComDocumentos(efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt")), 400);
  auto posicao = [&](const std::vector<std::string>& l, const std::string& codigo, size_t n = 0) {
    for (size_t i = 0; i < l.size(); ++i)
      if (efd_teste::CodigoDe(l[i]) == codigo && n-- == 0) return i;
    ADD_FAILURE() << codigo << " " << n;
    return size_t{0};
  };
  // The line with its field `campo` (the code being field 0) replaced.
  auto trocar = [](std::vector<std::string>& l, size_t i, size_t campo, const std::string& valor) {
    std::vector<std::string> campos = efd_teste::Campos(l[i]);
    campos.at(campo) = valor;
    l[i] = "|";
    for (const std::string& c : campos) l[i] += c + "|";
  };
  struct TCaso {
    const char* nome;
    std::vector<std::string> linhas;
  };
  std::vector<TCaso> casos = {{"Inteiro", base}};
  for (auto [nome, n] : {std::pair{"ValorNoComeco", 1}, {"ValorNoMeio", 200}, {"ValorNoFim", 399}}) {
    std::vector<std::string> l = base;
    trocar(l, posicao(l, "C170", n), 6, "12x,5");  // VL_ITEM
    casos.push_back({nome, l});
  }
  {
    // A document's failure and a later one of block H: the document's comes first.
    std::vector<std::string> l = base;
    trocar(l, posicao(l, "H010"), 3, "abc");
    casos.push_back({"SoBlocoH", l});
    trocar(l, posicao(l, "C190", 300), 5, "1,2,3");
    casos.push_back({"DocumentoEBlocoH", l});
    // And one of block 0 before both.
    l.insert(l.begin() + 3, "|0999|x|");
    casos.push_back({"Bloco0Antes", l});
  }
  {
    // A record after block D belongs to the last document (its chunk is
    // checked once before the text changes, then again with the record).
    std::vector<std::string> l = base;
    l.insert(l.begin() + static_cast<long>(posicao(l, "D100")) + 1, "|C190|000|5102|0|0|0|0|0|0|0|0||");
    casos.push_back({"RegistroAposBlocoD", l});
    trocar(l, posicao(l, "D100") + 1, 5, "x");
    casos.push_back({"RegistroRuimAposBlocoD", l});
  }
  {
    // A 0000 again, with another layout, between a document's records: those
    // before it were read under the first layout (C177 has one field from
    // layout 013 on, two before), those after it under the second.
    std::vector<std::string> l = base;
    std::string outro = l[0];
    outro.replace(outro.find("|016|"), 5, "|012|");
    l.insert(l.begin() + static_cast<long>(posicao(l, "C177", 399)) + 1, outro);
    casos.push_back({"LeiauteTrocadoNoUltimoDocumento", l});
    l.insert(l.begin() + static_cast<long>(posicao(l, "C177", 399)) + 2, "|C177|C177T1|");
    casos.push_back({"RegistroDoLeiauteAnterior", l});
  }
  {
    // A record before any C100; documents without C001.
    std::vector<std::string> l = base;
    l.insert(l.begin() + static_cast<long>(posicao(l, "C100")), "|C190|000|5102|0|0|0|0|0|0|0|0||");
    casos.push_back({"RegistroAntesDoC100", l});
    l = base;
    l.erase(l.begin() + static_cast<long>(posicao(l, "C001")));
    casos.push_back({"SemC001", l});
    // A cut file whose last document fails.
    l = base;
    l.resize(posicao(l, "C990"));
    casos.push_back({"CortadoNoBlocoC", l});
    trocar(l, posicao(l, "C170", 399), 6, "x");
    casos.push_back({"CortadoComFalha", l});
  }
  efd_teste::TPastaTemp pasta;
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  // The failure (or the documents seen) and the status texts shown.
  auto importar = [&](int trabalhadores) {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo.string();
    imp.AdiarC100 = true;
    imp.Trabalhadores = trabalhadores;
    std::string r;
    imp.Progresso = [&](std::string_view t) { r.append(t).append("\n"); };
    try {
      imp.Importar(1, kData);
      const auto* adiados = dynamic_cast<const TC100Adiados*>(imp.sped_fiscal()->Adiados.get());
      r += "documentos: " + std::to_string(adiados ? adiados->Documentos() : 0);
    } catch (const std::exception& e) {
      r += std::string("falha: ") + e.what();
    }
    return r;
  };
  for (const TCaso& c : casos) {
    tv::testing::WriteFile(arquivo, Texto(c.linhas));
    const std::string sequencial = importar(0);
    const bool aceito = c.nome == std::string_view("Inteiro") || c.nome == std::string_view("RegistroAposBlocoD");
    EXPECT_NE(sequencial.find(aceito ? "documentos: 400" : "falha: "), std::string::npos) << c.nome << ": " << sequencial;
    for (int trabalhadores : {1, 3, -1}) EXPECT_EQ(importar(trabalhadores), sequencial) << c.nome << " " << trabalhadores;
  }
}

// The code of a line as the reading thread takes it without the split is
// the split's, in both encodings, or none (and the line is split).
TEST(C100Adiados, CodeWithoutTheSplit) {
  for (const char* l : {"|C170|1|x|", "|C100|", "|C1\xE9\xE9|1|", "|C1\xC3\xA9|caf\xC3\xA9|", "|C170", "C170|1|",
                        "||C170|", "|C17|0|", "|C1700|", "|C|70|", "", "|", "||||||"}) {
    const std::string_view linha(l);
    const std::string_view codigo = TConferenciaC100::CodigoDe(linha);
    for (bool ansi : {true, false}) {
      TDelimitador campos;
      const bool dividida = campos.Dividir(linha, ansi);
      if (!codigo.empty()) {
        ASSERT_TRUE(dividida && campos.Count() > 1) << l;
        EXPECT_EQ(campos.Item(1), codigo) << l;
        EXPECT_EQ(campos.Item(0), "") << l;
      } else {
        // Only lines whose code is no four bytes after a leading delimiter are left to the split.
        EXPECT_FALSE(dividida && campos.Count() > 2 && campos.Item(0).empty() && campos.Item(1).size() == 4) << l;
      }
    }
  }
}

// A file changed between the import and the writing of block C cannot be
// read again: the writing fails instead of writing other documents.
TEST(C100Adiados, AFileChangedBeforeTheWritingFails) {
  efd_teste::TPastaTemp pasta;
  const std::string entrada =
      Texto(ComDocumentos(efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt")), 3));
  const std::string r = Reescrever(pasta, entrada, true, 1, nullptr, [&] {
    tv::testing::WriteFile(pasta.Caminho() / "entrada.txt", entrada + "|9999|1|\r\n");
  });
  EXPECT_EQ(r.rfind("falha: O arquivo ", 0), 0u) << r.substr(0, 200);
  EXPECT_NE(r.find("foi alterado ou removido"), std::string::npos) << r.substr(0, 200);
}

// A UTF-8 file (its mark before the first line) is read again past the mark;
// UTF-16 lines have no byte offset in the file: the tree keeps the documents.
TEST(C100Adiados, MarkedFilesByTheirEncoding) {
  efd_teste::TPastaTemp pasta;
  const std::string texto =
      Texto(ComDocumentos(efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt")), 3));
  const std::string utf8 = "\xEF\xBB\xBF" + texto;
  bool comAdiados = false;
  EXPECT_EQ(Reescrever(pasta, utf8, true, 2, &comAdiados), Reescrever(pasta, utf8, false, 0));
  EXPECT_TRUE(comAdiados);

  std::string utf16 = "\xFF\xFE";
  for (char c : texto) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  comAdiados = true;
  const std::string inteiro = Reescrever(pasta, utf16, false, 0);
  EXPECT_EQ(Reescrever(pasta, utf16, true, 1, &comAdiados), inteiro);
  EXPECT_FALSE(comAdiados);
}

// A pipe cannot be read again: the tree keeps the documents.
TEST(C100Adiados, APipeKeepsTheDocumentsInTheTree) {
  efd_teste::TPastaTemp pasta;
  const std::string texto =
      Texto(ComDocumentos(efd_teste::LerLinhas(Fonte("efd_import/tests/fixtures/carregar_016.txt")), 2));
  const std::filesystem::path fifo = pasta.Caminho() / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread escritor([&] { tv::testing::WriteFile(fifo, texto); });
  std::unique_ptr<Tsped_fiscal> arvore;
  try {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = fifo.string();
    imp.AdiarC100 = true;
    imp.Importar(1, kData);
    arvore = imp.Liberar();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  escritor.join();
  ASSERT_TRUE(arvore);
  EXPECT_EQ(arvore->Adiados, nullptr);
  EXPECT_EQ(arvore->spedf_regc001List[0]->spedf_regc100List.Count(), 2u);
}

}  // namespace
