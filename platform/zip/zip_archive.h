#pragma once
// ZIP archives through libzip. Unpacking is transactional and refuses what
// could write outside the target folder: every entry is checked and unpacked
// into a private staging folder first, and files are moved into place only
// when every entry was read whole with a good CRC. Failures raise Exception
// with a Portuguese message.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tv::zip {

struct TLimites {
  // The sum of the entries' unpacked sizes.
  uint64_t TotalDescompactado = uint64_t(4) << 30;
  uint64_t Entradas = 100000;
};

// The entry's path below the target folder, or an empty path when the name is
// refused: empty, absolute ('/' or '\' first), a drive letter ("C:"), or with a
// ".." segment ('\' read as '/'). "." segments are dropped.
std::filesystem::path CaminhoSeguro(std::string_view nomeEntrada);

// Unpacks every entry below `destino` (created with its parents when missing),
// keeping entry paths and replacing existing files. Refused: unsafe names,
// links, devices and other special entries, encrypted entries, more than the
// limits, and target paths that would pass through a link. On any failure
// nothing below `destino` has changed. Returns the relative paths of the
// files put in place.
std::vector<std::filesystem::path> DescompactarTudo(const std::filesystem::path& zip,
                                                    const std::filesystem::path& destino,
                                                    const TLimites& limites = {});

// Creates the archive `zip` (replacing an existing one only when complete)
// with each listed file that exists, deflated, under its file name.
void Compactar(const std::vector<std::filesystem::path>& arquivos, const std::filesystem::path& zip);

}  // namespace tv::zip
