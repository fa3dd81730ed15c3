// The certificate dialog driven by a scripted user: what each button stores
// in "Pomerix.ini" and what the call returns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "nfse/frm_certificado.h"
#include "nfse/nfse_chamadas.h"
#include "platform/certstore/certstore.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/ui.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TCertificadosIcp;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;
using tv::ui::TFormulario;

namespace {

struct FrmCertificado : ::testing::Test {
  TTempFolder pasta{"frm_certificado"};
  TTempFolder store{"frm_certificado_store"};
  std::shared_ptr<tv::ui::TScriptedUI> ui = std::make_shared<tv::ui::TScriptedUI>();
  std::shared_ptr<tv::ui::IUserInterface> anterior;
  std::string serial;

  void SetUp() override {
    const auto& icp = TCertificadosIcp::Obter();
    setenv("POMERIX_CERT_STORE", store.Path().c_str(), 1);
    tv::certstore::ImportarPFX(store.Path(), ReadFile(icp.Empresa.Pfx), icp.Empresa.Senha.c_str());
    serial = tv::testing::ValorOpenSsl(
        tv::testing::SaidaOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-noout", "-serial"}));
    anterior = tv::ui::Instalar(ui);
  }
  void TearDown() override {
    tv::ui::Instalar(anterior);
    unsetenv("POMERIX_CERT_STORE");
  }
  std::string Dir() const { return pasta.Path().string() + "/"; }
  fs::path Ini() const { return pasta.Path() / "Pomerix.ini"; }
  std::string Valor(const char* chave) const { return TIniFile(Ini()).ReadString("Certificado", chave, "(ausente)"); }
};

// "notAfter=Dec 26 20:00:00 2027 GMT" as dd/mm/yyyy.
std::string ValidadeOpenSsl(const fs::path& crt) {
  std::istringstream in(tv::testing::ValorOpenSsl(tv::testing::SaidaOpenSsl({"x509", "-in", crt.string(), "-noout",
                                                                              "-enddate"})));
  std::string mes, hora;
  int dia = 0, ano = 0;
  in >> mes >> dia >> hora >> ano;
  const std::string meses = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", dia, static_cast<int>(meses.find(mes) / 3 + 1), ano);
  return texto;
}

}  // namespace

TEST_F(FrmCertificado, CancelarDevolveUmEMantemOArquivo) {
  WriteFile(Ini(), "[Certificado]\r\nNumeroSerie=ABC\r\nValidade=01/01/2030\r\nCancel=s\r\n");
  ui->RoteiroFormulario([](TFormulario& f) {
    EXPECT_EQ(f.Titulo, "Selecione o Certificado Digital");
    EXPECT_EQ(f.Controle("EdtCertificado").Texto, "ABC");
    // Defaults of the lists: libWinCrypt, cryWinCrypt, httpWinHttp, xsMsXml.
    EXPECT_EQ(f.Controle("cbSSLLib").Itens[f.Controle("cbSSLLib").Indice], "libWinCrypt");
    EXPECT_EQ(f.Controle("cbXmlSignLib").Itens.size(), 5u);
    // The window manager's close is refused.
    EXPECT_FALSE(f.Fechar(tv::ui::TResultadoModal::Nenhum));
    EXPECT_TRUE(f.Aberto());
    f.Esc();
  });
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  EXPECT_EQ(s.Resultado, 1);
  EXPECT_EQ(*s.Textos[0], "");
  EXPECT_EQ(*s.Textos[1], "");
  EXPECT_EQ(Valor("NumeroSerie"), "ABC");
  EXPECT_EQ(Valor("Validade"), "01/01/2030");
  EXPECT_EQ(Valor("Cancel"), "(ausente)");
}

TEST_F(FrmCertificado, OkComCertificadoDoStore) {
  WriteFile(Ini(), "[Geral]\r\nCodigoMunicipio=0\r\n[Certificado]\r\nSSLLib=9\r\n");
  ::chmod(Ini().c_str(), 0640);
  ui->RoteiroFormulario([&](TFormulario& f) {
    EXPECT_EQ(f.Controle("cbSSLLib").Indice, 4);  // an index outside the list shows the default
    f.Controle("cbHttpLib").Indice = 3;
    f.Controle("EdtCertificado").Texto = serial;
    f.Enter();
  });
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  EXPECT_EQ(s.Resultado, 0);
  EXPECT_EQ(*s.Textos[0], serial);
  EXPECT_EQ(*s.Textos[1], ValidadeOpenSsl(TCertificadosIcp::Obter().Empresa.Crt));
  EXPECT_EQ(Valor("Validade"), *s.Textos[1]);
  EXPECT_EQ(Valor("SSLLib"), "4");
  EXPECT_EQ(Valor("HttpLib"), "3");
  EXPECT_EQ(Valor("Cancel"), "(ausente)");
  EXPECT_EQ(Valor("CodigoMunicipio"), "(ausente)");  // other sections stay as they were
  EXPECT_EQ(TIniFile(Ini()).ReadString("Geral", "CodigoMunicipio", ""), "0");
  struct stat st {};
  ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its rights

  // A serial typed by hand that names no certificate: kept, without validity.
  ui->RoteiroFormulario([](TFormulario& f) {
    f.Controle("EdtCertificado").Texto = "0102";
    f.Enter();
  });
  const auto t = NFSeChamadas::SelecionarCertificado(Dir());
  EXPECT_EQ(t.Resultado, 0);
  EXPECT_EQ(*t.Textos[0], "0102");
  EXPECT_EQ(*t.Textos[1], "");
}

TEST_F(FrmCertificado, BotaoDoSeletor) {
  WriteFile(Ini(), "[Certificado]\r\nNumeroSerie=ABC\r\n");
  ui->Escolhas({0, -1});
  ui->RoteiroFormulario([&](TFormulario& f) {
    f.Clicar("tBtnCertificado");
    EXPECT_EQ(f.Controle("EdtCertificado").Texto, serial);
    f.Clicar("tBtnCertificado");  // the picker cancelled empties the edit
    EXPECT_EQ(f.Controle("EdtCertificado").Texto, "");
    f.Enter();
  });
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  ASSERT_EQ(ui->EscolhasOferecidas().size(), 2u);
  EXPECT_NE(ui->EscolhasOferecidas()[0].at(0).find("EMPRESA TESTE"), std::string::npos);
  EXPECT_EQ(s.Resultado, 0);
  EXPECT_EQ(Valor("NumeroSerie"), "");
}

// A settings file that cannot be written: OK reports it and stays open,
// Cancelar reports it and closes, and the call answers cancelled. Root
// writes any file, so the user runs as nobody in a child process.
TEST_F(FrmCertificado, ArquivoSomenteLeituraNaoPrendeODialogo) {
  WriteFile(Ini(), "[Certificado]\r\nNumeroSerie=ABC\r\n");
  ::chmod(Ini().c_str(), 0444);
  ::chmod(pasta.Path().c_str(), 0555);
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    bool aberto = false;
    ui->RoteiroFormulario([&](TFormulario& f) {
      f.Enter();
      aberto = f.Aberto();
      f.Esc();
    });
    const auto s = NFSeChamadas::SelecionarCertificado(Dir());
    int falhas = 0;
    falhas += !aberto;
    falhas += s.Resultado != 1;
    falhas += ui->Dialogos().size() != 2;  // both errors shown
    for (const auto& d : ui->Dialogos()) falhas += d.Mensagem.find("Pomerix.ini") == std::string::npos;
    ::_exit(falhas);
  }
  int status = 0;
  ::waitpid(filho, &status, 0);
  ::chmod(pasta.Path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(Ini()), "[Certificado]\r\nNumeroSerie=ABC\r\n");
}

TEST_F(FrmCertificado, SemNinguemParaClicarOConsoleCancela) {
  tv::ui::Instalar(nullptr);
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  EXPECT_EQ(s.Resultado, 1);
  EXPECT_EQ(TIniFile(Ini()).ReadString("Certificado", "Cancel", "(ausente)"), "(ausente)");
}
