// The built library as a host sees it: its dynamic symbols, and a C host
// program copied with a copy of the library into a folder of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/win1252.h"
#include "nfse/tests/pomerix_host_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using PomerixTeste::Linhas;
using PomerixTeste::Rodar;
using PomerixTeste::THost;
using tv::testing::ReadFile;
using tv::testing::WriteFile;


TEST(PomerixBiblioteca, ExportaApenasAsQuatroChamadas) {
  std::set<std::string> nomes;
  for (const std::string& l : Linhas(Rodar("nm -D --defined-only '" + std::string(POMERIX_SO) + "'"))) {
    std::istringstream in(l);
    std::string endereco, tipo, nome;
    in >> endereco >> tipo >> nome;
    if (!nome.empty()) nomes.insert(nome);
  }
  EXPECT_EQ(nomes, (std::set<std::string>{"CancelarNFSe", "ConsultarNFSePorRPS", "EnviarSincrono",
                                          "SelecionarCertificado"}));
}

// The folder's entries, names only.
std::set<std::string> Conteudo(const fs::path& pasta) {
  std::set<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) nomes.insert(e.path().filename().string());
  return nomes;
}

TEST(PomerixBiblioteca, SemPomerixIniNadaELidoGravadoOuApagado) {
  THost host;
  host.Copiar("Cidades.ini");
  WriteFile(host.pasta / "rps.ini", ReadFile(fs::path(POMERIX_EXEMPLOS) / "rps.ini"));
  const auto antes = Conteudo(host.pasta.Path());
  const std::string falta = "Arquivo de configuração não encontrado: " + (host.pasta / "Pomerix.ini").string();
  const std::string rps = (host.pasta / "rps.ini").string();
  struct TCaso {
    const char* chamada;
    size_t mensagem;  // the message's line; the outputs before it are left alone or emptied
  };
  for (const TCaso& c : {TCaso{"EnviarSincrono", 5}, TCaso{"CancelarNFSe", 4}, TCaso{"ConsultarNFSePorRPS", 5}}) {
    SCOPED_TRACE(c.chamada);
    const auto r = host.Chamar(c.chamada, rps);
    ASSERT_EQ(r.size(), c.mensagem + 1);
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(r[c.mensagem], falta);
  }
  const auto s = host.Chamar("SelecionarCertificado");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "1");
  EXPECT_EQ(Conteudo(host.pasta.Path()), antes);  // no log, no saving folder, the RPS INI still there
}

TEST(PomerixBiblioteca, SemArquivoRpsNadaEEnviado) {
  THost host;
  for (const char* f : {"Pomerix.ini", "Cidades.ini", "WebISSv2.ini"}) host.Copiar(f);
  const std::string ausente = (host.pasta / "nao-existe.ini").string();
  const auto r = host.Chamar("EnviarSincrono", ausente);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i], "") << i;  // emptied on the failure path
  EXPECT_EQ(r[5], "Arquivo RPS não encontrado: " + ausente);
  EXPECT_EQ(Linhas(host.Log()).size(), 1u);
}

TEST(PomerixBiblioteca, OArquivoRpsEApagadoDepoisDeAberto) {
  THost host;
  for (const char* f : {"Pomerix.ini", "Cidades.ini", "WebISSv2.ini"}) host.Copiar(f);
  WriteFile(host.pasta / "rps.ini", "[RPS]\r\nNumero=1\r\n");
  const auto r = host.Chamar("EnviarSincrono", (host.pasta / "rps.ini").string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_NE(r[5], "");
  EXPECT_FALSE(fs::exists(host.pasta / "rps.ini"));
  // The password of the settings file never reaches the log.
  EXPECT_EQ(Linhas(host.Log()).size(), 1u);
  EXPECT_EQ(host.Log().find("segredo-de-teste"), std::string::npos);
}

TEST(PomerixBiblioteca, MunicipioDesconhecidoDaZeroComAMensagemEUmaLinhaDeLog) {
  THost host;
  host.Copiar("Cidades.ini");
  WriteFile(host.pasta / "Pomerix.ini", "[Geral]\r\nCodigoMunicipio=1234567\r\n");
  const auto r = host.Chamar("EnviarSincrono");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_EQ(r[5], "Código do Municipio [1234567] não Encontrado.");
  const std::string log = host.Log();
  const std::string esperado = tv::Utf8ToWin1252(" Código do Municipio [1234567] não Encontrado.\r\n");
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(^\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)" +
                                               std::regex_replace(esperado, std::regex(R"([.\[\]])"), R"(\$&)"))))
      << log;
}

// A settings file that names no municipality, or a municipality whose
// provider name is wrong, says what is wrong in which file.
TEST(PomerixBiblioteca, ConfiguracaoRuimDizOQueEEmQueArquivo) {
  using namespace std::string_literals;
  struct TCaso {
    const char* nome;
    std::string pomerix, cidades;  // the files' bytes; empty: the test data's Cidades.ini
    std::string mensagem;          // %P: the file's path
  };
  for (const TCaso& c : {
           TCaso{"Pomerix.ini binário", "\x7f" "ELF\x02\x01\x01\x00\x00\x00\xff\xfe[\x01]\x00\n"s, "",
                 "Arquivo de configuração sem nenhuma seção INI: %P/Pomerix.ini"},
           {"sem o município", "[Geral]\r\nUserWeb=u\r\n", "",
            "Arquivo de configuração sem o código do município ([Geral] CodigoMunicipio): %P/Pomerix.ini"},
           {"município que não é número", "[Geral]\r\nCodigoMunicipio=BH\r\n", "",
            "Arquivo de configuração com código do município inválido ([Geral] CodigoMunicipio): BH: %P/Pomerix.ini"},
           {"provedor inseguro", "[Geral]\r\nCodigoMunicipio=1111111\r\n", "[1111111]\r\nProvedor=../../WebISSv2\r\n",
            "Nome de provedor que não pode nomear um arquivo: \"../../WebISSv2\" em %P/Cidades.ini ([1111111] Provedor)"},
       }) {
    SCOPED_TRACE(c.nome);
    THost host;
    if (c.cidades.empty())
      host.Copiar("Cidades.ini");
    else
      WriteFile(host.pasta / "Cidades.ini", c.cidades);
    WriteFile(host.pasta / "Pomerix.ini", c.pomerix);
    const auto r = host.Chamar("EnviarSincrono");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    std::string esperado = c.mensagem;
    esperado.replace(esperado.find("%P"), 2, host.pasta.Path().string());
    EXPECT_EQ(r[5], esperado);
  }
}

TEST(PomerixBiblioteca, AsOutrasChamadasRespondemPeloQuadroComum) {
  THost host;
  host.Copiar("Cidades.ini");
  WriteFile(host.pasta / "Pomerix.ini", "[Geral]\r\nCodigoMunicipio=1234567\r\n");
  const auto c = host.Chamar("CancelarNFSe");
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], "0");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(c[i], "intocado") << i;  // not written on failure
  EXPECT_EQ(c[4], "Código do Municipio [1234567] não Encontrado.");
  const auto q = host.Chamar("ConsultarNFSePorRPS");
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0], "0");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(q[i], "intocado") << i;
  EXPECT_EQ(q[5], "Código do Municipio [1234567] não Encontrado.");
  // Only the issue call writes the log.
  EXPECT_EQ(host.Log(), "");
  // Nobody can click in a host without a desktop: the dialog cancels.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const auto s = host.Chamar("SelecionarCertificado");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "1");
  EXPECT_EQ(s[1], "");
  EXPECT_EQ(s[2], "");
}
