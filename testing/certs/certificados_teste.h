#pragma once
// Test support: ICP-Brasil-style certificates made with the openssl command
// at test time, once per test program, in a private temporary folder: a CA,
// a company certificate (CNPJ in the subject and in the otherName
// 2.16.76.1.3.3), a person certificate (CPF only in the holder otherName
// 2.16.76.1.3.1), each as PEM files and as a password-protected PFX, and a
// server certificate for 127.0.0.1.
#include <filesystem>
#include <string>
#include <vector>

#include "testing/excecao.h"
#include "testing/temp_folder.h"

namespace tv::testing {

struct TCertificadoTeste {
  std::filesystem::path Crt, Key, Pfx;
  std::string Senha;
};

class TCertificadosIcp {
  // First: the folder exists before the members that name files in it.
  tv::testing::TTempFolder FRaiz{"tv_icp"};

 public:
  static const TCertificadosIcp& Obter();

  std::filesystem::path Pasta = FRaiz.Path();
  std::filesystem::path Ca, CaKey;
  TCertificadoTeste Empresa;  // CN=EMPRESA TESTE:11222333000181, serial with a high first bit
  TCertificadoTeste Pessoa;   // CN=FULANO DE TAL, CPF 11144477735 in 2.16.76.1.3.1
  TCertificadoTeste Servidor; // CN=127.0.0.1, IP:127.0.0.1, serverAuth

  // A new certificate signed by the CA: `subject` in openssl's "/K=V" form,
  // `extensoes` lines of an x509v3 extension file.
  TCertificadoTeste Emitir(const std::string& nome, const std::string& subject,
                           const std::string& extensoes, const std::string& serial = {}) const;

  TCertificadosIcp(const TCertificadosIcp&) = delete;
  TCertificadosIcp& operator=(const TCertificadosIcp&) = delete;

 private:
  TCertificadosIcp();
};

// Runs openssl with the arguments; raises on a non-zero exit.
void ExecutarOpenSsl(std::vector<std::string> args);
// Runs openssl and returns its standard output.
std::string SaidaOpenSsl(std::vector<std::string> args);
// Runs a program found in PATH; its exit status and output (stdout only).
int ExecutarPrograma(std::vector<std::string> argv, std::string& saida);

// The value after "=" of an "openssl x509 -serial"-style line, without the line end.
std::string ValorOpenSsl(const std::string& saida);

}  // namespace tv::testing
