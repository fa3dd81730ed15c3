#pragma once
// What the library's calls share: the component factory that configures a
// fresh NFS-e component from "Pomerix.ini", the log "Pomerix.log", and the
// frame that turns every failure into a result and a message.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nfse/zava_nfse.h"

namespace NFSeBiblioteca {

// The folder of the host program's executable, with a final '/': where
// "Pomerix.ini" and "Pomerix.log" lie.
std::string PastaDoHost();

// The message of a call whose folder holds no "Pomerix.ini", naming the
// path looked for; nothing when the file is there. The calls stop on it
// before they read, write or delete anything else.
std::optional<std::string> ConfiguracaoAusente(const std::string& pasta = PastaDoHost());

// A new component configured from "Pomerix.ini" in the folder (a missing
// file gives every default). Failures of the configuration, above all those
// of the municipality and provider files, propagate.
std::unique_ptr<TZAVaNFSe> CriarComponenteNFSe(const std::string& pasta = PastaDoHost());

// The log line's date-time text: short date, and the long time unless it is
// exactly midnight.
std::string DataHoraDoLog(TDateTime agora);

// The most characters of a message one log line holds; a longer message is
// cut and ends with "...".
inline constexpr size_t kMaximoMensagemLog = 8192;

// Appends one line (date-time, a blank, the message with its line breaks
// as blanks and cut to kMaximoMensagemLog, CR LF) to
// "Pomerix.log" in the folder in one append write, so that concurrent calls
// never mix their lines. A line that cannot be written is dropped. The file
// is owner-only, and every occurrence of one of `credenciais` of at least
// four characters, in any of its encoded forms (DFeArquivos::TMascaraCredenciais),
// becomes "***": a provider may echo a password in its message.
void EscreverLogDll(const std::string& mensagem, const std::string& pasta = PastaDoHost(),
                    const std::vector<std::string>& credenciais = {});

}  // namespace NFSeBiblioteca
