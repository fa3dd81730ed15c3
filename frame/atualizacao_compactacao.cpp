// TManipularArquivos' ZIP operations, over the ZIP layer (which also unpacks
// the self-update's archive): every entry's path is checked and the files are
// put in place only when the whole archive was read with good CRCs.
#include <system_error>

#include "frame/manipular_arquivos.h"
#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;

bool TManipularArquivos::CompactarArquivo(const std::vector<std::string>& aFiles, const std::string& aZipNome) {
  try {
    std::vector<fs::path> arquivos(aFiles.begin(), aFiles.end());
    tv::zip::Compactar(arquivos, aZipNome);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

bool TManipularArquivos::DesCompactarArquivo(const std::string& aZipNome, const std::string& aArquivoDestino,
                                             bool aCriarSubdirs) {
  const fs::path destino(aArquivoDestino);
  fs::path pasta = destino.parent_path();
  if (aCriarSubdirs) pasta /= destino.filename();
  if (pasta.empty()) pasta = ".";
  try {
    tv::zip::DescompactarTudo(aZipNome, pasta);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

bool TManipularArquivos::DesCompactarAll(const std::string& pZipNome, const std::string& pPastaDestino) {
  try {
    tv::zip::DescompactarTudo(pZipNome, pPastaDestino);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}
