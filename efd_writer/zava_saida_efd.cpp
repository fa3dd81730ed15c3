#include "efd_writer/zava_saida_efd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "efd_writer/zava_efd_blocos.h"

namespace {
constexpr size_t kBloco = 1 << 20;  // written to disk 1 MiB at a time

[[noreturn]] void ErroArquivo(const char* AAcao, const std::filesystem::path& ACaminho, int AErro) {
  throw EZAVaTXTClassErro(std::string(AAcao) + " o arquivo \"" + ACaminho.string() + "\": " +
                          std::strerror(AErro));
}
}  // namespace

TSaidaEFD::~TSaidaEFD() { Descartar(); }

void TSaidaEFD::Abrir(const std::filesystem::path& ADestino) {
  Descartar();
  FDestino = ADestino;
  std::filesystem::path pasta = ADestino.parent_path();
  std::string modelo = (pasta / ("." + ADestino.filename().string() + ".XXXXXX")).string();
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  int fd = mkostemp(nome.data(), O_CLOEXEC);
  if (fd < 0) ErroArquivo("Não foi possível criar", ADestino, errno);
  // Same rights as a file created the usual way (or as the file it replaces).
  struct stat st;
  mode_t modo;
  if (stat(ADestino.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    modo = st.st_mode & 07777;
  } else {
    mode_t mascara = umask(0);
    umask(mascara);
    modo = 0666 & ~mascara;
  }
  fchmod(fd, modo);
  FDescritor = fd;
  FTemporario = std::filesystem::path(std::string(nome.data()));
  FBuffer.clear();
  FBuffer.reserve(kBloco * 2);
}

void TSaidaEFD::Escrever(std::string_view ABytes) {
  if (FDescritor < 0) throw EZAVaTXTClassErro("\"NomeArquivo\" não especificado");
  FBuffer.append(ABytes);
  if (FBuffer.size() >= kBloco) Descarregar();
}

void TSaidaEFD::Descarregar() {
  const char* p = FBuffer.data();
  size_t resta = FBuffer.size();
  while (resta > 0) {
    ssize_t n = ::write(FDescritor, p, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      ErroArquivo("Não foi possível gravar", FDestino, errno);
    }
    p += n;
    resta -= static_cast<size_t>(n);
  }
  FBuffer.clear();
}

void TSaidaEFD::Concluir() {
  if (FDescritor < 0) return;
  Descarregar();
  if (::fsync(FDescritor) != 0) ErroArquivo("Não foi possível gravar", FDestino, errno);
  int fd = FDescritor;
  FDescritor = -1;
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(FTemporario.c_str());
    ErroArquivo("Não foi possível gravar", FDestino, e);
  }
  if (::rename(FTemporario.c_str(), FDestino.c_str()) != 0) {
    int e = errno;
    ::unlink(FTemporario.c_str());
    ErroArquivo("Não foi possível gravar", FDestino, e);
  }
  FTemporario.clear();
}

void TSaidaEFD::Descartar() noexcept {
  if (FDescritor < 0) return;
  ::close(FDescritor);
  FDescritor = -1;
  ::unlink(FTemporario.c_str());
  FTemporario.clear();
  FBuffer.clear();
}
