#pragma once
// Reading the library's INI files: "Pomerix.ini", "Cidades.ini", the
// provider files and the RPS INI are kept by the host in Windows-1252 unless
// they begin with a byte-order mark (UTF-8 or UTF-16).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/ini_file.h"

namespace NFSeIni {

// The file's text as UTF-8 lines; no lines for a file that cannot be read.
std::vector<std::string> LinhasDoArquivo(const std::filesystem::path& arquivo);

// Whether a value loses one pair of enclosing quotes. The municipality and
// provider files keep their values as written (trimmed only).
enum class TAspas { Retirar, Manter };

// An INI file read whole into memory by the rules above; a missing file
// reads as empty.
void Carregar(TMemIniFile& ini, const std::filesystem::path& arquivo, TAspas aspas = TAspas::Retirar);

}  // namespace NFSeIni

// "Pomerix.ini" as the factory reads it: a value is cut after its first 2047
// characters, and a key missing from the file takes its listed default.
class TPomerixIni {
 public:
  explicit TPomerixIni(const std::filesystem::path& arquivo);

  std::string Texto(const char* secao, const char* chave) const;
  int Inteiro(const char* secao, const char* chave) const;
  // Whether the file holds any section at all (a binary file holds none).
  bool TemSecoes() const { return !FIni.ReadSections().empty(); }

  static constexpr size_t kMaximoValor = 2047;

 private:
  TMemIniFile FIni;
};
