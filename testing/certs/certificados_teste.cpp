/*
 * Creates a small certificate authority and the certificates it signs by running the openssl
 * command. Obter builds the whole set on its first call: the constructor makes the CA, then Emitir
 * issues each certificate in turn. The files live in one temporary folder that belongs to the
 * object, and later calls share them. A failing openssl command throws with its command line in
 * the message.
 */
#include "testing/certs/certificados_teste.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/process/process.h"

namespace tv::testing {

namespace fs = std::filesystem;

std::string ValorOpenSsl(const std::string& saida) {
  // "serial=8A1B" gives "8A1B". Without an '=', find returns npos, and npos + 1 wraps to 0, so the
  // whole text is kept.
  std::string s = saida.substr(saida.find('=') + 1);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int ExecutarPrograma(std::vector<std::string> argv, std::string& saida) {
  return tv::process::ExecutarCapturando(argv, saida, {.ProcurarNoPath = true});
}

void ExecutarOpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  // Quiet: key generation prints progress on standard error.
  if (tv::process::ExecutarEEsperar(args, {.ProcurarNoPath = true, .SemConsole = true}) != 0) {
    std::string linha;
    for (const auto& a : args) linha += a + " ";
    throw std::runtime_error("falhou: " + linha);
  }
}

// Unlike ExecutarOpenSsl, captures what the command prints, for tests that read a certificate's
// properties.
std::string SaidaOpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  std::string saida;
  if (ExecutarPrograma(args, saida) != 0) {
    std::string linha;
    for (const auto& a : args) linha += a + " ";
    throw std::runtime_error("falhou: " + linha);
  }
  return saida;
}

const TCertificadosIcp& TCertificadosIcp::Obter() {
  // Built once, on first use. If the constructor throws, the object does not count as built and
  // the next call tries again.
  static TCertificadosIcp c;
  return c;
}

// Works in three steps, each reading files that the previous one wrote: key and signing request,
// certificate signed by the CA, then the PFX. The file names come from `nome`, so using a name
// again overwrites the earlier certificate.
TCertificadoTeste TCertificadosIcp::Emitir(const std::string& nome, const std::string& subject,
                                           const std::string& extensoes,
                                           const std::string& serial) const {
  TCertificadoTeste c;
  c.Key = Pasta / (nome + ".key");
  c.Crt = Pasta / (nome + ".pem");
  c.Pfx = Pasta / (nome + ".pfx");
  c.Senha = "senha-" + nome;
  const fs::path csr = Pasta / (nome + ".csr"), ext = Pasta / (nome + ".ext");
  // -nodes leaves the key file unencrypted, so the steps that read it never stop to ask for a
  // passphrase.
  ExecutarOpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", c.Key.string(), "-out",
                   csr.string(), "-subj", subject, "-utf8"});
  tv::testing::WriteFile(ext, extensoes);
  std::vector<std::string> args = {"x509", "-req", "-in", csr.string(), "-CA", Ca.string(),
                                   "-CAkey", CaKey.string(), "-out", c.Crt.string(), "-days", "365",
                                   "-extfile", ext.string()};
  // Without a given serial openssl chooses one itself; a test that needs a known value passes it.
  if (serial.empty()) {
    args.push_back("-CAcreateserial");
  } else {
    args.push_back("-set_serial");
    args.push_back(serial);
  }
  ExecutarOpenSsl(args);
  // The PFX holds the certificate, its key and the CA certificate, so a reader gets the chain from
  // one file.
  ExecutarOpenSsl({"pkcs12", "-export", "-in", c.Crt.string(), "-inkey", c.Key.string(),
                   "-certfile", Ca.string(), "-out", c.Pfx.string(), "-passout",
                   "pass:" + c.Senha});
  return c;
}

// The CA has to come first, because Emitir signs with Ca and CaKey.
TCertificadosIcp::TCertificadosIcp() {
  Ca = Pasta / "ca.pem";
  CaKey = Pasta / "ca.key";
  ExecutarOpenSsl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", CaKey.string(),
                   "-out", Ca.string(), "-days", "3650", "-subj",
                   "/C=BR/O=ICP-Brasil/CN=AC TESTE RFB v5", "-addext",
                   "basicConstraints=critical,CA:TRUE", "-addext",
                   "keyUsage=critical,keyCertSign,cRLSign"});
  const std::string folha =
      "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment\n"
      "extendedKeyUsage=clientAuth,emailProtection\n";
  // The serial starts with byte 8A, whose top bit is set. DER integers are signed, so it is
  // encoded with a leading zero byte, a case that code handling serials must cope with.
  Empresa = Emitir("empresa", "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181",
                   folha + "subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181\n",
                   "0x8A1B2C3D4E5F");
  // Holder data: birth date (8), CPF (11), PIS (11), RG (15), issuer (6).
  Pessoa = Emitir("pessoa", "/C=BR/O=ICP-Brasil/CN=FULANO DE TAL",
                  folha + "subjectAltName=otherName:2.16.76.1.3.1;OCTETSTRING:"
                          "0101198011144477735000000000000000000000000000000000\n");
  // Has serverAuth only, while the other two have clientAuth. The alternative names cover the
  // loopback address and localhost, so a client can check the host name by either.
  Servidor = Emitir("servidor", "/CN=127.0.0.1",
                    "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                    "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
}

}  // namespace tv::testing
