// What the component sends for each operation, for every provider:
// preparacao/<provider>.txt. The component is set up as the service tests
// set it up (the provider's file an ABRASF version 2 file of its layout's
// version with every service on a loopback HTTPS server, the test company's
// certificate, the issuer's credentials) and each operation runs against
// that server, which records every request (method, path, SOAP action,
// content type, body: the envelope with the data part) and answers each
// with one ABRASF receipt; then again with a file that asks for every
// signature. The operation's
// result or exception is written after its requests. The signature values
// and the certificate, which come from keys made for each run, are masked.
#include <cctype>
#include <functional>
#include <memory>

#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse/tools/despejo_geral/despejo_geral.h"
#include "nfse/tools/despejo_geral/despejo_preenchimento.h"
#include "nfse/zava_nfse.h"
#include "nfse_model/nfse_classes.h"
#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"

namespace fs = std::filesystem;

namespace DespejoGeral {

namespace {

struct TOperacao {
  const char* Nome;
  bool ComRps;
  std::function<bool(TZAVaNFSe&)> Executar;
};

const std::vector<TOperacao>& Operacoes() {
  static const std::vector<TOperacao> kLista = {
      {"GerarLote", true, [](TZAVaNFSe& c) { return c.GerarLote("1"); }},
      {"Enviar", true, [](TZAVaNFSe& c) { return c.Enviar("1", false); }},
      {"EnviarSincrono", true, [](TZAVaNFSe& c) { return c.EnviarSincrono("1", false); }},
      {"TesteEnviar", true, [](TZAVaNFSe& c) { return c.TesteEnviar("1"); }},
      {"Gerar", true, [](TZAVaNFSe& c) { return c.Gerar("123", "1", false); }},
      {"ConsultarSituacao", false, [](TZAVaNFSe& c) { return c.ConsultarSituacao("PROT-1", "1"); }},
      {"ConsultarLoteRps", false, [](TZAVaNFSe& c) { return c.ConsultarLoteRps("1", "PROT-1"); }},
      {"ConsultarNFSeporRps", false,
       [](TZAVaNFSe& c) { return c.ConsultarNFSeporRps("123", "A", "1", "1", 3304557); }},
      {"ConsultarNFSe", false,
       [](TZAVaNFSe& c) {
         return c.ConsultarNFSe(tv::EncodeDate(2024, 5, 1), tv::EncodeDate(2024, 5, 31), "2024000000000123", 2,
                                "12345678909", "998877", "Intermediária S/A", "44555666000191", "5544", "E", "1");
       }},
      {"CancelarNFSe", true,
       [](TZAVaNFSe& c) { return c.CancelarNFSe("1", "2024000000000123", "Erro na emissão", "1", "VER-1"); }},
      {"SubstituirNFSe", true,
       [](TZAVaNFSe& c) { return c.SubstituirNFSe("1", "2024000000000123", "Erro na emissão"); }},
  };
  return kLista;
}

// The text between `abre`'s end and the next `fecha`, as "<mascarado>".
void MascararConteudo(std::string& s, const std::string& abre, const std::string& fecha) {
  for (size_t i = s.find(abre); i != std::string::npos; i = s.find(abre, i)) {
    const size_t ini = s.find('>', i);
    if (ini == std::string::npos) return;
    const size_t fim = s.find(fecha, ini);
    if (fim == std::string::npos) return;
    s.replace(ini + 1, fim - ini - 1, "<mascarado>");
    i = ini;
  }
}

// The digests of what holds an earlier signature (a batch over signed RPS),
// which a run's key changes with it.
void MascararDigestosSobreAssinaturas(std::string& s, const std::string& lt, const std::string& gt) {
  const size_t primeira = s.find(lt + "SignatureValue");
  const std::string abre = lt + "DigestValue" + gt, fecha = lt + "/";
  for (size_t i = s.find(abre, primeira == std::string::npos ? s.size() : primeira); i != std::string::npos;
       i = s.find(abre, i)) {
    const size_t ini = i + abre.size();
    const size_t fim = s.find(fecha, ini);
    if (fim == std::string::npos) return;
    s.replace(ini, fim - ini, "<mascarado>");
    i = ini;
  }
}

// The providers' own signatures (a base64 RSA value in "Assinatura..."
// elements); a short value there is a digest of the RPS and stays.
void MascararAssinaturasProprias(std::string& s, const std::string& lt, const std::string& gt) {
  const std::string abre = lt + "Assinatura";
  for (size_t i = s.find(abre); i != std::string::npos; i = s.find(abre, i + 1)) {
    const size_t ini = s.find(gt, i);
    if (ini == std::string::npos) return;
    const size_t fim = s.find(lt + "/", ini);
    if (fim == std::string::npos) return;
    const std::string valor = s.substr(ini + gt.size(), fim - ini - gt.size());
    if (valor.size() >= 170 &&
        valor.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") == std::string::npos)
      s.replace(ini + gt.size(), valor.size(), "<mascarado>");
  }
}

// The random boundary of a multipart body.
void MascararFronteiras(std::string& s) {
  const std::string sufixo = "_Pomerix_boundary";
  for (size_t i = s.find(sufixo); i != std::string::npos; i = s.find(sufixo, i + 1)) {
    size_t ini = i;
    while (ini > 0 && std::isxdigit(static_cast<unsigned char>(s[ini - 1]))) --ini;
    s.replace(ini, i - ini, "<fronteira>");
    i = ini + 11;
  }
}

// What a run's keys, certificate and chance make: the signature values, the
// certificate and its serial number, the digests over signatures, in plain
// and in escaped form, the providers' own signatures and the multipart
// boundaries.
std::string SemChaves(std::string s) {
  MascararFronteiras(s);
  MascararAssinaturasProprias(s, "<", ">");
  MascararAssinaturasProprias(s, "&lt;", "&gt;");
  MascararDigestosSobreAssinaturas(s, "<", ">");
  MascararDigestosSobreAssinaturas(s, "&lt;", "&gt;");
  for (const char* prefixo : {"", "ds:", "dsig:", "ns2:"})
    for (const char* tag : {"SignatureValue", "X509Certificate", "X509SerialNumber"}) {
      const std::string nome = std::string(prefixo) + tag;
      MascararConteudo(s, "<" + nome, "</" + nome + ">");
      MascararConteudo(s, "&lt;" + nome, "&lt;/" + nome + "&gt;");
    }
  return s;
}

// The receipt every request gets: a batch received under protocol PROT-1.
tv::testing::TRespostaTeste Recibo() {
  return NFSeTeste::RespostaSoap(
      "<EnviarLoteRpsResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><NumeroLote>1</NumeroLote>"
      "<DataRecebimento>2024-05-17T10:00:00</DataRecebimento><Protocolo>PROT-1</Protocolo>"
      "</EnviarLoteRpsResposta>");
}

// With `assinar`, the provider's file asks for every signature it can.
std::unique_ptr<TZAVaNFSe> Componente(const TProvedor& p, const fs::path& pasta, const std::string& url, bool assinar) {
  NFSeTeste::TProvedorAbrasf2 arquivo(url);
  if (assinar)
    arquivo.Linhas["Assinar"] =
        "RPS=1\nLote=1\nURI=1\nConsSit=1\nConsLote=1\nConsNFSeRps=1\nConsNFSe=1\nCancelar=1\nRpsGerar=1\n"
        "LoteGerar=1\nSubstituir=1\nAbrirSessao=1\nFecharSessao=1\n";
  NFSeTeste::EscreverArquivos(pasta, p.Nome, arquivo.Texto());
  auto c = NFSeTeste::Componente();
  NFSeTeste::Carregar(*c, pasta);
  c->Configuracoes().Arquivos().SetPathSalvar((pasta / "salvar").string());
  c->SSL().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  c->SSL().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  c->SSL().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
  c->SSL().SetArquivoPFX(NFSeTeste::Icp().Empresa.Pfx.string());
  c->SSL().SetSenha(NFSeTeste::Icp().Empresa.Senha);
  c->Configuracoes().Geral().ConsultaLoteAposEnvio = false;
  TEmitenteConfNFSe& e = c->Configuracoes().Geral().Emitente();
  e.CNPJ = "11222333000181";
  e.InscMun = "123";
  e.RazSocial = "Empresa";
  e.WebUser = "usuario";
  e.WebSenha = NFSeTeste::kSenha;
  e.WebFraseSecr = NFSeTeste::kFrase;
  e.WebChaveAcesso = NFSeTeste::kChave;
  auto& param = e.DadosSenhaParams().Add();
  param.Param = "Frase";
  param.Conteudo = NFSeTeste::kParamSecreto;
  return c;
}

}  // namespace

void DespejarPreparacao(const TSaida& s, const std::vector<TProvedor>& provedores) {
  const NFSeTeste::TConfianca confianca;
  tv::testing::TServidorHttpsTeste servidor(NFSeTeste::Icp().Servidor.Crt, NFSeTeste::Icp().Servidor.Key,
                                            [](const tv::testing::TRequisicaoTeste&) { return Recibo(); });
  const std::string url = servidor.Base("127.0.0.1");
  for (const TProvedor& p : provedores) {
    std::string texto;
    for (const bool assinar : {false, true}) {
      const fs::path pasta = s.Temporaria() / "preparacao" / (p.Arquivo + (assinar ? "_assinada" : ""));
      fs::create_directories(pasta);
      const std::string passada = assinar ? " (assinada)" : "";
      std::unique_ptr<TZAVaNFSe> c;
      try {
        c = Componente(p, pasta, url, assinar);
      } catch (const std::exception& e) {
        texto += "== componente" + passada + "\nexceção: " + e.what() + "\n";
        continue;
      }
      for (const TOperacao& op : Operacoes()) {
        texto += std::string("== ") + op.Nome + passada + "\n";
        c->NotasFiscais().Clear();
        if (op.ComRps) {
          NotaFiscal& n = c->NotasFiscais().Add();
          PreencherCompleto(n.NFSe());
          n.NFSe().Prestador.Senha = NFSeTeste::kSenhaPrestador;
        }
        servidor.Retirar();  // what came before the operation is not its own
        std::string resultado;
        try {
          resultado = op.Executar(*c) ? "1" : "0";
        } catch (const std::exception& e) {
          resultado = std::string("exceção: ") + e.what();
        }
        const std::vector<tv::testing::TRequisicaoTeste> pedidos = servidor.Retirar();
        for (size_t i = 0; i < pedidos.size(); ++i) {
          const tv::testing::TRequisicaoTeste& r = pedidos[i];
          texto += "pedido " + std::to_string(i + 1) + ": " + r.Metodo + " " + r.Caminho + "\n";
          texto += "  SOAPAction: " + r.Cabecalho("SOAPAction") + "\n";
          texto += SemChaves("  Content-Type: " + r.Cabecalho("Content-Type") + "\n" + Bloco(r.Corpo));
        }
        texto += "resultado: " + resultado + "\n";
      }
    }
    s.Escrever("preparacao/" + p.Arquivo + ".txt", ZAVaUtil::SubstituirTodas(texto, url, "<servidor>"));
  }
}

}  // namespace DespejoGeral
