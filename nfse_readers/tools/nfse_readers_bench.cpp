// Speed of the readers over growing answers, for N = 1,000 to 20,000 by
// default: a batch answer of N messages, one NFS-e of N service items (ABRASF
// version 1) and an NFS-e list answer (ABRASF version 2) of N whole NFS-e;
// prints a Markdown table of the reading times. Not a test: nothing fails on
// the figures.
//   nfse_readers_bench [N ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfser.h"

namespace {

// Builds one complete NFS-e in the version 2 layout. The number n goes into the Id attributes, the
// NFS-e number and the RPS number, so the notes of a list differ from each other while their size
// stays nearly constant and the time per note can be compared between values of N.
std::string CompNfse(int n) {
  const std::string numero = std::to_string(n);
  return "<CompNfse><Nfse versao=\"2.02\"><InfNfse Id=\"N" + numero + "\"><Numero>" + numero +
         "</Numero><CodigoVerificacao>AB12-CD34</CodigoVerificacao>"
         "<DataEmissao>2024-05-17T10:30:15</DataEmissao><ValoresNfse><BaseCalculo>1400.00</BaseCalculo>"
         "<Aliquota>5.00</Aliquota><ValorIss>70.00</ValorIss><ValorLiquidoNfse>1296.97</ValorLiquidoNfse>"
         "</ValoresNfse><PrestadorServico><IdentificacaoPrestador><CpfCnpj><Cnpj>11222333000181</Cnpj>"
         "</CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></IdentificacaoPrestador>"
         "<RazaoSocial>Servicos Exemplo Ltda</RazaoSocial><Endereco><Endereco>Avenida Paulista</Endereco>"
         "<Numero>1000</Numero><Bairro>Bela Vista</Bairro><CodigoMunicipio>3550308</CodigoMunicipio>"
         "<Uf>SP</Uf><Cep>01310100</Cep></Endereco></PrestadorServico><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico Id=\"D" + numero + "\"><Rps><IdentificacaoRps><Numero>" + numero +
         "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>2024-05-17</DataEmissao>"
         "<Status>1</Status></Rps><Competencia>2024-05-01</Competencia><Servico><Valores>"
         "<ValorServicos>1500.50</ValorServicos><ValorIss>70.03</ValorIss><Aliquota>5.00</Aliquota>"
         "</Valores><IssRetido>2</IssRetido><ItemListaServico>01.07</ItemListaServico>"
         "<Discriminacao>Suporte tecnico</Discriminacao><CodigoMunicipio>3550308</CodigoMunicipio>"
         "<ExigibilidadeISS>1</ExigibilidadeISS></Servico><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj>"
         "</CpfCnpj></Prestador><Tomador><IdentificacaoTomador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj>"
         "</IdentificacaoTomador><RazaoSocial>Jose da Silva</RazaoSocial></Tomador>"
         "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>";
}

// Joins the notes 1 to quantidade under a batch-query answer root; the size of the text grows in
// line with the quantity.
std::string Lista(int quantidade) {
  std::string t = "<ConsultarLoteRpsResposta><ListaNfse>";
  for (int n = 1; n <= quantidade; ++n) t += CompNfse(n);
  return t + "</ListaNfse></ConsultarLoteRpsResposta>";
}

// A single note whose service holds all the items, so the growth falls on one item list inside one
// record instead of on the number of records.
std::string NFSeComItens(int quantidade) {
  std::string t =
      "<CompNfse><Nfse><InfNfse><Numero>7</Numero><DataEmissao>2024-05-17T10:30:15</DataEmissao>"
      "<Servico><Valores><ValorServicos>10.00</ValorServicos></Valores>";
  for (int n = 1; n <= quantidade; ++n)
    t += "<ItensServico><Descricao>Item " + std::to_string(n) +
         "</Descricao><Quantidade>2</Quantidade><ValorUnitario>5.00</ValorUnitario></ItensServico>";
  return t + "<ItemListaServico>0107</ItemListaServico></Servico></InfNfse></Nfse></CompNfse>";
}

// The codes cycle through 300 values while the RPS numbers stay distinct: message 299 carries
// E299, message 300 E0 and message 301 E1.
std::string Mensagens(int quantidade) {
  std::string t = "<EnviarLoteRpsResposta><ListaMensagemRetorno>";
  for (int n = 1; n <= quantidade; ++n)
    t += "<MensagemRetorno><IdentificacaoRps><Numero>" + std::to_string(n) +
         "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><Codigo>E" + std::to_string(n % 300) +
         "</Codigo><Mensagem>RPS ja informado</Mensagem><Correcao>Verifique</Correcao></MensagemRetorno>";
  return t + "</ListaMensagemRetorno></EnviarLoteRpsResposta>";
}

// The catalogue's provider of that name: the timings keep reading as the
// same providers.
TnfseProvedor Provedor(const char* nome) {
  // The lookup reports an unknown name through ok, so p is used after that check alone. Ending
  // here with status 2 tells a missing provider from the status 1 of a wrong count in main.
  bool ok = false;
  const TnfseProvedor p = NFSeConversao::NomeParaProvedor(ok, nome);
  if (!ok) {
    std::fprintf(stderr, "no provider %s\n", nome);
    std::exit(2);
  }
  return p;
}

// Runs f once and returns the elapsed seconds. The steady clock doesn't jump when the system time
// is adjusted. Objects local to f are destroyed before the second clock reading, so their
// construction and destruction are part of the figure.
template <class F>
double Segundos(F&& f) {
  const auto ini = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - ini).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> quantidades;
  for (int i = 1; i < argc; ++i) quantidades.push_back(std::atoi(argv[i]));
  // Arguments replace the whole default list instead of adding to it.
  if (quantidades.empty()) quantidades = {1000, 2000, 5000, 10000, 20000};

  // Both providers are resolved before the table header is printed, so an unknown name leaves no
  // half-written table on the output.
  const TnfseProvedor abrasfV2 = Provedor("WebISSv2");
  const TnfseProvedor abrasfV1 = Provedor("SimplISS");
  std::printf("| N | mensagens de um lote: s | itens de uma NFS-e: s | lista de N NFS-e: MB | s | µs por NFS-e |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  for (const int n : quantidades) {
    // The text is built outside the timed call, so generating it doesn't count as reading time;
    // the list and the items below follow the same order.
    const std::string mensagens = Mensagens(n);
    int lidasMsg = 0;
    // The count leaves the lambda through a captured reference, because the reader itself is gone
    // when the timing ends.
    const double sMensagens = Segundos([&] {
      TretEnvLote r;
      r.Provedor = abrasfV2;
      r.Leitor.Arquivo = mensagens;
      r.LerXml();
      lidasMsg = r.InfRec.MsgRetorno.Count();
    });
    const std::string lista = Lista(n);
    int lidas = 0;
    const double sLista = Segundos([&] {
      TRetornoNFSe r;
      r.Provedor = abrasfV2;
      r.Leitor.Arquivo = lista;
      r.LerXml();
      lidas = r.ListaNFSe.CompNFSe.Count();
    });
    const std::string itens = NFSeComItens(n);
    int lidos = 0;
    const double sItens = Segundos([&] {
      // The record is declared before the reader that receives its address, so it is destroyed
      // after the reader.
      TNFSe nfse;
      TNFSeR r(&nfse);
      r.Provedor = abrasfV1;
      r.Leitor.Arquivo = itens;
      r.LerXml();
      lidos = nfse.Servico.ItemServico.Count();
    });
    // A reader that skipped entries would look fast, so a row is printed after all three counts
    // match N. A mismatch stops the run, leaving the rows of earlier sizes already printed.
    if (lidas != n || lidos != n || lidasMsg != n) {
      std::fprintf(stderr, "read %d messages, %d items and %d NFS-e of %d\n", lidasMsg, lidos, lidas, n);
      return 1;
    }
    // MB means a million bytes. The last column spreads the list time over its notes: 0.5 s for
    // 10000 notes gives 50 µs. A figure that rises with N shows reading time growing faster than
    // the input.
    std::printf("| %d | %.3f | %.3f | %.1f | %.3f | %.0f |\n", n, sMensagens, sItens,
                static_cast<double>(lista.size()) / 1e6, sLista, sLista * 1e6 / n);
  }
  return 0;
}
