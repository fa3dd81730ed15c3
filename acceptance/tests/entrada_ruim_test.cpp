// Damaged or foreign input, a read-only folder and a full disk: the run must
// never lose a byte of the input, and a run that cannot do its work must say
// why in Portuguese in the result file.
//
// Whatever the outcome, the input is checked byte for byte: after a failure
// it is still the only file under its own name; after a completed run it is
// the ".old" file beside the new one.
#include <algorithm>
#include <regex>

#include "frame/tulvo_util.h"
#include "platform/ini/ini_file.h"

#include "acceptance/tests/aceitacao.h"

namespace {

using namespace Aceitacao;

std::string TrocarPrimeira(std::string s, const std::string& de, const std::string& para) {
  const size_t p = s.find(de);
  if (p == std::string::npos) throw std::runtime_error("not in the base file: " + de);
  return s.replace(p, de.size(), para);
}

// The first line that starts with `inicio`, without its line break.
std::string PrimeiraLinha(const std::string& s, const std::string& inicio) {
  const size_t p = s.find("\r\n" + inicio) + 2;
  return s.substr(p, s.find("\r\n", p) - p);
}

// The base file: a generated retailer month of about 0.5 MiB.
const std::string& Base() { return Gerado(0.5, 11); }

struct TCaso {
  const char* nome;
  std::string (*conteudo)();
  // A piece the reason must contain (the Portuguese text of the failure); empty: any reason.
  const char* motivo;
  // The ERP branch: 1 keeps block K, 2 does not (no ERP query then stops a damaged file).
  int filial = 1;
};

void PrintTo(const TCaso& c, std::ostream* os) { *os << c.nome; }

const TCaso kCasos[] = {
    // The cut line reads its missing fields as empty; the file still lacks its end.
    {"TruncadoNoMeioDeUmaLinha", [] { return Base().substr(0, Base().size() * 6 / 10 + 7); },
     "o ultimo registro deve ser o 9999"},
    {"TruncadoNumaQuebraDeLinhaNoBlocoC",
     [] { return Base().substr(0, Base().find("\r\n", Base().size() / 2) + 2); }, "o ultimo registro deve ser o 9999"},
    {"TruncadoNumaQuebraDeLinhaFilialSemBlocoK",
     [] { return Base().substr(0, Base().find("\r\n", Base().size() / 2) + 2); }, "o ultimo registro deve ser o 9999",
     2},
    {"SemOsBlocos1E9", [] { return Base().substr(0, Base().find("|1001|")); }, "o ultimo registro deve ser o 9999"},
    {"SemALinha9999", [] { return Base().substr(0, Base().find("|9999|")); }, "o ultimo registro deve ser o 9999"},
    {"CamposAMais",
     [] {
       const std::string c190 = PrimeiraLinha(Base(), "|C190|");
       return TrocarPrimeira(Base(), c190, c190 + "99,99|");
     }, "campos, mais do que os"},
    {"RegistroDesconhecidoNumBlocoLido",
     [] {
       const std::string c190 = PrimeiraLinha(Base(), "|C190|");
       return TrocarPrimeira(Base(), c190, c190 + "\r\n|C777|1|2|3|");
     }, "Registro C777 desconhecido"},
    {"RegistroDeBlocoDesconhecido",
     [] {
       const std::string c190 = PrimeiraLinha(Base(), "|C190|");
       return TrocarPrimeira(Base(), c190, c190 + "\r\n|Z100|1|2|3|");
     }, "Registro Z100 desconhecido"},
    {"Utf8InvalidoAposMarcaUtf8",
     [] { return "\xEF\xBB\xBF" + TrocarPrimeira(Base(), "|PRODUTO 1 ", "|PRODUTO \xC3\x28\xFF "); }, "UTF-8 valido"},
    {"TextoQueNaoEEfd", [] { return std::string("codigo;descricao\r\n1;arroz\r\n2;feijao\r\n"); }, "nao e um arquivo EFD ICMS/IPI"},
    {"ArquivoBinario",
     [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR|\x01|\x02|", 21) + std::string(4000, '\x07'); }, "nao e um arquivo EFD ICMS/IPI"},
    // A text whose only "|" lines are a table's: no line of it is an EFD record.
    {"TextoComTabela",
     [] {
       return std::string("# Notas\n\nTexto qualquer.\n\n| Coluna | Outra |\n|---|---|\n| 1 | 2 |\n");
     }, "nao e um arquivo EFD ICMS/IPI: nenhuma linha e um registro EFD"},
    {"ArquivoVazio", [] { return std::string(); }, "nao e um arquivo EFD ICMS/IPI"},
    {"ArquivoVazioFilialSemBlocoK", [] { return std::string(); }, "nao e um arquivo EFD ICMS/IPI", 2},
    // Refused at the 0000 line, before the database is asked anything.
    {"LeiauteDepoisDo016", [] { return TrocarPrimeira(Base(), "|0000|016|", "|0000|018|"); },
     "Falha ao importar a linha numero: 1, texto: |0000|018|"},
    {"EfdContribuicoes",
     [] {
       return "|0000|006|0|||01012024|31012024|EMPRESA|11222333000181|SP|3550308||00|1|\r\n" +
              Base().substr(Base().find("\r\n") + 2);
     }, "e uma EFD-Contribuicoes (PIS/Pasep e Cofins), nao uma EFD ICMS/IPI"},
    {"Sem0000Primeiro", [] { return Base().substr(Base().find("\r\n") + 2); },
     "o primeiro registro deve ser o 0000, e e o 0001"},
    {"FilialQueOErpNaoTem", [] { return Base(); }, "A filial 9 nao existe no cadastro de filiais do ERP", 9},
    {"DataQueNaoEData",
     [] {
       const std::string c100 = PrimeiraLinha(Base(), "|C100|");
       std::string outra = c100;
       // DT_DOC, the ninth field, holds "1".
       size_t p = 0;
       for (int i = 0; i < 10; ++i) p = outra.find('|', p) + 1;
       outra.replace(p, outra.find('|', p) - p, "1");
       return TrocarPrimeira(Base(), c100, outra);
     }, "Registro C100, campo 9 (DT_DOC): o valor \"1\" nao e uma data valida"},
};

// The reason after the progress text, when it is an untranslated message of
// the class library or the runtime rather than the program's own text.
bool RazaoEmIngles(const std::string& motivo, const std::vector<tv::tools::TStatus>& status) {
  std::string razao = motivo;
  if (!status.empty() && razao.rfind(status.back().Texto + ": ", 0) == 0) razao.erase(0, status.back().Texto.size() + 2);
  static const std::regex ingles(
      "^('.*' is not a valid|Argument out of range|List index out of bounds|Invalid |std::|basic_string|vector|"
      "map::at|stoi|stod|Erro desconhecido)");
  return std::regex_search(razao, ingles);
}

class EntradaRuim : public TInstalacao, public ::testing::WithParamInterface<TCaso> {};

TEST_P(EntradaRuim, NadaSePerdeEOMotivoEClaro) {
  const TCaso& c = GetParam();
  const std::string entrada = c.conteudo();
  const auto r = Rodar(entrada, {}, c.filial);
  const std::string motivo = FAmb->Motivo();
  ASSERT_NE(motivo, "<nada>") << "no result file";
  // A failure's status and its reason on standard error, as in the result file.
  EXPECT_EQ(r.Saida, motivo.empty() ? 0 : 3) << r.Erro;
  if (!motivo.empty()) {
    EXPECT_NE(r.Erro.find("Erro: " + motivo + "\n"), std::string::npos) << r.Erro;
  }

  // The input, byte for byte, whatever happened.
  if (motivo.empty()) {
    EXPECT_EQ(ReadFile(FPastaEfd / "SPED.old"), entrada);
    EXPECT_EQ(ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
  } else {
    EXPECT_EQ(ReadFile(Entrada()), entrada);
    EXPECT_EQ(ArquivosEfd(), std::set<std::string>{"SPED.txt"});  // no ".old", no temporary file
  }

  const bool comMotivo = !motivo.empty() && !RazaoEmIngles(motivo, r.Status);
  const bool motivoEsperado = std::string(c.motivo).empty() || motivo.find(c.motivo) != std::string::npos;
  EXPECT_TRUE(comMotivo) << "a reason in Portuguese was expected; Motivo=\"" << motivo << "\"";
  EXPECT_TRUE(motivoEsperado) << "expected \"" << c.motivo << "\" in \"" << motivo << "\"";
}

INSTANTIATE_TEST_SUITE_P(Casos, EntradaRuim, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

class Ambiente : public TInstalacao {};

// The signature appended after |9999| (binary, with "|" and line breaks in
// it) is left out of the rewrite, and the progress says so.
TEST_F(Ambiente, ArquivoAssinadoEReescritoSemAAssinatura) {
  std::string assinatura = "SBRCAAEPDR";
  for (int i = 0; i < 600; ++i) assinatura += static_cast<char>((i * 37) % 256);
  assinatura += "|0000|016|\r\n|C100|\x01\x02|\n\xFF\xFE";
  const std::string entrada = Base() + assinatura;
  const auto r = Rodar(entrada);
  ASSERT_EQ(r.Saida, 0) << r.Erro;
  EXPECT_EQ(FAmb->Motivo(), "");
  EXPECT_EQ(ReadFile(FPastaEfd / "SPED.old"), entrada);
  const std::string novo = ReadFile(Entrada());
  EXPECT_EQ(novo.find("SBRCAAEPDR"), std::string::npos);
  EXPECT_EQ(novo.substr(novo.size() - 2), "\r\n");
  EXPECT_EQ(Linhas(novo).back().rfind("|9999|", 0), 0u);
  bool dito = false;
  for (const auto& s : r.Status) dito = dito || s.Texto.find("assinatura digital") != std::string::npos;
  EXPECT_TRUE(dito) << r.Erro;
}

// A key that did not encipher "SERVIDOR.INI" says so, before the input is read.
TEST_F(Ambiente, ChaveQueNaoDecifraOServidorIni) {
  // Another key, one that surely scrambles the user enciphered there.
  const std::string usuario = TIniFile(FAmb->PastaErp() / "SERVIDOR.INI").ReadString("PGSQL", "User", "");
  std::string chave;
  for (char c = 'a'; c <= 'z' && chave.empty(); ++c)
    if (!TTulvoUtil::TextoDecifrado(TTulvoUtil::Criptografia("D", usuario, std::string(68, c))))
      chave.assign(68, c);
  ASSERT_FALSE(chave.empty());
  WriteFile(FAmb->Configuracao(), "[Seguranca]\r\nChaveCriptografia=" + chave + "\r\n");
  fs::permissions(FAmb->Configuracao(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const auto r = Rodar(Base());
  EXPECT_EQ(r.Saida, 3) << r.Erro;
  EXPECT_NE(FAmb->Motivo().find("nao corresponde a de " + (FAmb->PastaErp() / "SERVIDOR.INI").string()),
            std::string::npos)
      << FAmb->Motivo();
  EXPECT_EQ(ReadFile(Entrada()), Base());
  EXPECT_EQ(ArquivosEfd(), std::set<std::string>{"SPED.txt"});
}

// A line that ends before its last fields (as older layouts' lines do) reads
// them as empty and is written with the layout's whole field list.
TEST_F(Ambiente, LinhaCurtaLeOsCamposQueFaltamComoVazios) {
  const std::string c170 = PrimeiraLinha(Base(), "|C170|");
  const std::string curta = c170.substr(0, c170.find('|', 20) + 1);
  const auto r = Rodar(TrocarPrimeira(Base(), c170, curta));
  ASSERT_EQ(r.Saida, 0) << r.Erro;
  EXPECT_EQ(FAmb->Motivo(), "");
  const std::string novo = ReadFile(Entrada());
  const size_t p = novo.find("\r\n" + curta);
  ASSERT_NE(p, std::string::npos);
  const std::string escrita = novo.substr(p + 2, novo.find("\r\n", p + 2) - p - 2);
  EXPECT_EQ(std::count(escrita.begin(), escrita.end(), '|'), std::count(c170.begin(), c170.end(), '|')) << escrita;
}

// Neither the temporary file nor the backup can be made: the run stops before touching the input.
TEST_F(Ambiente, PastaSomenteLeitura) {
  WriteFile(Entrada(), Base());
  fs::permissions(FPastaEfd, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto r = FAmb->RodarTulvoSped({"1", "2024-01-31", Entrada().string()});
  fs::permissions(FPastaEfd, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(r.Saida, 3) << r.Erro;
  EXPECT_EQ(FAmb->Motivo(),
            "Exportando arquivo: SPED.txt: Nao foi possivel criar arquivo temporario em " + FPastaEfd.string());
  EXPECT_EQ(ReadFile(Entrada()), Base());
  EXPECT_EQ(ArquivosEfd(), std::set<std::string>{"SPED.txt"});
}

// The ERP folder is read-only and the input elsewhere: the run cannot report,
// so it changes nothing, says why on standard error and exits 1; it leaves no
// success of its own.
TEST_F(Ambiente, PastaDoErpSomenteLeitura) {
  WriteFile(Entrada(), Base());
  const fs::path erp = FAmb->PastaErp();
  fs::remove(FAmb->Resultado());
  fs::permissions(erp, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto r = FAmb->RodarTulvoSped({"1", "2024-01-31", Entrada().string()});
  fs::permissions(erp, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(r.Saida, 1) << r.Erro;
  EXPECT_NE(r.Erro.find("Tulvo_Sped.ini"), std::string::npos) << r.Erro;
  EXPECT_FALSE(fs::exists(FAmb->Resultado()));
  EXPECT_EQ(ReadFile(Entrada()), Base());
  EXPECT_EQ(ArquivosEfd(), std::set<std::string>{"SPED.txt"});
}

// The ERP folder takes no new files but its result file is writable: an
// earlier success is overwritten by this run's outcome, never left standing.
TEST_F(Ambiente, PastaDoErpSomenteLeituraComResultadoGravavel) {
  WriteFile(Entrada(), std::string());
  WriteFile(FAmb->Resultado(), "[Geral]\r\nCodigo=-1\r\nMotivo=\r\n");
  const fs::path erp = FAmb->PastaErp();
  fs::permissions(erp, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto r = FAmb->RodarTulvoSped({"1", "2024-01-31", Entrada().string()});
  fs::permissions(erp, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(r.Saida, 3) << r.Erro;
  EXPECT_NE(FAmb->Motivo().find("nao e um arquivo EFD ICMS/IPI"), std::string::npos) << FAmb->Motivo();
  EXPECT_EQ(ReadFile(Entrada()), std::string());
}

// The disk fills while the new file is written (a file-size limit stands in
// for it): the half-written file goes, the input stays. With the default
// workers, and on one CPU in a file of several batches (block C's later
// batches written directly, on the writer's thread).
TEST_F(Ambiente, DiscoCheioDuranteAGravacao) {
  const struct {
    const char* nome;
    const std::string& entrada;
    std::vector<std::string> prefixo;
  } casos[] = {{"default workers", Base(), {}}, {"one CPU", Gerado(3, 11), {"taskset", "-c", "0"}}};
  for (const auto& c : casos) {
    tv::tools::TOpcoesRodar o;
    o.LimiteArquivo = c.entrada.size() / 2;
    o.Prefixo = c.prefixo;
    const auto r = Rodar(c.entrada, o);
    ASSERT_EQ(r.Saida, 3) << c.nome << ": " << r.Erro;
    const std::string motivo = FAmb->Motivo();
    EXPECT_EQ(motivo.rfind("Exportando arquivo: SPED.txt: Nao foi possivel gravar o arquivo \"" + FPastaEfd.string() +
                               "/.SPED.txt.tulvo-",
                           0),
              0u)
        << c.nome << ": " << motivo;
    EXPECT_EQ(ReadFile(Entrada()), c.entrada) << c.nome;
    EXPECT_EQ(ArquivosEfd(), std::set<std::string>{"SPED.txt"}) << c.nome;
  }
}

}  // namespace

// Bad arguments: the reason on standard error as in the result file, and the
// status that tells them from a failed run.
TEST_F(Ambiente, ArgumentosRuinsDizemPorQue) {
  WriteFile(Entrada(), Base());
  const struct {
    std::vector<std::string> argumentos;
    std::string motivo;
  } casos[] = {
      {{}, "Filial nao informada"},
      {{"1", "2024-01-31", FPastaEfd.string()}, "O arquivo (" + FPastaEfd.string() + ") e uma pasta, nao um arquivo"},
  };
  for (const auto& c : casos) {
    const auto r = FAmb->RodarTulvoSped(c.argumentos);
    EXPECT_EQ(r.Saida, 2) << r.Erro;
    EXPECT_EQ(FAmb->Codigo(), "1");
    EXPECT_EQ(FAmb->Motivo(), c.motivo);
    EXPECT_NE(r.Erro.find("Erro: " + c.motivo + "\n"), std::string::npos) << r.Erro;
  }
  EXPECT_EQ(ReadFile(Entrada()), Base());
}
