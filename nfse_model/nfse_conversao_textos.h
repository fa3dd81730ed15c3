#pragma once
// The texts of the NFS-e vocabulary: the cleaning of the providers' answer
// texts, the long NFS-e key and the lookup in "TabServicos.txt". Free
// functions without state; none raises.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

namespace NFSeConversao {

// ---- Cleaning of answer texts (exact letter case, every occurrence) -----------

// "<" + prefixo becomes "<", then "</" + prefixo becomes "</".
std::string RetirarPrefixoDasTags(std::string_view texto, std::string_view prefixo);
// The common namespace prefixes, then what the provider's answers need.
std::string RetirarPrefixosNameSpace(std::string_view texto, TnfseProvedor provedor);
// The empty and the known NFS-e schemas' default-namespace declarations.
std::string RetirarNameSpacesRetorno(std::string_view texto);
// Every ' xml:lang="pt-BR"'; the provider is not used.
std::string RetirarXmlLang(std::string_view texto, TnfseProvedor provedor);
// Runs of blanks and carriage returns before '<' and after '>' removed.
std::string RetirarEspacosEntreTags(std::string_view texto);
// "1" when the text holds "<Cidade>", else "2".
std::string VersaoXMLDoRetorno(std::string_view texto);

// ---- Long NFS-e key -----------------------------------------------------------

// State (2 digits), issue date "YYMM", the CNPJ's digits, model (2 digits),
// number (15 digits). Numbers wider than their field are written whole, never
// cut, so that two notes never share a key (and a file name).
std::string MontarChaveNFSe(int codigoUF, TDateTime dataEmissao, std::string_view cnpj,
                            int64_t numero, int modelo);

// ---- "TabServicos.txt" --------------------------------------------------------

// The description of a service code from "TabServicos.txt" in the host
// program's folder: the first line whose leading code token (without '.')
// equals the code, the token removed and the rest trimmed; a line that holds
// only the code is passed over. "" when the file or the code is missing.
std::string DescricaoDaTabServicos(std::string_view codigo);
// The same over the file in `pasta`.
std::string DescricaoDaTabServicos(std::string_view codigo, const std::filesystem::path& pasta);

}  // namespace NFSeConversao
