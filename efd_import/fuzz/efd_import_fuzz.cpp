// libFuzzer target: any bytes as an EFD file. The importer must either build
// a tree or report a failure (Exception); it must never crash or hang. The
// in-place field split is also checked against a plain one, the check-only
// reading of amounts against the reading, and a file with block C documents
// is rewritten as the program does it, with and without the direct path of
// the documents carried over unchanged: the same bytes and messages, or the
// same failure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "efd_import/carga/carregar.h"
#include "efd_import/leitor/efd_dump.h"
#include "efd_import/leitor/tulvo_efd_base.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/zava_spedfiscal.h"
#include "sped_model/entidades/sped_entities.h"

namespace {

// Every field read as an amount: a check-only reading (no value) fails where
// the reading fails.
void ConferirValores(const TDelimitador& campos) {
  TTulvoSpedFiscalImportar_Base r;
  r.Delimitador = &campos;
  for (int i = 2; i < campos.Count(); ++i) {
    bool falhou[2] = {false, false};
    for (int conferir = 0; conferir < 2; ++conferir) {
      r.Indice = i - 1;
      r.SoConferir = conferir == 1;
      try {
        r.LerValor();
      } catch (const std::exception&) {
        falhou[conferir] = true;
      }
    }
    if (falhou[0] != falhou[1]) __builtin_trap();
  }
}

void ConferirDivisao(std::string_view bytes) {
  TLeitorLinhasEFD leitor(bytes);
  TDelimitador campos;
  for (std::string_view linha; leitor.Proxima(linha);) {
    if (linha.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
    std::vector<std::string_view> esperado;
    size_t ini = 0;
    for (size_t p; (p = linha.find('|', ini)) != std::string_view::npos; ini = p + 1)
      esperado.push_back(linha.substr(ini, p - ini));
    const bool tem = !esperado.empty();
    if (tem && ini < linha.size()) esperado.push_back(linha.substr(ini));
    if (campos.Dividir(linha, leitor.Ansi()) != tem) __builtin_trap();
    if (!tem) continue;
    if (campos.Count() != static_cast<int>(esperado.size())) __builtin_trap();
    for (int i = 0; i < campos.Count(); ++i)
      if (campos.Item(i) != esperado[i]) __builtin_trap();
    ConferirValores(campos);
  }
}

 // A folder of this process's own for the rewrites.
const std::string& Pasta() {
  static const std::string pasta = [] {
    char modelo[] = "/tmp/efd_import_fuzz.XXXXXX";
    const char* p = mkdtemp(modelo);
    if (!p) __builtin_trap();
    return std::string(p);
  }();
  return pasta;
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The program's import, loading and writing of `arquivo`, block C's documents
// read again in batches of one; the new file and its messages, or the failure.
std::string Reescrever(const std::string& arquivo, bool direto) {
  std::string r;
  try {
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = arquivo;
    imp.AdiarC100 = true;
    imp.Trabalhadores = 0;
    imp.Importar(1, 45322);
    std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();
    TZAVaSPEDFiscal escritor;
    escritor.SetDelimitador("|");
    escritor.SetReplaceDelimitador(false);
    escritor.SetTrimString(true);
    escritor.SetCurMascara("#0.00");
    escritor.CancelaGeracao();
    escritor.Bloco_C()->OnError = [&](const std::string& m) { r += "mensagem: " + m + "\n"; };
    TTulvoSpedFiscalCarregar carga;
    carga.sped_fiscal = arvore.get();
    carga.ZAVaSPEDFiscal = &escritor;
    carga.LoteC100 = 1;
    carga.Trabalhadores = 0;
    carga.Direto = direto;
    carga.Carregar(1, 45322);
    escritor.SetPath(Pasta());
    escritor.SetArquivo("saida.txt");
    escritor.SaveFileTXT();
    r += LerArquivo(Pasta() + "/saida.txt");
  } catch (const std::exception& e) {
    r += std::string("falha: ") + e.what();
  }
  return r;
}

void ConferirDireto(std::string_view bytes) {
  const std::string arquivo = Pasta() + "/entrada.txt";
  {
    std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (Reescrever(arquivo, true) != Reescrever(arquivo, false)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConferirDivisao(bytes);
  TTulvoSpedFiscalImportar imp;
  try {
    imp.ImportarTexto(bytes, 1, 45322);
    // Walk what was built: every text must be readable.
    (void)TulvoEFDDump::Arvore(*imp.sped_fiscal());
  } catch (const Exception&) {
    if (imp.sped_fiscal()) __builtin_trap();  // a failure must free the tree
    return 0;
  }
  // Two documents at least, so that one is read again after the first batch.
  const size_t c100 = bytes.find("|C100|");
  if (c100 != std::string_view::npos && bytes.find("|C100|", c100 + 1) != std::string_view::npos)
    ConferirDireto(bytes);
  return 0;
}
