#pragma once
// A host folder set up for the library's calls against a loopback provider:
// "Pomerix.ini" for municipality 1111111, the provider files, and the
// certificate store the calls use.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpers/zava_util.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_host_teste.h"
#include "platform/certstore/certstore.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace PomerixTeste {

// A host folder configured for municipality 1111111 served by an ABRASF
// version 2 provider at the loopback server, the company certificate taken
// from a store of its own.
struct THostComProvedor : THost {
  tv::testing::TTempFolder store{"pomerix_store"};
  std::string serial;

  // `importar`: the company certificate imported into the store; without
  // it the store stays empty for the test to fill.
  explicit THostComProvedor(const std::string& textoProvedor, const std::string& nomeProvedor = "WebISSv2",
                            bool importar = true) {
    setenv("POMERIX_CERT_STORE", store.Path().c_str(), 1);
    const auto& empresa = NFSeTeste::Icp().Empresa;
    if (importar) tv::certstore::ImportarPFX(store.Path(), tv::testing::ReadFile(empresa.Pfx), empresa.Senha.c_str());
    serial = tv::testing::ValorOpenSsl(
        tv::testing::SaidaOpenSsl({"x509", "-in", empresa.Crt.string(), "-noout", "-serial"}));
    NFSeTeste::EscreverArquivos(pasta.Path(), nomeProvedor, textoProvedor);
    const std::string p = pasta.Path().string();
    tv::testing::WriteFile(pasta / "Pomerix.ini",
                           "[Certificado]\r\nNumeroSerie=" + serial + "\r\n[Emitente]\r\nCNPJ=11222333000181\r\nInscMun=123\r\n"
              "RazSocial=Empresa\r\n[Geral]\r\nUserWeb=usuario\r\nPathIniCidades=" + p + "\r\nPathIniProvedor=" + p +
              "\r\nCodigoMunicipio=1111111\r\n[WebService]\r\nWebSenha=segredo\r\nAmbiente=1\r\nTimeOut=10000\r\n"
              "[Arquivos]\r\nPathGer=" + p + "/salvar\r\n");
  }
  ~THostComProvedor() { unsetenv("POMERIX_CERT_STORE"); }
};

// The first NFS-e of the synchronous answer fixture, as the file a host keeps.
inline std::string CompNfse() {
  const std::string t =
      tv::testing::ReadFile(std::filesystem::path(NFSE_DADOS_TESTE) / "respostas" / "abrasf_v2_sincrono.xml");
  const size_t a = t.find("<CompNfse>"), b = t.find("</CompNfse>") + 11;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + t.substr(a, b - a);
}

// The ABRASF version 2 provider file with a signed cancellation whose answer
// element is left to the answer itself.
inline std::string ProvedorCancelamento(const std::string& url) {
  NFSeTeste::TProvedorAbrasf2 p(url);
  p.Extra = "[Assinar]\nCancelar=1\n";
  std::string texto = ZAVaUtil::SubstituirTodas(p.Texto(), "[Cancelar]\n", "[Cancelar]\nInfElemento=InfPedidoCancelamento\n");
  return ZAVaUtil::SubstituirTodas(texto, "Cancelar=CancelarNfseResposta\n", "Cancelar=\n");
}

}  // namespace PomerixTeste
