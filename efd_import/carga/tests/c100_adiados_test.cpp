// Block C's documents left in the file by the importer and read again while
// block C is written: the rewritten file, or the failure, is the one the whole
// tree gives, for every record code under C100 and for the orders of lines
// the tree accepts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "efd_import/leitor/c100_adiados.h"
#include "efd_import/leitor/c100_conferencia.h"
#include "efd_import/carga/carregar.h"
#include "efd_import/carga/tests/carga_test_util.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/zava_spedfiscal.h"
#include "helpers/date_time.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"
#include "testing/temp_folder.h"
#include "sped_model/entidades/sped_entities.h"
#include "testing/source_folder.h"

namespace {

const TDateTime kData = tv::EndOfTheMonth(tv::testing::Dia(2022, 3, 10));

std::filesystem::path Fonte(const std::string& relativo) {
  return tv::testing::SourcePath(relativo);
}

std::string Texto(const std::vector<std::string>& linhas) {
  std::string t;
  for (const std::string& l : linhas) t += l + "\r\n";
  return t;
}

// How Reescrever runs: the documents left in the file (`adiar`) and read
// again in batches of `lote` (0: all during the loading), the first pass's
// checks and the later batches on `trabalhadores` threads; `ajustar` runs
// between the import and the loading, `antesDeGravar` between the loading
// and the writing.
struct TOpcoes {
  bool adiar = true;
  size_t lote = 0;
  int trabalhadores = 0;
  bool* comAdiados = nullptr;
  std::function<void()> ajustar = nullptr;
  std::function<void(TZAVaSPEDFiscal&)> antesDeGravar = nullptr;
};

// The import, loading and writing of `entrada` as the program does them; the
// new file's bytes, or "falha: " and the message.
std::string Reescrever(const tv::testing::efd::TPastaTemp& pasta, const std::string& entrada, const TOpcoes& o) {
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  tv::testing::WriteFile(arquivo, entrada);
  try {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo.string();
    imp.AdiarC100 = o.adiar;
    imp.Trabalhadores = o.trabalhadores;
    imp.Importar(1, kData);
    std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();
    if (o.comAdiados) *o.comAdiados = arvore->Adiados != nullptr;
    if (o.adiar && arvore->Adiados) {
      // The tree holds no document.
      for (const Tspedf_regc001* c001 : arvore->spedf_regc001List) EXPECT_EQ(c001->spedf_regc100List.Count(), 0u);
    }
    if (o.ajustar) o.ajustar();
    TZAVaSPEDFiscal escritor;
    EFDImportTeste::Carregar(escritor, *arvore, kData, o.lote, o.trabalhadores);
    escritor.SetPath(pasta.Caminho().string());
    escritor.SetArquivo("saida.txt");
    if (o.antesDeGravar) o.antesDeGravar(escritor);
    escritor.SaveFileTXT();
    return tv::testing::ReadFile(pasta.Caminho() / "saida.txt");
  } catch (const std::exception& e) {
    return std::string("falha: ") + e.what();
  }
}

std::string Inteiro(const tv::testing::efd::TPastaTemp& pasta, const std::string& entrada) {
  return Reescrever(pasta, entrada, {.adiar = false});
}

// The fixture's lines with its C100 groups repeated `n` times (document numbers of their own).
std::vector<std::string> ComDocumentos(const std::vector<std::string>& linhas, int n) {
  std::vector<std::string> grupo, antes, depois;
  for (const std::string& l : linhas) {
    if (TC100Adiados::DoDocumento(tv::testing::efd::CodigoDe(l)))
      grupo.push_back(l);
    else
      (grupo.empty() ? antes : depois).push_back(l);
  }
  std::vector<std::string> r = antes;
  for (int i = 0; i < n; ++i) {
    for (const std::string& l : grupo) {
      std::vector<std::string> campos = tv::testing::efd::Campos(l);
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
  tv::testing::efd::TPastaTemp pasta;
  const std::vector<std::string> fixtures = {"efd_import/leitor/tests/data/todos_registros.efd",
                                             "efd_import/carga/tests/fixtures/carregar_016.txt",
                                             "efd_import/carga/tests/fixtures/carregar_015.txt",
                                             "efd_import/carga/tests/fixtures/carregar_c600_016.txt",
                                             "examples/efd_exemplo.txt", "completo"};
  // The loaders' fixture of layout 016 with the records of every code under
  // C100 it lacks, taken from the import fixture, after its last document line.
  std::vector<std::string> completo = tv::testing::efd::LerLinhas(Fonte("efd_import/carga/tests/fixtures/carregar_016.txt"));
  {
    std::set<std::string> tem;
    size_t depois = 0;
    for (size_t i = 0; i < completo.size(); ++i)
      if (TC100Adiados::DoDocumento(tv::testing::efd::CodigoDe(completo[i]))) {
        tem.insert(tv::testing::efd::CodigoDe(completo[i]));
        depois = i + 1;
      }
    std::vector<std::string> extra;
    for (const std::string& l : tv::testing::efd::LerLinhas(Fonte("efd_import/leitor/tests/data/todos_registros.efd")))
      if (TC100Adiados::DoDocumento(tv::testing::efd::CodigoDe(l)) && !tem.count(tv::testing::efd::CodigoDe(l))) extra.push_back(l);
    ASSERT_FALSE(extra.empty());
    completo.insert(completo.begin() + static_cast<long>(depois), extra.begin(), extra.end());
  }
  for (const std::string& f : fixtures) {
    std::vector<std::string> linhas = f == "completo" ? completo : tv::testing::efd::LerLinhas(Fonte(f));
    if (tv::testing::efd::CodigoDe(linhas.back()) != "9999") linhas.push_back("|9999|1|");  // an import fixture
    // 70 documents: batches that start between the places the reading keeps
    // (13) and batches that workers write in more than one part (40).
    for (int n : {1, 5, 70}) {
      if (n == 70 && f != "completo") continue;
      const std::string entrada = Texto(ComDocumentos(linhas, n));
      const std::string inteiro = Inteiro(pasta, entrada);
      if (f == "completo") {
        for (const char* c : {"|C180|", "|C181|", "|C185|", "|C186|"}) EXPECT_NE(inteiro.find(c), std::string::npos) << c;
      }
      // The import fixture of every code stops in the loading (a code no converter takes): that too must match.
      if (f.find("todos_registros") == std::string::npos) {
        ASSERT_EQ(inteiro.rfind("falha: ", 0), std::string::npos) << f << ": " << inteiro.substr(0, 300);
      }
      const std::vector<size_t> lotes =
          n == 70 ? std::vector<size_t>{13, 40} : std::vector<size_t>{0, 1, 2, 1000};
      for (size_t lote : lotes)
        for (int trabalhadores : {0, 3}) {
          bool comAdiados = false;
          EXPECT_EQ(Reescrever(pasta, entrada, {.lote = lote, .trabalhadores = trabalhadores, .comAdiados = &comAdiados}),
                    inteiro)
              << f << " n=" << n << " lote=" << lote << " trabalhadores=" << trabalhadores;
          EXPECT_EQ(comAdiados, entrada.find("\n|C100|") != std::string::npos) << f;
        }
    }
  }
}

// Orders of lines the tree takes or refuses: the result is the same either way.
TEST(C100Adiados, UnusualOrdersGiveTheTreesResult) {
  const std::vector<std::string> base = ComDocumentos(tv::testing::efd::LerLinhas(Fonte("efd_import/carga/tests/fixtures/carregar_016.txt")), 3);
  auto posicao = [&](const std::vector<std::string>& l, const std::string& codigo, int n = 0) {
    for (size_t i = 0; i < l.size(); ++i)
      if (tv::testing::efd::CodigoDe(l[i]) == codigo && n-- == 0) return i;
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
  tv::testing::efd::TPastaTemp pasta;
  for (const TCaso& c : casos) {
    const std::string entrada = Texto(c.linhas);
    const std::string inteiro = Inteiro(pasta, entrada);
    for (size_t lote : {size_t{1}, size_t{2}})
      for (int trabalhadores : {0, 3})
        EXPECT_EQ(Reescrever(pasta, entrada, {.lote = lote, .trabalhadores = trabalhadores}), inteiro)
            << c.nome << " lote=" << lote << " trabalhadores=" << trabalhadores;
  }
}

std::vector<std::string> Documentos016(int n) {
  return ComDocumentos(tv::testing::efd::LerLinhas(Fonte("efd_import/carga/tests/fixtures/carregar_016.txt")), n);
}

// The line of the `n`-th record `codigo` (from 0).
std::string& LinhaDe(std::vector<std::string>& linhas, const std::string& codigo, int n) {
  for (std::string& l : linhas)
    if (tv::testing::efd::CodigoDe(l) == codigo && n-- == 0) return l;
  throw std::runtime_error("sem " + codigo);
}

// Replaces field `campo` of a line.
void Trocar(std::string& linha, size_t campo, const std::string& valor) {
  std::vector<std::string> campos = tv::testing::efd::Campos(linha);
  campos.at(campo) = valor;
  linha = "|";
  for (const std::string& c : campos) linha += c + "|";
}

// The first pass with the documents checked on worker threads reports what
// it reports with them checked as they are read: the same failure (the
// earliest line's, with its text and number), after the same status texts.
TEST(C100Adiados, WorkersGiveTheFirstFailureOfTheFile) {
  // Enough documents for many chunks of lines.
  const std::vector<std::string> base = Documentos016(400);
  auto posicao = [&](const std::vector<std::string>& l, const std::string& codigo, size_t n = 0) {
    for (size_t i = 0; i < l.size(); ++i)
      if (tv::testing::efd::CodigoDe(l[i]) == codigo && n-- == 0) return i;
    ADD_FAILURE() << codigo << " " << n;
    return size_t{0};
  };
  struct TCaso {
    const char* nome;
    std::vector<std::string> linhas;
  };
  std::vector<TCaso> casos = {{"Inteiro", base}};
  for (auto [nome, n] : {std::pair{"ValorNoComeco", 1}, {"ValorNoMeio", 200}, {"ValorNoFim", 399}}) {
    std::vector<std::string> l = base;
    Trocar(LinhaDe(l, "C170", n), 6, "12x,5");  // VL_ITEM
    casos.push_back({nome, l});
  }
  {
    // A document's failure and a later one of block H: the document's comes first.
    std::vector<std::string> l = base;
    Trocar(LinhaDe(l, "H010", 0), 3, "abc");
    casos.push_back({"SoBlocoH", l});
    Trocar(LinhaDe(l, "C190", 300), 5, "1,2,3");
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
    Trocar(l[posicao(l, "D100") + 1], 5, "x");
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
    Trocar(LinhaDe(l, "C170", 399), 6, "x");
    casos.push_back({"CortadoComFalha", l});
  }
  tv::testing::efd::TPastaTemp pasta;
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
  // The workers split the lines of the file again: every kind of break, and
  // empty lines between documents' records (counted, not read).
  auto juntar = [](const std::vector<std::string>& linhas, int quebras) {
    static const char* const kQuebras[] = {"\r\n", "\n", "\r"};
    std::string t;
    for (size_t i = 0; i < linhas.size(); ++i) {
      t += linhas[i];
      if (quebras < 3) {
        t += kQuebras[quebras];
      } else {
        t += kQuebras[i % 3];
        if (i % 97 == 50) t += "\n";
      }
    }
    return t;
  };
  for (const TCaso& c : casos) {
    for (int quebras = 0; quebras < 4; ++quebras) {
      tv::testing::WriteFile(arquivo, juntar(c.linhas, quebras));
      const std::string sequencial = importar(0);
      const bool aceito = c.nome == std::string_view("Inteiro") || c.nome == std::string_view("RegistroAposBlocoD");
      EXPECT_NE(sequencial.find(aceito ? "documentos: 400" : "falha: "), std::string::npos)
          << c.nome << " " << quebras << ": " << sequencial;
      for (int trabalhadores : {1, 3, -1})
        EXPECT_EQ(importar(trabalhadores), sequencial) << c.nome << " " << quebras << " " << trabalhadores;
    }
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

// The workers' reads of their byte ranges go through this wrapper (the test
// program is linked with --wrap=pread): it can give fewer bytes than asked,
// be interrupted, fail or find the end of the file early.
enum class TPread { Normal, Curto, Interrompido, Falha, Fim };
std::atomic<TPread> gPread{TPread::Normal};
std::atomic<unsigned> gPreads{0};

}  // namespace

extern "C" ssize_t __real_pread(int fd, void* destino, size_t n, off_t posicao);
extern "C" ssize_t __wrap_pread(int fd, void* destino, size_t n, off_t posicao) {
  const unsigned chamada = gPreads++;
  switch (gPread.load()) {
    case TPread::Normal:
      break;
    case TPread::Curto:
      return __real_pread(fd, destino, std::min<size_t>(n, 5), posicao);
    case TPread::Interrompido:
      if (chamada % 2 == 0) {
        errno = EINTR;
        return -1;
      }
      return __real_pread(fd, destino, std::min<size_t>(n, 300), posicao);
    case TPread::Falha:
      errno = EIO;
      return -1;
    case TPread::Fim:
      return 0;
  }
  return __real_pread(fd, destino, n, posicao);
}

namespace {

// The workers read every document line from the file as the reading thread
// found it: the checks' result is the file's whatever pread gives at a time;
// a range that is no longer there, or no longer splits into the lines it
// had, fails as a changed file.
TEST(C100Adiados, WorkersReadTheirRangesFromTheFile) {
  tv::testing::efd::TPastaTemp pasta;
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  std::vector<std::string> linhas = Documentos016(30);
  const std::string bom = Texto(linhas);
  Trocar(LinhaDe(linhas, "C170", 20), 6, "12x,5");
  const std::string ruim = Texto(linhas);
  // Where a C170 in the middle lies, and its line break.
  size_t c170 = 0;
  for (int n = 0; n < 10; ++n) c170 = bom.find("\n|C170|", c170) + 1;
  const size_t quebra = bom.find("\r\n", c170);
  // The end of the last document line (a range ends there).
  size_t fimDocumentos = 0;
  {
    TLeitorLinhasEFD leitor(std::string_view(bom), true);
    for (std::string_view l; leitor.Proxima(l);)
      if (TC100Adiados::DoDocumento(TConferenciaC100::CodigoDe(l))) fimDocumentos = leitor.Posicao() + l.size();
  }
  struct TCaso {
    const char* nome;
    const std::string& bytes;
    TPread pread;
    std::function<void()> mudar;
    const char* esperado;  // nullptr: what a plain read of `bytes` gives
  };
  auto trocarBytes = [&](size_t pos, const char* novos) {
    std::FILE* f = std::fopen(arquivo.c_str(), "r+b");
    std::fseek(f, static_cast<long>(pos), SEEK_SET);
    std::fputs(novos, f);
    std::fclose(f);
  };
  const char* const kAlterado = "foi alterado ou removido";
  const std::vector<TCaso> casos = {
      {"Inteiro", bom, TPread::Normal, nullptr, "ok"},
      {"LeiturasCurtas", bom, TPread::Curto, nullptr, "ok"},
      {"Interrompidas", bom, TPread::Interrompido, nullptr, "ok"},
      {"FalhaRuimCurtas", ruim, TPread::Curto, nullptr, nullptr},
      {"FalhaRuimInterrompidas", ruim, TPread::Interrompido, nullptr, nullptr},
      {"ErroDeLeitura", bom, TPread::Falha, nullptr, kAlterado},
      {"FimAntes", bom, TPread::Fim, nullptr, kAlterado},
      {"Cortado", bom, TPread::Normal, [&] { std::filesystem::resize_file(arquivo, c170); }, kAlterado},
      {"CortadoCurtas", bom, TPread::Curto, [&] { std::filesystem::resize_file(arquivo, quebra + 1); }, kAlterado},
      // A range that ends in a break now: its last line is no longer the same.
      {"QuebraNoFimDoTrecho", bom, TPread::Normal, [&] { trocarBytes(fimDocumentos - 1, "\n"); }, kAlterado},
      {"CrNoFimDoTrecho", bom, TPread::Curto, [&] { trocarBytes(fimDocumentos - 1, "\r"); }, kAlterado},
      // Breaks moved inside a range: the line they make fails first.
      {"QuebraAMais", bom, TPread::Normal, [&] { trocarBytes(c170 + 3, "\n"); }, "Falha ao importar a linha"},
      {"QuebraAMenos", bom, TPread::Curto, [&] { trocarBytes(quebra, "  "); }, "Falha ao importar a linha"},
  };
  Tsped_fiscal raiz;
  Tspedf_reg0000* r0000 = raiz.New<Tspedf_reg0000>();
  r0000->cod_ver.Set(raiz.Arena(), "016");
  r0000->dt_fin = kData;
  // The checks of every document line of the file, as the reading thread
  // hands them over; "ok", or the failure.
  auto conferir = [&](const std::string& bytes, TPread pread, const std::function<void()>& mudar) {
    tv::testing::WriteFile(arquivo, bytes);
    const int fd = open(arquivo.c_str(), O_RDONLY);
    std::string r = "ok";
    try {
      TC100Adiados adiados(arquivo.string(), true, ',');
      TConferenciaC100 conferencia(2, true, ',', fd, adiados);
      TLeitorLinhasEFD leitor(std::string_view(bytes), true);
      std::string_view linha;
      for (int64_t i = 0; leitor.Proxima(linha); ++i) {
        const std::string_view reg = TConferenciaC100::CodigoDe(linha);
        if (TC100Adiados::DoDocumento(reg)) conferencia.Linha(reg, leitor.Posicao(), linha.size(), i, r0000);
      }
      // Every range is still to be read (the chunk is small).
      if (mudar) mudar();
      gPread = pread;
      conferencia.Concluir();
    } catch (const std::exception& e) {
      r = e.what();
    }
    gPread = TPread::Normal;
    close(fd);
    return r;
  };
  for (const TCaso& c : casos) {
    const std::string r = conferir(c.bytes, c.pread, c.mudar);
    if (c.esperado) {
      EXPECT_NE(r.find(c.esperado), std::string::npos) << c.nome << ": " << r;
    } else {
      EXPECT_NE(r.find("12x,5"), std::string::npos) << c.nome << ": " << r;
      EXPECT_EQ(r, conferir(c.bytes, TPread::Normal, nullptr)) << c.nome;
    }
  }
}

// A file changed after the first pass is read as the first reading of the
// documents found it: changed before the loading it fails; changed after
// (the first batch read), every later batch reads what the first reading
// reads, on workers too.
// `f` run in a child process whose own mount namespace has no /proc: 0 when
// it gives true, 1 when false, 2 when this system allows no such namespace.
int SemProc(const std::function<bool()>& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0)
      _exit(2);
    _exit(f() ? 0 : 1);
  }
  int estado = 0;
  if (pid < 0 || waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado)) return 1;
  return WEXITSTATUS(estado);
}

TEST(C100Adiados, AFileChangedBetweenThePasses) {
  tv::testing::efd::TPastaTemp pasta;
  const std::string entrada = Texto(Documentos016(20));
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  const std::function<void()> acrescentar = [&] { tv::testing::WriteFile(arquivo, entrada + "|9999|1|\r\n"); };
  const std::function<void()> substituir = [&] {
    tv::testing::WriteFile(pasta.Caminho() / "outro.txt", Texto(Documentos016(3)));
    std::filesystem::rename(pasta.Caminho() / "outro.txt", arquivo);
  };
  for (int trabalhadores : {0, 3}) {
    const std::string r = Reescrever(pasta, entrada, {.lote = 1, .trabalhadores = trabalhadores, .ajustar = acrescentar});
    EXPECT_EQ(r.rfind("falha: O arquivo ", 0), 0u) << r.substr(0, 200);
    EXPECT_NE(r.find("foi alterado ou removido"), std::string::npos) << r.substr(0, 200);
  }
  const std::string inteiro = Inteiro(pasta, entrada);
  for (const auto& mudar : {acrescentar, substituir})
    for (int trabalhadores : {0, 3})
      EXPECT_EQ(Reescrever(pasta, entrada,
                           {.lote = 2, .trabalhadores = trabalhadores, .antesDeGravar = [&](TZAVaSPEDFiscal&) { mudar(); }}),
                inteiro)
          << trabalhadores;
  // Without /proc the workers could only open the file by its name: the
  // writer's thread reads on alone, through its own opening.
  const int semProc = SemProc([&] {
    for (const auto& mudar : {acrescentar, substituir})
      if (Reescrever(pasta, entrada, {.lote = 2, .trabalhadores = 3, .antesDeGravar = [&](TZAVaSPEDFiscal&) { mudar(); }}) !=
          inteiro)
        return false;
    return true;
  });
  if (semProc == 2) GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(semProc, 0);
}

// Threads of this process now.
size_t Threads() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

// Block C's messages (a key missing in every document) come in document order,
// and a failure in a later batch's reading stops at the same place: the same
// message after the same messages, with workers or without. A code the
// copying would refuse fails the first pass at its line, before any message.
TEST(C100Adiados, MessagesAndLateFailuresAsOnTheWritersThread) {
  tv::testing::efd::TPastaTemp pasta;
  // Batches of 40 (workers write them in two parts); the failures are in the
  // second part of the third batch.
  std::vector<std::string> base = Documentos016(120);
  for (int i = 0; i < 120; ++i) Trocar(LinhaDe(base, "C100", i), 8, "");  // "(C-C100) Nota: ..."
  std::vector<std::string> conversao = base;
  Trocar(LinhaDe(conversao, "C140", 115), 2, "77");  // no such title type
  const std::filesystem::path arquivo = pasta.Caminho() / "entrada.txt";
  // The same bytes, size and time, but a damaged amount in a late document.
  const auto danificar = [&] {
    struct stat st {};
    ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
    std::string bytes = tv::testing::ReadFile(arquivo);
    std::vector<std::string> l = base;
    const std::string antes = Texto(l);
    std::string& c170 = LinhaDe(l, "C170", 118);
    const size_t p = c170.find("|17,5|");
    ASSERT_NE(p, std::string::npos);
    c170[p + 2] = 'x';
    bytes = Texto(l);
    ASSERT_EQ(bytes.size(), antes.size());
    tv::testing::WriteFile(arquivo, bytes);
    const timespec tempos[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0), 0);
  };
  struct TCaso {
    const char* nome;
    std::vector<std::string> linhas;
    std::function<void()> ajustar;
    const char* falha;  // part of the failure, "" for none
    size_t notas;       // C100 messages: the documents of the batches before the failing one
  };
  const std::vector<TCaso> casos = {{"mensagens", base, nullptr, "", 120},
                                    {"conversao", conversao, nullptr,
                                     "Registro C140, campo 2 (IND_TIT): o valor \"77\" não é um dos códigos", 0},
                                    {"leitura", base, danificar, "1x,5", 80}};
  for (const TCaso& c : casos) {
    std::vector<std::string> esperadas;
    std::string esperado;
    for (int trabalhadores : {0, 3}) {
      std::vector<std::string> mensagens;
      const size_t antes = Threads();  // a sanitizer may start one of its own
      size_t threads = 0;
      const std::string r = Reescrever(pasta, Texto(c.linhas),
                                       {.lote = 40, .trabalhadores = trabalhadores, .ajustar = c.ajustar,
                                        .antesDeGravar = [&](TZAVaSPEDFiscal& e) {
                                          e.SetOnError([&](const std::string& m) {
                                            mensagens.push_back(m);
                                            threads = std::max(threads, Threads());
                                          });
                                        }});
      // The workers wrote the later batches (seen from the messages they gave).
      EXPECT_EQ(threads > antes, trabalhadores > 0 && c.notas > 0) << c.nome;
      if (*c.falha) {
        EXPECT_EQ(r.rfind("falha: ", 0), 0u) << c.nome << ": " << r.substr(0, 200);
        EXPECT_NE(r.find(c.falha), std::string::npos) << c.nome << ": " << r.substr(0, 300);
      } else {
        EXPECT_EQ(r, Inteiro(pasta, Texto(c.linhas))) << c.nome;
      }
      if (trabalhadores == 0) {
        esperadas = mensagens;
        esperado = r;
        EXPECT_EQ(std::count_if(mensagens.begin(), mensagens.end(),
                                [](const std::string& m) { return m.rfind("(C-C100) Nota: ", 0) == 0; }),
                  static_cast<long>(c.notas))
            << c.nome;
      } else {
        EXPECT_EQ(mensagens, esperadas) << c.nome;
        EXPECT_EQ(r, esperado) << c.nome;
      }
    }
  }
}

// A write event or a C100 check sees every document written on the writer's
// thread: with workers asked for, the file is the one they give without.
TEST(C100Adiados, EventsAndChecksKeepTheWritersThread) {
  tv::testing::efd::TPastaTemp pasta;
  const std::string entrada = Texto(Documentos016(30));
  const std::vector<std::function<void(TZAVaSPEDFiscal&)>> ajustes = {
      [](TZAVaSPEDFiscal& e) { e.EventsBloco_C().OnWriteRegistroC170 = [](std::string& l) { l += "|X"; }; },
      [](TZAVaSPEDFiscal& e) {
        e.ChecksBloco_C().OnCheckRegistroC100 = [](TRegistroC100& r, bool& abortar) { abortar = r.NUM_DOC == "1017"; };
      }};
  for (const auto& ajuste : ajustes) {
    const std::string sem = Reescrever(pasta, entrada, {.lote = 2, .trabalhadores = 0, .antesDeGravar = ajuste});
    EXPECT_NE(sem, Inteiro(pasta, entrada));
    EXPECT_EQ(Reescrever(pasta, entrada, {.lote = 2, .trabalhadores = 3, .antesDeGravar = ajuste}), sem);
  }
}

// A UTF-8 file (its mark before the first line) is read again past the mark;
// UTF-16 lines have no byte offset in the file: the tree keeps the documents.
TEST(C100Adiados, MarkedFilesByTheirEncoding) {
  tv::testing::efd::TPastaTemp pasta;
  const std::string texto =
      Texto(ComDocumentos(tv::testing::efd::LerLinhas(Fonte("efd_import/carga/tests/fixtures/carregar_016.txt")), 3));
  const std::string utf8 = "\xEF\xBB\xBF" + texto;
  bool comAdiados = false;
  EXPECT_EQ(Reescrever(pasta, utf8, {.lote = 2, .trabalhadores = 3, .comAdiados = &comAdiados}), Inteiro(pasta, utf8));
  EXPECT_TRUE(comAdiados);

  std::string utf16 = "\xFF\xFE";
  for (char c : texto) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  comAdiados = true;
  const std::string inteiro = Inteiro(pasta, utf16);
  EXPECT_EQ(Reescrever(pasta, utf16, {.lote = 1, .comAdiados = &comAdiados}), inteiro);
  EXPECT_FALSE(comAdiados);
}

// A pipe cannot be read again: the tree keeps the documents.
TEST(C100Adiados, APipeKeepsTheDocumentsInTheTree) {
  tv::testing::efd::TPastaTemp pasta;
  const std::string texto =
      Texto(ComDocumentos(tv::testing::efd::LerLinhas(Fonte("efd_import/carga/tests/fixtures/carregar_016.txt")), 2));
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
