#pragma once
// The installation's settings: the INI file "TulvoSped.cfg" beside the
// executable, or the file that TULVOSPED_CFG names. Other subsystems read
// their own keys through these functions (section and key names are theirs).
// A value read as a secret is only handed out when the file cannot be read by
// group or others; secrets are never put in a message.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace TulvoConfig {

// Where the settings are read from (the file need not exist).
std::filesystem::path Arquivo();

// A plain setting; `padrao` when the file or the key is missing.
std::string LerTexto(std::string_view secao, std::string_view chave, std::string_view padrao = {});
int LerInteiro(std::string_view secao, std::string_view chave, int padrao);
// "S", "Sim", "1", "True" and "N", "Nao", "Não", "0", "False" (any case);
// nullopt when missing or none of these.
std::optional<bool> LerSimNao(std::string_view secao, std::string_view chave);

// A secret setting. Raises Exception (naming the file, never the value) when
// the file is readable by group or others, or when the value is missing.
std::string LerSegredo(std::string_view secao, std::string_view chave);

// The cipher key: section "Seguranca", key "ChaveCriptografia", 68 characters.
std::string ChaveCriptografia();
// The answer to questions when nobody can be asked: section "Interface",
// key "RespostaPadrao" (see LerSimNao); nullopt means No.
std::optional<bool> RespostaPadrao();

// The ERP's program folder with a final '/': CALVEX_PROGRAMS_DIR, or
// "/opt/VOR7/Calvex/PROGRAMS/".
std::filesystem::path PastaProgramasErp();
// When CALVEX_PROGRAMS_DIR is not set, a sentence saying so and which folder
// was used, for the messages of files not found there; empty otherwise.
std::string NotaPastaErp();

}  // namespace TulvoConfig
