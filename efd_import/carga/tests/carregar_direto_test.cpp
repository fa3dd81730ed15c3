// Block C's documents written straight from their lines (the loading's direct
// path) against the same documents through the tree and the writer's records:
// the same bytes, or the same failure, for every record code and layout of the
// fixtures, and for awkward values in every field the direct path writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "efd_import/leitor/c100_adiados.h"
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
#include "testing/temp_folder.h"

namespace {

using Linhas = std::vector<std::string>;

// The lines' bytes as the file holds them (no conversion), without line ends.
Linhas LerBytes(const std::filesystem::path& arquivo) {
  const std::string b = tv::testing::ReadFile(arquivo);
  Linhas r;
  for (size_t i = 0; i < b.size();) {
    size_t f = b.find('\n', i);
    if (f == std::string::npos) f = b.size();
    size_t g = f;
    if (g > i && b[g - 1] == '\r') --g;
    if (g > i) r.push_back(b.substr(i, g - i));
    i = f + 1;
  }
  return r;
}

std::string Codigo(const std::string& l) { return l.size() >= 5 ? l.substr(1, 4) : ""; }

Linhas Campos(const std::string& l) {
  Linhas r;
  size_t i = 1;
  while (i < l.size()) {
    size_t f = l.find('|', i);
    if (f == std::string::npos) f = l.size();
    r.push_back(l.substr(i, f - i));
    i = f + 1;
  }
  return r;
}

std::string Juntar(const Linhas& campos) {
  std::string l = "|";
  for (const std::string& c : campos) l += c + "|";
  return l;
}

// A file: its lines before block C's documents, the documents, the lines after.
struct TArquivo {
  Linhas antes, depois;
  std::vector<Linhas> documentos;
  TDateTime data = 0;

  explicit TArquivo(const Linhas& linhas) {
    for (const std::string& l : linhas) {
      const std::string c = Codigo(l);
      if (c == "C100") documentos.emplace_back();
      if (TC100Adiados::DoDocumento(c) && !documentos.empty())
        documentos.back().push_back(l);
      else
        (documentos.empty() ? antes : depois).push_back(l);
    }
    const Linhas r0000 = Campos(antes.at(0));
    const std::string& fim = r0000.at(4);  // DT_FIN, ddmmyyyy
    data = tv::testing::Dia(std::stoi(fim.substr(4)), std::stoi(fim.substr(2, 2)), std::stoi(fim.substr(0, 2)));
  }
  std::string Texto(const std::vector<Linhas>& docs) const {
    std::string t;
    for (const std::string& l : antes) t += l + "\r\n";
    for (const Linhas& d : docs)
      for (const std::string& l : d) t += l + "\r\n";
    for (const std::string& l : depois) t += l + "\r\n";
    if (depois.empty() || Codigo(depois.back()) != "9999") t += "|9999|1|\r\n";
    return t;
  }
};

struct TResultado {
  std::string bytes;  // or "falha: " and the message
  int prontas = 0;    // block C's lines written directly
};

// The program's run of `entrada`: the documents left in the file and read
// again in batches of one, on `trabalhadores` threads, directly or not.
TResultado Reescrever(const tv::testing::TTempFolder& pasta, const std::string& entrada, TDateTime data, bool direto,
                      int trabalhadores) {
  const std::filesystem::path arquivo = pasta.Path() / "entrada.txt";
  tv::testing::WriteFile(arquivo, entrada);
  TResultado r;
  try {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo.string();
    imp.AdiarC100 = true;
    imp.Trabalhadores = trabalhadores;
    imp.Importar(1, tv::EndOfTheMonth(data));
    std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();
    TZAVaSPEDFiscal escritor;
    EFDImportTeste::Configurar(escritor);
    std::vector<std::string> mensagens;
    escritor.Bloco_C()->OnError = [&](const std::string& m) { mensagens.push_back(m); };
    TTulvoSpedFiscalCarregar carga;
    carga.sped_fiscal = arvore.get();
    carga.ZAVaSPEDFiscal = &escritor;
    carga.LoteC100 = 1;
    carga.Trabalhadores = trabalhadores;
    carga.Direto = direto;
    carga.Carregar(1, tv::EndOfTheMonth(data));
    escritor.SetPath(pasta.Path().string());
    escritor.SetArquivo("saida.txt");
    escritor.SaveFileTXT();
    r.bytes = tv::testing::ReadFile(pasta.Path() / "saida.txt");
    for (const std::string& m : mensagens) r.bytes += "\nmensagem: " + m;
    r.prontas = escritor.Bloco_C()->LinhasProntas();
  } catch (const std::exception& e) {
    r.bytes = std::string("falha: ") + e.what();
  }
  return r;
}

std::filesystem::path FixturesEscritor() { return TV_FIXTURES_ESCRITOR; }

// The records the direct path writes.
bool Direto(const std::string& c) {
  for (const char* d : {"C100", "C101", "C170", "C190", "C191", "C195", "C197"})
    if (c == d) return true;
  return false;
}

// The documents of a file repeated `n` times, each with a number of its own;
// `soDiretos` keeps only the records the direct path writes.
std::vector<Linhas> Repetidos(const TArquivo& a, int n, bool soDiretos) {
  std::vector<Linhas> r;
  for (int i = 0; i < n; ++i)
    for (const Linhas& d : a.documentos) {
      Linhas doc;
      for (const std::string& l : d) {
        const std::string c = Codigo(l);
        if (soDiretos && !Direto(c)) continue;
        Linhas campos = Campos(l);
        if (c == "C100") campos.at(7) = std::to_string(1000 + i);  // NUM_DOC
        doc.push_back(Juntar(campos));
      }
      r.push_back(doc);
    }
  return r;
}

// Every document of `docs` after the first (an ordinary one), in one file, on
// both paths; a failure (a value the import or the loading refuses) is
// narrowed down, each half after the ordinary document. The direct path's lines.
int CompararDocumentos(const tv::testing::TTempFolder& pasta, const TArquivo& a, const std::vector<Linhas>& docs,
                       const std::vector<std::string>& nomes, const std::string& f) {
  int prontas = 0;
  std::function<void(size_t, size_t)> comparar = [&](size_t ini, size_t fim) {
    std::vector<Linhas> parte = {docs[0]};
    parte.insert(parte.end(), docs.begin() + static_cast<long>(ini), docs.begin() + static_cast<long>(fim));
    const std::string entrada = a.Texto(parte);
    const TResultado geral = Reescrever(pasta, entrada, a.data, false, 0);
    const TResultado direto = Reescrever(pasta, entrada, a.data, true, 0);
    ASSERT_EQ(direto.bytes, geral.bytes) << f << " " << nomes[ini] << (fim - ini > 1 ? " ..." : "");
    prontas += direto.prontas;
    if (geral.bytes.rfind("falha: ", 0) == 0 && fim - ini > 1) {
      comparar(ini, (ini + fim) / 2);
      comparar((ini + fim) / 2, fim);
    }
  };
  comparar(1, docs.size());
  return prontas;
}

// An ordinary document of the direct records, from the fixture's first one.
Linhas Ordinario(const TArquivo& a) {
  Linhas base;
  for (const std::string& l : a.documentos.at(0)) {
    const std::string c = Codigo(l);
    if ((c == "C100" && base.empty()) || (c != "C100" && Direto(c))) base.push_back(l);
  }
  if (!base.empty()) {
    Linhas c100 = Campos(base[0]);
    c100.at(5) = "00";  // COD_SIT: a regular document
    base[0] = Juntar(c100);
  }
  return base;
}

// Every layout's rewrite fixtures (every record code of its layout), the
// loaders' fixtures and the example: the documents as they are and with only
// the directly written records, on the writer's thread and on workers.
TEST(CarregarDireto, EveryLayoutAndRecordWritesTheGeneralPathsBytes) {
  tv::testing::TTempFolder pasta;
  std::vector<std::filesystem::path> fixtures;
  for (const auto& e : std::filesystem::directory_iterator(FixturesEscritor())) fixtures.push_back(e.path());
  std::sort(fixtures.begin(), fixtures.end());
  for (const char* f : {"efd_import/carga/tests/fixtures/carregar_016.txt", "efd_import/carga/tests/fixtures/carregar_015.txt",
                        "efd_import/carga/tests/fixtures/carregar_c600_016.txt", "examples/efd_exemplo.txt"})
    fixtures.push_back(tv::testing::SourcePath(f));
  ASSERT_GE(fixtures.size(), 40u);
  for (const auto& f : fixtures) {
    const TArquivo a(LerBytes(f));
    if (a.documentos.empty()) continue;
    for (bool soDiretos : {false, true}) {
      const std::string entrada = a.Texto(Repetidos(a, 3, soDiretos));
      for (int trabalhadores : {0, 2}) {
        const TResultado geral = Reescrever(pasta, entrada, a.data, false, trabalhadores);
        const TResultado direto = Reescrever(pasta, entrada, a.data, true, trabalhadores);
        EXPECT_EQ(geral.prontas, 0);
        ASSERT_EQ(direto.bytes, geral.bytes) << f << (soDiretos ? " (direct records only)" : "") << ", "
                                             << trabalhadores << " workers";
        // The fixtures "vazios" have a model 55 without its key: the writer reports it on the general path.
        if (soDiretos && trabalhadores == 0 && f.filename().string().find("vazios") == std::string::npos) {
          EXPECT_GT(direto.prontas, 0) << f;
        }
      }
    }
  }
}

// Values of every kind in every field the direct path writes, in a document
// of its own after an ordinary one, for layouts before and from 013 and
// periods before and from 2012 (the rates' masks).
TEST(CarregarDireto, AwkwardValuesInEveryFieldWriteTheGeneralPathsBytes) {
  const std::vector<std::string> valores = {
      "", "0", "00", "000", "0,00", "-0,00", "0,0000", "1", "01", "09", "2", "9", "012,50", "12,5", "12,50", "-12,50",
      "12,345", "12,355", "12,3456", "12,34567", "1,23456789", "12,50000", "0,000001", "99999999999,99",
      "999999999999,99", "137438953472,00", "-99999999999,9999", "1e3", " 12,50", "12,50 ", "5,", ",5", "-", "abc",
      "31012022", "29022022", "30121899", "1012022", "310120221",
      "28022023", "00012022", "15132022", "15002022", "15010000", "055", "55", "65", "A", "AB", "ABC", "ABCD", "ABCDE",
      "0123", "01234", " ", " x", "x ", "a\x01" "b", "\xC7\xC3O \xE9", "\x80\x81\x8D\x8F\x90\x9D\xA0\xFF",
      "12,50\xA0", "1,234567", "-0,000001", "000000000000000000001,5",
      // sixteen bytes and just over, in every reading sixteen bytes at a time
      "0,05", "0,5000", "-0,05", "0,00001", "12345678901,2345", "1234567890123,45", "1234567890,12345",
      "12345678901,12345", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ\x01", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xE9",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\x1F"};
  tv::testing::TTempFolder pasta;
  for (const char* f : {"escritor_001_zeros.txt", "escritor_012_forma.txt", "escritor_016_zeros.txt"}) {
    const TArquivo a(LerBytes(FixturesEscritor() / f));
    const Linhas base = Ordinario(a);
    ASSERT_EQ(Codigo(base.at(0)), "C100") << f;
    // One document per field and value; those the import refuses fail before
    // any writing, the same way on both paths, and are left out.
    std::vector<Linhas> docs = {base};
    std::vector<std::string> nomes = {"base"};
    for (size_t linha = 0; linha < base.size(); ++linha) {
      const size_t nCampos = Campos(base[linha]).size();
      for (size_t campo = 1; campo < nCampos; ++campo)
        for (const std::string& v : valores) {
          Linhas doc = base;
          Linhas campos = Campos(doc[linha]);
          campos[campo] = v;
          doc[linha] = Juntar(campos);
          try {
            TTulvoSpedFiscalImportar imp;
            imp.ImportarTexto(a.Texto({doc}), 1, tv::EndOfTheMonth(a.data));
          } catch (const std::exception&) {
            continue;
          }
          docs.push_back(doc);
          nomes.push_back(Codigo(base[linha]) + " field " + std::to_string(campo) + " \"" + v + "\"");
        }
    }
    ASSERT_GT(docs.size(), 1000u) << f;
    const int prontas = CompararDocumentos(pasta, a, docs, nomes, f);
    EXPECT_GT(prontas, static_cast<int>(docs.size())) << f;
  }
}

// Documents of other models in turn, their amounts zero: which of them the
// writer leaves empty follows each document's own model, not the one before.
TEST(CarregarDireto, ZerosOfDocumentsOfModelsInTurnWriteTheGeneralPathsBytes) {
  tv::testing::TTempFolder pasta;
  const TArquivo a(LerBytes(FixturesEscritor() / "escritor_016_zeros.txt"));
  Linhas c100 = Campos(Ordinario(a).at(0));
  for (size_t i = 11; i < c100.size(); ++i)
    if (i != 12 && i != 16) c100[i] = "0,00";  // (IND_PGTO, IND_FRT: codes)
  std::vector<Linhas> docs;
  std::vector<std::string> nomes;
  for (const char* modelo : {"55", "65", "01", "65", "65", "55", "01"}) {
    c100.at(4) = modelo;  // COD_MOD
    docs.push_back({Juntar(c100)});
    nomes.push_back(std::string("model ") + modelo);
  }
  EXPECT_GT(CompararDocumentos(pasta, a, docs, nomes, "escritor_016_zeros.txt"), 0);
}

// A document's lines in another order than the writer's (it writes a
// document's records by kind, each followed by its own): every line moved,
// and a copy of every line put, at every other place, on both paths.
TEST(CarregarDireto, LinesOutOfTheWritersOrderWriteTheGeneralPathsBytes) {
  tv::testing::TTempFolder pasta;
  for (const char* f : {"escritor_012_forma.txt", "escritor_016_zeros.txt"}) {
    const TArquivo a(LerBytes(FixturesEscritor() / f));
    const Linhas base = Ordinario(a);
    std::vector<Linhas> docs = {base};
    std::vector<std::string> nomes = {"base"};
    for (size_t de = 1; de < base.size(); ++de)
      for (size_t para = 1; para <= base.size(); ++para) {
        Linhas copia = base;
        copia.insert(copia.begin() + static_cast<long>(para), base[de]);
        docs.push_back(copia);
        nomes.push_back(Codigo(base[de]) + " copied to " + std::to_string(para));
        if (para == base.size() || para == de) continue;
        Linhas movida = base;
        movida.erase(movida.begin() + static_cast<long>(de));
        movida.insert(movida.begin() + static_cast<long>(para), base[de]);
        docs.push_back(movida);
        nomes.push_back(Codigo(base[de]) + " moved to " + std::to_string(para));
      }
    EXPECT_GT(CompararDocumentos(pasta, a, docs, nomes, f), 0) << f;
  }
}

// Every line of an ordinary document in other shapes than the writer's: no
// final "|" (the last field short, sixteen bytes or longer), a field missing
// or one more, an empty one more, only the code; on both paths. The lines
// without their final "|" are written directly (but those whose last field is
// empty: that field is then missing).
TEST(CarregarDireto, LinesOfOtherShapesWriteTheGeneralPathsBytes) {
  tv::testing::TTempFolder pasta;
  const auto semBarra = [](const Linhas& campos) {
    const std::string l = Juntar(campos);
    return l.substr(0, l.size() - 1);
  };
  const std::vector<std::pair<const char*, std::function<std::string(Linhas)>>> formas = {
      {"no final bar", [&](Linhas c) { return semBarra(c); }},
      {"no final bar, the last field of 16 bytes",
       [&](Linhas c) {
         c.back() = "ABCDEFGHIJKLMNOP";
         return semBarra(c);
       }},
      {"no final bar, the last field of 33 bytes",
       [&](Linhas c) {
         c.back() = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
         return semBarra(c);
       }},
      {"the last field missing",
       [&](Linhas c) {
         c.pop_back();
         return Juntar(c);
       }},
      {"the last field missing, no final bar",
       [&](Linhas c) {
         c.pop_back();
         return semBarra(c);
       }},
      {"a field more", [&](Linhas c) { return Juntar(c) + "x|"; }},
      {"a field more, no final bar", [&](Linhas c) { return Juntar(c) + "x"; }},
      {"an empty field more", [&](Linhas c) { return Juntar(c) + "|"; }},
      {"only the code", [&](Linhas c) { return "|" + c.at(0) + "|"; }},
      {"only the code, no final bar", [&](Linhas c) { return "|" + c.at(0); }},
  };
  for (const char* f : {"escritor_012_forma.txt", "escritor_016_zeros.txt"}) {
    const TArquivo a(LerBytes(FixturesEscritor() / f));
    const Linhas base = Ordinario(a);
    for (size_t forma = 0; forma < formas.size(); ++forma) {
      std::vector<Linhas> docs = {base};
      std::vector<std::string> nomes = {"base"};
      int diretos = 0;  // documents whose changed line is written directly
      for (size_t linha = 0; linha < base.size(); ++linha) {
        Linhas doc = base;
        doc[linha] = formas[forma].second(Campos(base[linha]));
        try {
          TTulvoSpedFiscalImportar imp;
          imp.ImportarTexto(a.Texto({doc}), 1, tv::EndOfTheMonth(a.data));
        } catch (const std::exception&) {
          continue;  // refused by the import on both paths
        }
        docs.push_back(doc);
        nomes.push_back(Codigo(base[linha]) + ": " + formas[forma].first);
        diretos += !Campos(base[linha]).back().empty();
      }
      const int prontas = CompararDocumentos(pasta, a, docs, nomes, f);
      if (forma == 0) {
        EXPECT_GE(prontas, diretos * static_cast<int>(base.size())) << f;
      }
    }
  }
}

}  // namespace

namespace {

// The fixture of layout 016 with one field of the first line of `codigo` set
// to `valor` (the field numbered as the layout does, the code being 1), its
// C100 in a second document, which the direct path may write.
std::string ComCampo(const TArquivo& a, const std::string& codigo, size_t campo, const std::string& valor) {
  TArquivo b = a;
  b.documentos = {a.documentos.at(0), a.documentos.at(0)};
  auto mudar = [&](Linhas& linhas) {
    for (std::string& l : linhas)
      if (Codigo(l) == codigo) {
        Linhas c = Campos(l);
        c.at(campo - 1) = valor;
        l = Juntar(c);
        return true;
      }
    return false;
  };
  if (!mudar(b.documentos[1]) && !mudar(b.antes)) {
    EXPECT_TRUE(mudar(b.depois)) << codigo;
  }
  return b.Texto(b.documentos);
}

// The output's first line of `codigo` after `n` of them.
std::string LinhaDe(const std::string& saida, const std::string& codigo, int n = 0) {
  for (size_t i = 0; (i = saida.find("|" + codigo + "|", i)) != std::string::npos; ++i)
    if ((i == 0 || saida[i - 1] == '\n') && n-- == 0) return saida.substr(i, saida.find('\r', i) - i);
  return "";
}

}  // namespace

// An empty amount or number of a record carried over is written empty, on
// both paths (the writer's own values keep its format: see the writer's tests).
TEST(ValoresLidos, EmptyAmountsAndCodesStayEmpty) {
  tv::testing::TTempFolder pasta;
  const TArquivo a(LerBytes(tv::testing::SourcePath("efd_import/carga/tests/fixtures/carregar_016.txt")));
  struct {
    const char* codigo;
    size_t campo;
  } casos[] = {{"C100", 15}, {"C100", 29}, {"C170", 24}, {"C190", 5}, {"0150", 8},
               {"0100", 14}, {"D100", 21}, {"E110", 3},  {"H010", 4}, {"C140", 7}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " field " + std::to_string(c.campo));
    const std::string entrada = ComCampo(a, c.codigo, c.campo, "");
    // The line changed (the second document's, for block C's): the same
    // line of the output has the field empty, the line before it not.
    int n = 0;
    while (!LinhaDe(entrada, c.codigo, n).empty() && !Campos(LinhaDe(entrada, c.codigo, n)).at(c.campo - 1).empty()) ++n;
    ASSERT_FALSE(LinhaDe(entrada, c.codigo, n).empty());
    for (bool direto : {false, true}) {
      const TResultado r = Reescrever(pasta, entrada, a.data, direto, 0);
      ASSERT_EQ(r.bytes.rfind("falha: ", 0), std::string::npos) << r.bytes;
      const Linhas saida = Campos(LinhaDe(r.bytes, c.codigo, n));
      ASSERT_GE(saida.size(), c.campo) << (direto ? "direct" : "general");
      EXPECT_EQ(saida[c.campo - 1], "") << (direto ? "direct: " : "general: ") << LinhaDe(r.bytes, c.codigo, n);
      if (n > 0) {
        EXPECT_NE(Campos(LinhaDe(r.bytes, c.codigo, n - 1)).at(c.campo - 1), "");
      }
    }
  }
}

// An amount beyond what the tree and the writer's fixed point give back
// unchanged is refused with its field; one within is written as it stood.
TEST(ValoresLidos, AmountsAtTheEdgesAreKeptOrRefusedNeverChanged) {
  tv::testing::TTempFolder pasta;
  const TArquivo a(LerBytes(tv::testing::SourcePath("efd_import/carga/tests/fixtures/carregar_016.txt")));
  struct {
    const char* codigo;
    size_t campo;
  } campos[] = {{"C100", 12}, {"D100", 15}, {"E110", 2}, {"H010", 6}};
  struct {
    const char* valor;
    bool mantido;
  } valores[] = {{"999999999999999,99", false},  {"922337203685477,5807", false}, {"922337203685477,56", false},
                 {"-922337203685477,5808", false}, {"922337203685478,00", false}, {"99999999999999999999", false},
                 {"123456789012345,67", false},   {"922337203685477,00", true},    {"-922337203685477,00", true},
                 {"123456789012345,00", true},    {"450359962737,04", true},       {"99999999999,99", true}};
  for (const auto& c : campos) {
    for (const auto& v : valores) {
      SCOPED_TRACE(std::string(c.codigo) + " " + v.valor);
      const std::string entrada = ComCampo(a, c.codigo, c.campo, v.valor);
      for (bool direto : {false, true}) {
        const TResultado r = Reescrever(pasta, entrada, a.data, direto, direto ? 2 : 0);
        if (v.mantido) {
          ASSERT_EQ(r.bytes.rfind("falha: ", 0), std::string::npos) << r.bytes;
          const int n = c.codigo == std::string("C100") ? 1 : 0;
          EXPECT_EQ(Campos(LinhaDe(r.bytes, c.codigo, n)).at(c.campo - 1), v.valor);
        } else {
          EXPECT_NE(r.bytes.find("O campo " + std::to_string(c.campo) + " tem o valor \"" + v.valor + "\""),
                    std::string::npos)
              << r.bytes.substr(0, 300);
        }
      }
    }
  }
}

// A code the loaders' converters would refuse fails at its line, on every path
// (a document's record checked by the first pass and read again by the workers too).
TEST(ValoresLidos, CodesTheConvertersRefuseFailAtTheirLine) {
  tv::testing::TTempFolder pasta;
  const TArquivo a(LerBytes(tv::testing::SourcePath("efd_import/carga/tests/fixtures/carregar_016.txt")));
  struct {
    const char* codigo;
    size_t campo;
    const char* valor;
    const char* motivo;
  } casos[] = {
      {"C140", 3, "07", "Registro C140, campo 2 (IND_TIT): o valor \"07\" não é um dos códigos do campo"},
      {"1500", 9, "11", "Registro 1500, campo 8 (COD_CONS): o valor \"11\" não é um dos códigos do campo"},
      {"C500", 29, " ", "Registro C500, campo 28 (FIN_DOCe): o valor \" \" não é um dos códigos do campo"},
      {"G125", 4, "XX", "Registro G125, campo 3 (TIPO_MOV): o valor \"XX\" não é um dos códigos do campo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    const std::string entrada = ComCampo(a, c.codigo, c.campo, c.valor);
    // The changed line as an editor counts it: the first where the file differs from the unchanged one.
    TArquivo b = a;
    b.documentos = {a.documentos.at(0), a.documentos.at(0)};
    const std::string antes = b.Texto(b.documentos);
    const size_t i = std::mismatch(antes.begin(), antes.end(), entrada.begin()).first - antes.begin();
    const int linha = 1 + static_cast<int>(std::count(antes.begin(), antes.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
    for (bool direto : {false, true}) {
      const TResultado r = Reescrever(pasta, entrada, a.data, direto, direto ? 2 : 0);
      EXPECT_EQ(r.bytes.rfind("falha: Falha ao importar a linha numero: " + std::to_string(linha) + ", texto: |" +
                                  c.codigo + "|",
                              0),
                0u)
          << r.bytes.substr(0, 300);
      EXPECT_NE(r.bytes.find(c.motivo), std::string::npos) << r.bytes.substr(0, 400);
    }
  }
}

// What the program does not carry is refused before anything is written,
// naming the record; what it carries comes back as the file had it.
TEST(ValoresLidos, RecordsNotCarriedAreRefusedAndC177IsCarriedInEveryState) {
  tv::testing::TTempFolder pasta;
  const TArquivo a(LerBytes(tv::testing::SourcePath("efd_import/carga/tests/fixtures/carregar_016.txt")));
  // A second C140 under one C100, and block B with a record.
  {
    TArquivo b = a;
    Linhas& doc = b.documentos.at(0);
    const auto c140 = std::find_if(doc.begin(), doc.end(), [](const std::string& l) { return Codigo(l) == "C140"; });
    ASSERT_NE(c140, doc.end());
    doc.insert(c140 + 1, *c140);
    const TResultado r = Reescrever(pasta, b.Texto(b.documentos), a.data, true, 0);
    EXPECT_NE(r.bytes.find("O registro C140 aparece mais de uma vez sob o mesmo registro pai"), std::string::npos)
        << r.bytes.substr(0, 300);
  }
  {
    TArquivo b = a;
    auto b001 = std::find_if(b.antes.begin(), b.antes.end(), [](const std::string& l) { return Codigo(l) == "B001"; });
    if (b001 == b.antes.end()) b001 = b.antes.insert(b.antes.end() - 1, "|B001|0|");  // before C001
    b.antes.insert(b001 + 1, "|B020|0|0|F001|SE|00|1|1||19032022|5300108|1,00|0|0|0|0|1,00|0|0|0,05||");
    const TResultado r = Reescrever(pasta, b.Texto(b.documentos), a.data, true, 0);
    EXPECT_NE(r.bytes.find("O registro B020 do bloco B (ISS do Distrito Federal) não é lido pelo programa"),
              std::string::npos)
        << r.bytes.substr(0, 300);
  }
  // C177 of a company outside Pernambuco, one per item, in documents the
  // first pass checks without keeping them (with and without workers).
  {
    TArquivo b = a;
    Linhas r0000 = Campos(b.antes.at(0));
    r0000.at(9) = "SP";
    b.antes.at(0) = Juntar(r0000);
    Linhas& doc = b.documentos.at(0);
    const auto c170 = std::find_if(doc.begin(), doc.end(), [](const std::string& l) { return Codigo(l) == "C170"; });
    const auto c177 = std::find_if(doc.begin(), doc.end(), [](const std::string& l) { return Codigo(l) == "C177"; });
    ASSERT_TRUE(c170 != doc.end() && c177 != doc.end());
    Linhas outro = Campos(*c170);
    outro.at(1) = "2";  // NUM_ITEM
    doc.insert(c177 + 1, {Juntar(outro), "|C177|INF2|"});
    b.documentos.push_back(doc);
    const std::string entrada = b.Texto(b.documentos);
    for (int trabalhadores : {0, 2}) {
      const TResultado r = Reescrever(pasta, entrada, a.data, true, trabalhadores);
      EXPECT_EQ(LinhaDe(r.bytes, "C177", 0), "|C177|INFITEM1|") << r.bytes.substr(0, 300);
      EXPECT_EQ(LinhaDe(r.bytes, "C177", 1), "|C177|INF2|");
      EXPECT_EQ(LinhaDe(r.bytes, "C177", 3), "|C177|INF2|");
    }
  }
}
