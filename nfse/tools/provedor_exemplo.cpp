// The loopback provider of the library's example: an ABRASF version 2
// municipality on https://127.0.0.1 with canned answers (the issue of RPS
// 12, its cancellation, the query by RPS), and a host folder set up for it:
// "Pomerix.ini", "Cidades.ini" and the provider file, a certificate store
// holding a company certificate made for the run, and the CA that signed
// the server's certificate. Serves until it receives SIGTERM or SIGINT.
// POMERIX_RESPOSTA_MB=N pads the answer to about N MB (a long
// service description in its NFS-e), for the memory measure.
//   pomerix_provedor_exemplo HOST_FOLDER
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "helpers/date_time.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "platform/certstore/certstore.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

std::string ListaNFSe(const std::string& raiz) {
  std::string t = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  t = ZAVaUtil::SubstituirTodas(t, "EnviarLoteRpsSincronoResposta", raiz);
  return t.substr(t.find("<" + raiz));
}

// The synchronous answer, its first NFS-e's description padded so that the
// answer holds about `mb` MB.
std::string RespostaSincrona(long mb) {
  std::string t = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  if (mb <= 0) return t;
  const std::string descricao = "Suporte &amp; manutenção";
  const size_t tamanho = size_t(mb) << 20;
  std::string longa;
  longa.reserve(tamanho);
  while (longa.size() < tamanho) longa += "Suporte e manutenção de sistemas, horas do mês. ";
  return ZAVaUtil::SubstituirTodas(t, descricao, longa);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: pomerix_provedor_exemplo PASTA_DO_HOST\n";
    return 2;
  }
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);  // before the server's thread starts
  try {
    const fs::path pasta = argv[1];
    const auto& icp = tv::testing::TCertificadosIcp::Obter();
    fs::copy_file(icp.Ca, pasta / "ca.pem", fs::copy_options::overwrite_existing);
    tv::certstore::ImportarPFX(pasta / "certificados", ReadFile(icp.Empresa.Pfx), icp.Empresa.Senha.c_str());
    const std::string serial =
        tv::testing::ValorOpenSsl(tv::testing::SaidaOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-noout", "-serial"}));

    const char* tamanho = std::getenv("POMERIX_RESPOSTA_MB");
    const long mb = tamanho ? std::strtol(tamanho, nullptr, 10) : 0;
    const std::string agora = tv::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", tv::Now());
    using NFSeTeste::RespostaSoap;
    using NFSeTeste::TProvedorAbrasf2;
    const tv::testing::TRespostaTeste emissao = RespostaSoap(RespostaSincrona(mb));
    std::cout << "resposta da emissão: " << emissao.Corpo.size() << " bytes" << std::endl;
    tv::testing::TServidorHttpsTeste servidor(
        icp.Servidor.Crt, icp.Servidor.Key,
        tv::testing::TServidorHttpsTeste::Respostas(
            {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), emissao},
             {TProvedorAbrasf2::Caminho("CancelaNFSe"),
              RespostaSoap("<CancelarNfseResposta><RetCancelamento><NfseCancelamento><Confirmacao><DataHora>" + agora +
                           "</DataHora></Confirmacao></NfseCancelamento></RetCancelamento></CancelarNfseResposta>")},
             {TProvedorAbrasf2::Caminho("ConsultaNFSeRPS"), RespostaSoap(ListaNFSe("ConsultarNfseRpsResposta"))}}));
    const std::string url = servidor.Base("127.0.0.1");

    TProvedorAbrasf2 provedor(url);
    provedor.Extra = "[RetornoNFSe]\nTexto1=<CompNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\">%DadosNFSe%</CompNfse>\n";
    std::string texto = ZAVaUtil::SubstituirTodas(provedor.Texto(), "[Cancelar]\n",
                                                  "[Cancelar]\nInfElemento=InfPedidoCancelamento\n");
    texto = ZAVaUtil::SubstituirTodas(texto, "Cancelar=CancelarNfseResposta\n", "Cancelar=\n");
    NFSeTeste::EscreverArquivos(pasta, "WebISSv2", texto);
    const std::string p = pasta.string();
    WriteFile(pasta / "Pomerix.ini",
              "[Certificado]\r\nNumeroSerie=" + serial + "\r\n[Emitente]\r\nCNPJ=11222333000181\r\nInscMun=123\r\n"
              "RazSocial=Empresa Teste Ltda\r\n[Geral]\r\nUserWeb=usuario\r\nPathIniCidades=" + p +
              "\r\nPathIniProvedor=" + p + "\r\nCodigoMunicipio=" + std::to_string(NFSeTeste::kCodigo) +
              "\r\n[WebService]\r\nWebSenha=senha-do-exemplo\r\nAmbiente=1\r\nTimeOut=10000\r\n"
              "[Arquivos]\r\nPathGer=" + p + "/arquivos\r\n");
    WriteFile(pasta / "provedor.pronto", url + "\n");
    std::cout << "Provedor ABRASF 2 em " << url << std::endl;

    int sinal = 0;
    sigwait(&sinais, &sinal);
    std::cout << "Provedor encerrado; " << servidor.Requisicoes().size() << " pedidos atendidos" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pomerix_provedor_exemplo: " << e.what() << "\n";
    return 1;
  }
}
