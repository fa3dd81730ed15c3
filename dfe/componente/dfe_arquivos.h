#pragma once
// The rules of the files the library writes: one file-name sanitiser, the
// check that a file stays under a configured folder, the masking of
// credential elements in saved copies, and the masking of credential values
// in every text that leaves the library.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace DFeArquivos {

// The name with every separator ('/', '\'), NUL and other control character
// replaced by '_'. A name that is empty, "." or ".." raises EZAVaDFeException.
std::string NomeArquivoSeguro(std::string_view nome);

// Whether `caminho` lies under `pasta` once both are made absolute and
// normalised ("..", "." and links that exist resolved).
bool DentroDaPasta(const std::filesystem::path& caminho, const std::filesystem::path& pasta);

// The saved copy of a request: the value of every credential named in
// `elementos` (compared without prefix, ignoring case) replaced by "***" in
// each form a request carries it: an element's simple content or CDATA
// section, the same element inside escaped XML ("&lt;Senha&gt;"), a
// form-data part and a JSON member. Nothing else changes, so data that merely
// equals a credential stays.
std::string MascararCredenciais(std::string_view xml, const std::vector<std::string>& elementos);

// The values of the configured credentials, for the texts that leave the
// library (the calls' outputs, the log, the notices): a peer may echo a
// credential in any of its encodings, so every credential of at least four
// characters is looked for as it is and trimmed, XML-escaped (each entity
// form of quotes and apostrophes), JSON-escaped, percent-encoded and in
// Base64 (whole, or as part of a longer Base64 text), of its UTF-8 and of
// its Windows-1252 bytes. Each occurrence becomes "***".
class TMascaraCredenciais {
 public:
  explicit TMascaraCredenciais(const std::vector<std::string>& credenciais = {});
  // The text masked. With `maximo` > 0, at most that many characters of the
  // masked text are made (a longer text comes out cut, at least `maximo`
  // characters long), and no more of the text is read than that needs: a
  // credential that begins before the cut is still masked whole.
  std::string Aplicar(std::string_view texto, size_t maximo = 0) const;
  // Whether the text, trimmed, is one of the forms as a whole.
  bool EhCredencial(std::string_view texto) const;
  // The forms looked for, the longest first.
  const std::vector<std::string>& Formas() const { return FFormas; }

 private:
  std::vector<std::string> FFormas;
  std::array<std::vector<uint32_t>, 256> FPorByte;  // the forms by their first byte, longest first
};

}  // namespace DFeArquivos
