// libFuzzer target: any bytes as an EFD file. The importer must either build
// a tree or report a failure (Exception); it must never crash or hang. The
// in-place field split is also checked against a plain one, and the
// check-only reading of amounts against the reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "efd_import/efd_dump.h"
#include "efd_import/tulvo_efd_base.h"
#include "efd_import/tulvo_efd_importar.h"
#include "efd_import/tulvo_efd_leitor.h"
#include "sped_model/sped_entities.h"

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
  }
  return 0;
}
