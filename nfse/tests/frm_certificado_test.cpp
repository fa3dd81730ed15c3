// The certificate dialog driven by a scripted user: what each button stores
// in "Pomerix.ini" and what the call returns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "dfe/ssl/dfe_ssl_class.h"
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
    // Defaults of the lists, each name with what it means here.
    EXPECT_EQ(f.Controle("cbSSLLib").Itens[f.Controle("cbSSLLib").Indice],
              "libWinCrypt (repositório PEM, libcurl, libxml2)");
    EXPECT_EQ(f.Controle("cbCryptLib").Itens[f.Controle("cbCryptLib").Indice], "cryWinCrypt (repositório PEM)");
    EXPECT_EQ(f.Controle("cbHttpLib").Itens[f.Controle("cbHttpLib").Indice], "httpWinHttp (libcurl)");
    EXPECT_EQ(f.Controle("cbXmlSignLib").Itens[f.Controle("cbXmlSignLib").Indice], "xsMsXml (libxml2)");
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
  const auto& icp = TCertificadosIcp::Obter();
  tv::certstore::ImportarPFX(store.Path(), ReadFile(icp.Pessoa.Pfx), icp.Pessoa.Senha.c_str());
  ui->Escolhas({0, -1, 1});
  std::string escolhido, aposCancelar, segundo;
  ui->RoteiroFormulario([&](TFormulario& f) {
    f.Clicar("tBtnCertificado");
    escolhido = f.Controle("EdtCertificado").Texto;
    f.Clicar("tBtnCertificado");  // the list cancelled: the edit keeps its choice
    aposCancelar = f.Controle("EdtCertificado").Texto;
    f.Clicar("tBtnCertificado");
    segundo = f.Controle("EdtCertificado").Texto;
    f.Enter();
  });
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  const auto& ofertas = ui->EscolhasOferecidas();
  ASSERT_EQ(ofertas.size(), 3u);
  ASSERT_EQ(ofertas[0].size(), 2u);
  // Each line tells its holder's document, so that certificates differ by more than a serial.
  const std::string linhas = ofertas[0][0] + "\n" + ofertas[0][1];
  EXPECT_NE(linhas.find("EMPRESA TESTE"), std::string::npos) << linhas;
  EXPECT_NE(linhas.find("CNPJ 11.222.333/0001-81"), std::string::npos) << linhas;
  EXPECT_NE(linhas.find("CPF 111.444.777-35"), std::string::npos) << linhas;
  // The list opens on the certificate in use: none known at first ("ABC"), then the edit's.
  EXPECT_EQ(ui->EscolhasIniciais()[0], -1);
  EXPECT_EQ(ui->EscolhasIniciais()[1], 0);
  EXPECT_EQ(escolhido, ofertas[0][0].substr(0, ofertas[0][0].find(' ')));
  EXPECT_EQ(aposCancelar, escolhido);
  EXPECT_EQ(segundo, ofertas[0][1].substr(0, ofertas[0][1].find(' ')));
  EXPECT_EQ(s.Resultado, 0);
  EXPECT_EQ(Valor("NumeroSerie"), segundo);
}

// OK with nothing chosen is no confirmation: it says so and the dialog stays
// open, so that an empty choice cannot wipe the company's certificate.
TEST_F(FrmCertificado, OkSemCertificadoNaoConfirma) {
  WriteFile(Ini(), "[Certificado]\r\nNumeroSerie=ABC\r\nValidade=01/01/2030\r\n");
  bool aberto = false;
  ui->RoteiroFormulario([&](TFormulario& f) {
    f.Controle("EdtCertificado").Texto = "  ";
    f.Enter();
    aberto = f.Aberto();
    f.Esc();
  });
  const auto s = NFSeChamadas::SelecionarCertificado(Dir());
  EXPECT_TRUE(aberto);
  ASSERT_EQ(ui->Dialogos().size(), 1u);
  EXPECT_NE(ui->Dialogos()[0].Mensagem.find("Nenhum certificado escolhido"), std::string::npos);
  EXPECT_EQ(s.Resultado, 1);
  EXPECT_EQ(Valor("NumeroSerie"), "ABC");
  EXPECT_EQ(Valor("Validade"), "01/01/2030");
}

// A line of the list at three moments of one certificate's life.
TEST(FrmCertificadoLista, LinhaDizDocumentoEValidade) {
  TDadosCertificado d;
  d.NumeroSerie = "0A1B";
  d.RazaoSocial = "EMPRESA TESTE";
  d.CNPJ = "11222333000181";
  d.DataInicio = 46000;  // 09/12/2025
  d.DataVenc = 46365;    // 09/12/2026
  const struct {
    TDateTime agora;
    const char* marca;
  } casos[] = {{46100, ""}, {46366, " (VENCIDO)"}, {45999, " (AINDA NÃO VÁLIDO)"}};
  for (const auto& c : casos)
    EXPECT_EQ(TFrmCertificado::LinhaDaLista(d, c.agora),
              std::string("0A1B - EMPRESA TESTE - CNPJ 11.222.333/0001-81 - válido até 09/12/2026") + c.marca);
  d.CNPJ = "11144477735";
  EXPECT_NE(TFrmCertificado::LinhaDaLista(d, 46100).find(" - CPF 111.444.777-35 - "), std::string::npos);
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
