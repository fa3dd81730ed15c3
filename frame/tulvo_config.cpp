/*
 * Finds the program's settings file and reads typed values from it, and also works out the ERP
 * programs folder. The file is looked up and read again on each call, so nothing is cached and a
 * change takes effect at the next read. Ordinary settings fall back to a default when the file is
 * missing, while the cipher key goes through LerSegredo, which throws instead.
 */
#include "frame/tulvo_config.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "efd_import/carga/municipio.h"
#include "helpers/core_types.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "platform/ini/ini_file.h"

namespace TulvoConfig {

namespace fs = std::filesystem;

fs::path Arquivo() {
  const char* env = std::getenv("TULVOSPED_CFG");
  // A variable that is set but empty counts as not set.
  if (env && *env) return fs::path(env);
  return fs::path(ZAVaUtil::PastaDoExecutavel()) / "TulvoSped.cfg";
}

std::string LerTexto(std::string_view secao, std::string_view chave, std::string_view padrao) {
  fs::path arq = Arquivo();
  std::error_code ec;
  // With the error code this check does not throw; a folder or an unreachable path simply yields
  // the default.
  if (!fs::is_regular_file(arq, ec)) return std::string(padrao);
  return TIniFile(arq).ReadString(secao, chave, padrao);
}

int LerInteiro(std::string_view secao, std::string_view chave, int padrao) {
  fs::path arq = Arquivo();
  std::error_code ec;
  if (!fs::is_regular_file(arq, ec)) return padrao;
  return TIniFile(arq).ReadInteger(secao, chave, padrao);
}

std::optional<bool> LerSimNao(std::string_view secao, std::string_view chave) {
  std::string v = tv::UpperLatin(tv::Trim(LerTexto(secao, chave)));
  if (v == "S" || v == "SIM" || v == "1" || v == "TRUE") return true;
  if (v == "N" || v == "NAO" || v == "NÃO" || v == "0" || v == "FALSE") return false;
  // Missing or unrecognized text is neither yes nor no, so the caller can tell it from a real "N".
  return std::nullopt;
}

std::string LerSegredo(std::string_view secao, std::string_view chave) {
  fs::path arq = Arquivo();
  struct stat st;
  if (stat(arq.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw Exception("Arquivo de configuração não encontrado: " + arq.string());
  // One permission bit for group or others is enough: 0644 leaves 0044 and is refused, 0600 leaves
  // 0.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    // The mask 07777 allows at most four octal digits, which fit with the final null.
    char modo[8];
    std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw Exception("O arquivo de configuração " + arq.string() +
                    " guarda uma chave e não pode ser acessível a grupo ou outros usuários "
                    "(permissões " + modo + "; use chmod 600)");
  }
  std::string valor = TIniFile(arq).ReadString(secao, chave, "");
  if (valor.empty())
    throw Exception("A configuração [" + std::string(secao) + "] " + std::string(chave) +
                    " não foi informada em " + arq.string());
  return valor;
}

std::string ChaveCriptografia() {
  std::string chave = LerSegredo("Seguranca", "ChaveCriptografia");
  // Characters are counted, not bytes, since an accented letter takes two bytes in UTF-8.
  if (tv::Utf8Length(chave) != 68)
    throw Exception("A chave de criptografia de " + Arquivo().string() +
                    " deve ter 68 caracteres");
  return chave;
}

std::optional<bool> RespostaPadrao() { return LerSimNao("Interface", "RespostaPadrao"); }

std::string NotaPastaErp() {
  const char* env = std::getenv("CALVEX_PROGRAMS_DIR");
  // Must use the same test as PastaProgramasErp, or the note would appear when the default folder
  // is not in use.
  if (env && *env) return {};
  return "(A variável de ambiente CALVEX_PROGRAMS_DIR não está definida: usada a pasta padrão do ERP, " +
         PastaProgramasErp().string() + ".)";
}

fs::path PastaProgramasErp() {
  const char* env = std::getenv("CALVEX_PROGRAMS_DIR");
  std::string pasta = (env && *env) ? std::string(env) : std::string(TTabelasGeraisXML::kPastaPadrao);
  return fs::path(ZAVaUtil::IncluiBarraFinal(pasta));
}

}  // namespace TulvoConfig
