#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "efd_import/carregar.h"
#include "efd_import/efd_dump.h"
#include "efd_import/tulvo_efd_importar.h"
#include "efd_writer/zava_spedfiscal.h"
#include "sped_model/sped_entities.h"
#include "testing/source_folder.h"

namespace EFDImportTeste {

inline std::unique_ptr<Tsped_fiscal> Importar(std::string_view bytes) {
  TTulvoSpedFiscalImportar imp;
  imp.ImportarTexto(bytes, 1, 45322.75);
  return imp.Liberar();
}

// The failure's message, or "" when the import succeeds.
inline std::string Falha(std::string_view bytes) {
  try {
    Importar(bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// The writer set as the program sets it, its records discarded.
inline void Configurar(TZAVaSPEDFiscal& escritor) {
  escritor.SetDelimitador("|");
  escritor.SetReplaceDelimitador(false);
  escritor.SetTrimString(true);
  escritor.SetCurMascara("#0.00");
  escritor.CancelaGeracao();
}

// The writer set as the program sets it, then loaded from the tree with block
// C's documents in batches of `lote` (0: all at once), the later ones written
// by `trabalhadores` threads (-1: the machine's choice).
inline void Carregar(TZAVaSPEDFiscal& escritor, Tsped_fiscal& arvore, TDateTime data, size_t lote = 1000,
                     int trabalhadores = -1) {
  Configurar(escritor);
  TTulvoSpedFiscalCarregar carga;
  carga.sped_fiscal = &arvore;
  carga.ZAVaSPEDFiscal = &escritor;
  carga.LoteC100 = lote;
  carga.Trabalhadores = trabalhadores;
  carga.Carregar(1, data);
}

inline std::string Dump(std::string_view bytes) { return TulvoEFDDump::Arvore(*Importar(bytes)); }

inline std::filesystem::path Dados(const std::string& nome) {
  return tv::testing::SourcePath("efd_import/tests/data") / nome;
}

}  // namespace EFDImportTeste
