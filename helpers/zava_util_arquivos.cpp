// Text files, the program's folder, file lists and versions.
#include "helpers/zava_util_arquivos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace fs = std::filesystem;

namespace ZAVaUtil {

namespace {

// Writes byte strings to files, lists folder entries by mask, and reports the running executable's
// folder and version. Both the overwriting and the log writer go through GravarArquivoTexto, which
// opens, locks, truncates or seeks, then writes, and raises Exception with the system's error
// text; the log writer alone swallows it. Listing and the existence test share one folder walk,
// which hands each matching name to a callback that may stop it. The version text is process-wide
// state, empty until the program sets it at start-up.
[[noreturn]] void Falha(const char* oque, const fs::path& arquivo, int erro) {
  throw Exception(std::string(oque) + " \"" + arquivo.string() + "\": " + std::strerror(erro));
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped and retries
// after an interrupting signal. On any other error fd is closed here before the exception, so a
// caller must not close it again.
void EscreverTudo(int fd, const char* p, size_t n, const fs::path& arquivo) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      const int erro = errno;
      ::close(fd);
      Falha("Erro ao gravar o arquivo", arquivo, erro);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void GravarArquivoTexto(const fs::path& arquivo, const AnsiString& dados, TOpcoesGravacao opcoes) {
  if (arquivo.empty()) return;
  struct stat st {};
  const bool existe = ::stat(arquivo.c_str(), &st) == 0;
  // Empty data leaves an existing file as it was, without even the line end; a missing file is
  // still created.
  if (existe && dados.empty()) return;
  if (!existe && (opcoes & gaCriarPasta)) {
    const fs::path pasta = arquivo.parent_path();
    std::error_code ec;
    if (!pasta.empty() && !fs::exists(pasta, ec)) {
      fs::create_directories(pasta, ec);
      if (ec) Falha("Erro ao criar a pasta do arquivo", arquivo, ec.value());
    }
  }
  const bool acrescentar = (opcoes & gaAcrescentar) && existe;
  // Opened without O_TRUNC on purpose: emptying the file must wait until the lock is held, or a
  // file that another writer is still filling would be wiped.
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Falha(existe ? "Erro ao abrir o arquivo" : "Erro ao criar o arquivo", arquivo, errno);
  // Other writers are shut out while the file is written.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // With LOCK_NB a lock held elsewhere ends up here at once instead of waiting.
    const int erro = errno;
    ::close(fd);
    Falha("Erro ao abrir o arquivo", arquivo, erro);
  }
  if (!acrescentar && ::ftruncate(fd, 0) != 0) {
    const int erro = errno;
    ::close(fd);
    Falha("Erro ao gravar o arquivo", arquivo, erro);
  }
  // After truncation the end is 0, and when appending it is the old size, so one seek serves both
  // cases.
  if (::lseek(fd, 0, SEEK_END) < 0) {
    const int erro = errno;
    ::close(fd);
    Falha("Erro ao gravar o arquivo", arquivo, erro);
  }
  EscreverTudo(fd, dados.bytes.data(), dados.bytes.size(), arquivo);
  // Written under the same lock as the data, so no other locking writer can get between the two.
  if (opcoes & gaQuebraLinha) EscreverTudo(fd, "\r\n", 2, arquivo);
  // Closing also releases the lock, and may be the first call to report a failed write.
  if (::close(fd) != 0) Falha("Erro ao gravar o arquivo", arquivo, errno);
}

void SobrescreverArquivo(const fs::path& arquivo, const AnsiString& dados, bool criarPasta) {
  GravarArquivoTexto(arquivo, dados, criarPasta ? gaCriarPasta : gaNenhuma);
}

void GravarLinhaLog(const fs::path& arquivo, const AnsiString& dados, bool legivel) {
  if (arquivo.empty()) return;
  try {
    // A missing folder or a lock held by another writer therefore drops the line silently.
    GravarArquivoTexto(arquivo, legivel ? AnsiString(TextoLegivel(dados)) : dados,
                       gaAcrescentar | gaQuebraLinha);
  } catch (...) {
    // A log line never stops the caller.
  }
}

std::string PastaDoExecutavel() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // The "x" stands in for a file name, so that parent_path below gives the current folder itself.
  if (ec) exe = fs::current_path(ec) / "x";
  return IncluiBarraFinal(exe.parent_path().string());
}

namespace {

char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// '*' and '?' without regard to ASCII letter case.
bool Casa(std::string_view nome, std::string_view mascara) {
  // estrelaM keeps the place of the last '*' and estrelaN the end of what it has swallowed so far.
  // On a mismatch the '*' takes one more character and matching resumes after it: for "a.xml"
  // under "*.XML", '.' fails against 'a', the star takes 'a', and the rest matches.
  size_t n = 0, m = 0, estrelaM = std::string_view::npos, estrelaN = 0;
  while (n < nome.size()) {
    if (m < mascara.size() && (mascara[m] == '?' || Maiuscula(mascara[m]) == Maiuscula(nome[n]))) {
      ++n, ++m;
    } else if (m < mascara.size() && mascara[m] == '*') {
      estrelaM = m++;
      estrelaN = n;
    } else if (estrelaM != std::string_view::npos) {
      m = estrelaM + 1;
      n = ++estrelaN;
    } else {
      return false;
    }
  }
  while (m < mascara.size() && mascara[m] == '*') ++m;
  return m == mascara.size();
}

struct TEntrada {
  std::string nome;
  int64_t segundos = 0;
};

// Folder part (with its separator) and the name mask.
void SepararMascara(std::string_view mascara, std::string& pasta, std::string& nome) {
  const size_t p = mascara.find_last_of("/\\");
  pasta = p == std::string_view::npos ? std::string() : std::string(mascara.substr(0, p + 1));
  nome = std::string(mascara.substr(p == std::string_view::npos ? 0 : p + 1));
  if (nome == "*.*") nome = "*";  // every name, with or without a dot
}

// Calls f(folder, name) in the order the system gives, until f returns false. The name points into
// the directory entry, so f must copy what it keeps. A folder that cannot be opened gives no
// calls.
template <typename F>
void Percorrer(std::string_view mascara, F f) {
  std::string pasta, nome;
  SepararMascara(mascara, pasta, nome);
  DIR* d = ::opendir(pasta.empty() ? "." : pasta.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == ".." || !Casa(n, nome)) continue;
    if (!f(pasta, n)) break;
  }
  ::closedir(d);
}

}  // namespace

void ListarArquivos(std::string_view mascara, std::vector<std::string>& lista, bool comPasta,
                    int tipoOrdem, int ordem) {
  lista.clear();
  Percorrer(mascara, [&](const std::string& pasta, std::string_view nome) {
    std::string item = comPasta ? pasta + std::string(nome) : std::string(nome);
    if (tipoOrdem == loPorData) {
      struct stat st {};
      const std::string caminho = (pasta.empty() ? std::string() : pasta) + std::string(nome);
      TDateTime quando = 0;
      if (::stat(caminho.c_str(), &st) == 0) quando = tv::UnixToDateTimeLocal(st.st_mtim.tv_sec);
      // The compact date is put in front as a sort key, so sorting as text sorts by time, and
      // equal times fall back to the name.
      item = DataHoraCompacta(quando) + "|" + item;
    }
    lista.push_back(std::move(item));
    return true;
  });
  // Without a sort kind, `ordem` has no effect either.
  if (tipoOrdem == loSemOrdem) return;
  std::vector<std::string> copia = lista;
  std::stable_sort(copia.begin(), copia.end(), [](const std::string& a, const std::string& b) {
    const std::string x = tv::UpperLatin(a), y = tv::UpperLatin(b);
    // Names that differ only in letter case are ordered by their bytes, which keeps the result the
    // same from run to run.
    return x != y ? x < y : a < b;
  });
  lista.clear();
  for (std::string& item : copia) {
    // Cuts at the first '|', which ends the key; a '|' inside the name stays.
    if (tipoOrdem == loPorData) item.erase(0, item.find('|') + 1);
    lista.push_back(std::move(item));
  }
  if (ordem == loDecrescente) std::reverse(lista.begin(), lista.end());
}

bool ExistemArquivos(std::string_view mascara) {
  bool achou = false;
  Percorrer(mascara, [&](const std::string&, std::string_view) {
    achou = true;
    return false;
  });
  return achou;
}

namespace {
// A static inside the function exists from its first use, whatever the order in which other files'
// statics are set up. It has no lock, so it must be set before other threads read it.
std::string& VersaoDoPrograma() {
  static std::string versao;
  return versao;
}
}  // namespace

void DefinirVersaoDoPrograma(std::string versao) { VersaoDoPrograma() = std::move(versao); }

std::string VersaoDoArquivo(const fs::path& arquivo) {
  std::error_code ec;
  // equivalent compares the files themselves, not the spelling of their paths, so a link to the
  // executable also matches. An error, such as a missing file, gives "".
  if (fs::equivalent(arquivo, fs::read_symlink("/proc/self/exe", ec), ec) && !ec) return VersaoDoPrograma();
  return {};
}

}  // namespace ZAVaUtil
