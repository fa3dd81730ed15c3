// Builds and signs ABRASF version 2 RPS with the library's writer and
// signer and the company certificate of the test PKI (a 2048-bit RSA key),
// and prints how many it did per second: building and signing alone, then
// with each signed RPS saved as the library saves it (written and synced).
//   pomerix_benchmark_rps [COUNT]     (default 1000)
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "helpers/date_time.h"
#include "nfse/tests/nfse_servicos_teste.h"

int main(int argc, char** argv) {
  const int quantidade = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (quantidade <= 0) {
    std::cerr << "uso: pomerix_benchmark_rps [QUANTIDADE]\n";
    return 2;
  }
  try {
    NFSeTeste::TProvedorAbrasf2 provedor("https://127.0.0.1:9");
    provedor.Extra = "[Assinar]\nRPS=1\n";
    for (const bool salvar : {false, true}) {
      NFSeTeste::TCenario k("WebISSv2", provedor.Texto());
      k.c->Configuracoes().Arquivos().Salvar = salvar;
      TNotasFiscais& notas = k.c->NotasFiscais();
      notas.Clear();
      for (int i = 1; i <= quantidade; ++i) {
        TNFSe& n = notas.Add().NFSe();
        n.IdentificacaoRps.Numero = std::to_string(i);
        n.IdentificacaoRps.Serie = "A";
        n.DataEmissao = tv::EncodeDate(2024, 5, 17);
        n.Prestador.Cnpj = "11222333000181";
        n.Prestador.InscricaoMunicipal = "123";
        n.Servico.Valores.ValorServicos = Currency::FromRaw(1500000 + i);
        n.Servico.ItemListaServico = "01.07";
        n.Servico.Discriminacao = "Suporte e manutencao de sistemas";
        n.Servico.CodigoMunicipio = std::to_string(NFSeTeste::kCodigo);
        n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
        n.Tomador.RazaoSocial = "Cliente";
      }
      const auto inicio = std::chrono::steady_clock::now();
      notas.Assinar(true);
      const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
      if (notas.Items(quantidade - 1).XMLAssinado.find("<SignatureValue>") == std::string::npos)
        throw std::runtime_error("o RPS não foi assinado");
      std::cout << (salvar ? "gravando" : "montando") << " rps=" << quantidade << " segundos=" << segundos
                << " rps_por_segundo=" << quantidade / segundos << std::endl;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pomerix_benchmark_rps: " << e.what() << "\n";
    return 1;
  }
}
