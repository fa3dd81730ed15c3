#pragma once
// Texts picked out of the answer files the services saved, over the whole
// file (read as Windows-1252), as the answer readers read an answer: by
// text search, whatever namespace prefixes and attributes the tags carry,
// each text decoded (references, entities, CDATA). A file that cannot be
// read raises.
#include <filesystem>
#include <string>

namespace NFSeRetornoTexto {

// The provider's messages of the first group of that name: for each code,
// "Codigo: " and the code, CR, the message, CR, "Correcao: " and the
// correction, one entry right after the other; an entry whose three texts
// are empty is left out; empty without codes.
std::string ExtrairMensagensRetorno(const std::filesystem::path& arquivo, const std::string& grupo);
// The content of the first codrecibo element.
std::string ExtrairCodRecibo(const std::filesystem::path& arquivo);
// The content of the first element of that name.
std::string ExtrairValorTag(const std::filesystem::path& arquivo, const std::string& nome);

// The same over a text already read.
std::string MensagensDoTexto(const std::string& texto, const std::string& grupo);
std::string ValorDoTexto(const std::string& texto, const std::string& nome);

}  // namespace NFSeRetornoTexto
