#pragma once
// The reader's test helpers: a text imported, its failure, its tree's dump, the fixtures of data/.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "efd_import/leitor/efd_dump.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "sped_model/entidades/sped_entities.h"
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

inline std::string Dump(std::string_view bytes) { return TulvoEFDDump::Arvore(*Importar(bytes)); }

inline std::filesystem::path Dados(const std::string& nome) {
  return tv::testing::SourcePath("efd_import/leitor/tests/data") / nome;
}

}  // namespace EFDImportTeste
