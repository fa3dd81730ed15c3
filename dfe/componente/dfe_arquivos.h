#pragma once
// The rules of the files the library writes: one file-name sanitiser, the
// check that a file stays under a configured folder, and the masking of
// credential elements in saved copies.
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

}  // namespace DFeArquivos
