#pragma once
// TTabelasGeraisXML: the municipality's IBGE code by name and state, looked up
// in the ERP's general tables file "TabelasGerais.xml" (in the ERP's program
// folder). The file is not parsed as XML: only its "<CIDADE CODIGO=\"" lines
// are scanned, as text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TTabelasGeraisXML {
 public:
  // The file in the ERP's program folder (PastaErp()).
  TTabelasGeraisXML();
  explicit TTabelasGeraisXML(std::filesystem::path arquivo) : FArquivo(std::move(arquivo)) {}

  static constexpr const char* kArquivo = "TabelasGerais.xml";
  static constexpr const char* kMsgFalha = "Não foi possível encontrar CIDADE em Tabelas Gerais.xml";
  // The ERP's folder when CALVEX_PROGRAMS_DIR is not set.
  static constexpr const char* kPastaPadrao = "/opt/VOR7/Calvex/PROGRAMS/";

  // Filled by a search that matches (exact, case-sensitive: state, then name;
  // the first matching line wins); a search without a match leaves them as
  // they were. Any failure to read or scan the file raises kMsgFalha.
  int32_t codigo_ibge = 0;
  std::string uf;
  std::string descricao;

  // The file is read afresh on every call (Windows-1252 unless it starts with
  // a byte-order mark).
  void ConsultaCidade(std::string_view pNome, std::string_view pUF);
  // The code of the municipality, 0 when the file has none of that name and state.
  static int32_t ConsultaIBGE(std::string_view pNome, std::string_view pUF);

  const std::filesystem::path& Arquivo() const { return FArquivo; }

  // The ERP's program folder where the file is looked up. The program sets it
  // from its installation settings; until then it is CALVEX_PROGRAMS_DIR, or
  // "/opt/VOR7/Calvex/PROGRAMS/" (this library does not link the frame).
  static std::filesystem::path PastaErp();
  static void DefinirPastaErp(std::filesystem::path pasta);

 private:
  std::filesystem::path FArquivo;
};

namespace TulvoMunicipio {
// The bytes of a text file as UTF-8: UTF-8 or UTF-16 (LE/BE) when the file
// starts with that byte-order mark, otherwise Windows-1252.
std::string DecodificarTexto(std::string_view bytes);
}  // namespace TulvoMunicipio
