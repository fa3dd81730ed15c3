// Bad input as hosts and providers give it: every call ends with a clear
// result and message, writes nothing outside the host's configured folders
// and never crashes (the same tests run under AddressSanitizer).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_provedor_teste.h"
#include "testing/certs/certificados_teste.h"

namespace fs = std::filesystem;
using NFSeTeste::Icp;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TProvedorAbrasf2;
using tv::testing::ReadFile;
using tv::testing::TRespostaTeste;
using tv::testing::WriteFile;

namespace {

const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";

// A port on 127.0.0.1 that nobody listens on.
int PortaFechada() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// The company certificate and key written into a store as one PEM file:
// unchanged, with the key enciphered under a password the library is never
// given, without the key, or re-issued by the CA with a validity that ended
// yesterday or that begins tomorrow.
enum class TCertificado { Valido, ChaveCifrada, SemChave, Vencido, Futuro, Ausente };

std::string PemDoCertificado(TCertificado tipo) {
  const auto& e = Icp().Empresa;
  auto ler = [](const fs::path& p, auto leitor) {
    FILE* f = std::fopen(p.c_str(), "r");
    auto* r = leitor(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return r;
  };
  X509* x = ler(e.Crt, PEM_read_X509);
  EVP_PKEY* k = ler(e.Key, PEM_read_PrivateKey);
  if (tipo == TCertificado::Vencido || tipo == TCertificado::Futuro) {
    X509* ca = ler(Icp().Ca, PEM_read_X509);
    EVP_PKEY* caKey = ler(Icp().CaKey, PEM_read_PrivateKey);
    const bool vencido = tipo == TCertificado::Vencido;
    X509_gmtime_adj(X509_getm_notBefore(x), vencido ? -3 * 86400 : 86400);
    X509_gmtime_adj(X509_getm_notAfter(x), vencido ? -86400 : 365 * 86400);
    X509_set_issuer_name(x, X509_get_subject_name(ca));
    X509_sign(x, caKey, EVP_sha256());
    X509_free(ca);
    EVP_PKEY_free(caKey);
  }
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, x);
  if (tipo == TCertificado::ChaveCifrada)
    PEM_write_bio_PrivateKey(b, k, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>("outra-senha"));
  else if (tipo != TCertificado::SemChave)
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
  char* dados = nullptr;
  const long n = BIO_get_mem_data(b, &dados);
  std::string pem(dados, static_cast<size_t>(n));
  BIO_free(b);
  X509_free(x);
  EVP_PKEY_free(k);
  return pem;
}

// The provider refuses whatever RPS it gets.
const TRespostaTeste kRecusa = RespostaSoap(
    "<EnviarLoteRpsSincronoResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><ListaMensagemRetorno>"
    "<MensagemRetorno><Codigo>E160</Codigo><Mensagem>RPS recusado</Mensagem></MensagemRetorno>"
    "</ListaMensagemRetorno></EnviarLoteRpsSincronoResposta>");

struct TCaso {
  const char* nome;
  std::string rps;                // the RPS INI's bytes
  TCertificado certificado = TCertificado::Valido;
  TRespostaTeste resposta;
  bool portaFechada = false;
  std::string mensagem;           // a text output 6 holds
  bool enviado = true;            // false: nothing may reach the provider
};

}  // namespace

TEST(PomerixEntradasRuins, CadaUmaTemResultadoEMensagemClaros) {
  const std::string binario("\x00\xff\xfe\x01[RPS]\x00Numero=\x80\x81\r\n\x1b[0m\xff", 22);
  const std::string rps = ReadFile(kRpsExemplo);
  std::string codigosDesconhecidos = rps;
  for (const char* chave : {"NaturezaOperacao=1", "Status=0", "IssRetido=1", "Tipo=0"}) {
    const std::string k = chave;
    codigosDesconhecidos.replace(codigosDesconhecidos.find(k), k.size(), k.substr(0, k.find('=') + 1) + "999");
  }
  std::string semValor = rps;
  semValor.erase(semValor.find("ValorServicos="), semValor.find('\n', semValor.find("ValorServicos=")) + 1 - semValor.find("ValorServicos="));
  const TCaso casos[] = {
      // Nothing to send: refused before the provider is asked.
      {"RPS INI vazio", "", TCertificado::Valido, kRecusa, false, "Arquivo RPS sem o número do RPS", false},
      {"RPS INI binário", binario, TCertificado::Valido, kRecusa, false, "Arquivo RPS sem o número do RPS", false},
      {"RPS INI sem chaves", "[RPS]\r\n[Servico]\r\n", TCertificado::Valido, kRecusa, false,
       "Arquivo RPS sem o número do RPS", false},
      {"RPS INI sem valor dos serviços", semValor, TCertificado::Valido, kRecusa, false,
       "Arquivo RPS sem o valor dos serviços", false},
      {"códigos fora das enumerações", codigosDesconhecidos, TCertificado::Valido, kRecusa, false,
       "Codigo: E160\rRPS recusado"},
      {"certificado ausente", rps, TCertificado::Ausente, kRecusa, false, "não encontrado"},
      {"chave com senha desconhecida", rps, TCertificado::ChaveCifrada, kRecusa, false, "não pôde ser lida"},
      // It would go unpresented: the provider would get no client authentication.
      {"certificado sem a chave privada", rps, TCertificado::SemChave, kRecusa, false, "não tem a chave privada"},
      {"certificado vencido", rps, TCertificado::Vencido, kRecusa, false, "Certificado já expirou"},
      {"certificado válido só a partir de amanhã", rps, TCertificado::Futuro, kRecusa, false,
       "Certificado Digital ainda não é válido: " + tv::FormatDateTime("dd/mm/yyyy", tv::Now() + 1)},
      {"servidor responde lixo", rps, TCertificado::Valido, {200, std::string("\x01\x02lixo\xff<<>", 9), "text/xml"},
       false, "não retornou mensagens"},
      {"página HTML de erro", rps, TCertificado::Valido,
       {500, "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html"}, false, "Erro HTTP: 500"},
      {"porta fechada", rps, TCertificado::Valido, kRecusa, true, "Conexão com o Servidor falhou"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    NFSeTeste::TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), c.resposta}});
    const std::string url = c.portaFechada ? "https://127.0.0.1:" + std::to_string(PortaFechada()) : provedor.Url();
    PomerixTeste::THostComProvedor host(TProvedorAbrasf2(url).Texto(), "WebISSv2", false);
    if (c.certificado != TCertificado::Ausente) {
      WriteFile(host.store.Path() / "empresa.pem", PemDoCertificado(c.certificado));
      fs::permissions(host.store.Path() / "empresa.pem", fs::perms::owner_read | fs::perms::owner_write);
    }
    WriteFile(host.pasta / "rps.ini", c.rps);

    const auto r = host.Chamar("EnviarSincrono", (host.pasta / "rps.ini").string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0") << r[5];
    std::string saida6;
    for (size_t i = 5; i < r.size(); ++i) saida6 += (i > 5 ? "\n" : "") + r[i];
    EXPECT_FALSE(tv::Trim(saida6).empty());
    EXPECT_NE(saida6.find(c.mensagem), std::string::npos) << saida6;
    EXPECT_EQ(PomerixTeste::Linhas(host.Log()).size(), 1u) << host.Log();
    EXPECT_FALSE(fs::exists(host.pasta / "rps.ini"));
    // Empty input and a certificate the library refuses send nothing.
    if (!c.enviado || c.certificado != TCertificado::Valido) {
      EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
    }
    // Only the saving folder and the log were written.
    const std::set<std::string> doHost = {"host", "libPomerix.so", "Pomerix.ini", "Cidades.ini", "WebISSv2.ini",
                                          "Pomerix.log", "salvar"};
    for (const auto& e : fs::directory_iterator(host.pasta.Path()))
      EXPECT_TRUE(doHost.count(e.path().filename().string())) << e.path();
    EXPECT_EQ(std::distance(fs::directory_iterator(host.store.Path()), fs::directory_iterator()),
              c.certificado == TCertificado::Ausente ? 0 : 1);
  }
}

// An intermediary without its municipality: refused before sending where
// the provider's data version is 2.03 or 2.04, whose schemas require it;
// sent as before elsewhere.
TEST(PomerixEntradasRuins, IntermediarioSemMunicipioNaVersao204) {
  const std::string rps = ReadFile(kRpsExemplo) + "[Intermediario]\r\nRazaoSocial=Inter Ltda\r\nCpfCnpj=11444777000161\r\n";
  for (const auto& [versao, enviado] : {std::pair{"2.04", false}, {"2.02", true}}) {
    SCOPED_TRACE(versao);
    NFSeTeste::TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), kRecusa}});
    TProvedorAbrasf2 p(provedor.Url());
    p.Linhas["XML"] = std::string("VersaoDados=") + versao + "\n";
    PomerixTeste::THostComProvedor host(p.Texto(), "WebISSv2");
    WriteFile(host.pasta / "rps.ini", rps);
    const auto r = host.Chamar("EnviarSincrono", (host.pasta / "rps.ini").string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(r[5].find("Arquivo RPS sem o município do intermediário ([Intermediario] CodigoMunicipio)") !=
                  std::string::npos,
              !enviado)
        << r[5];
    EXPECT_EQ(provedor.servidor.Requisicoes().empty(), !enviado);
  }
}
