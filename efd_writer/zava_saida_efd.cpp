#include "efd_writer/zava_saida_efd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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
  FBuffer.reserve(kBloco);
  FIniciado = 0;
}

void TSaidaEFD::Escrever(std::string_view ABytes) {
  if (FDescritor < 0) throw EZAVaTXTClassErro("\"NomeArquivo\" não especificado");
  if (FBuffer.size() + ABytes.size() < kBloco) {
    FBuffer.append(ABytes);
    return;
  }
  // A full chunk goes to disk from where it lies: the bytes are not copied again.
  Descarregar(ABytes);
}

void TSaidaEFD::Descarregar(std::string_view AMais) {
  iovec partes[2] = {{FBuffer.data(), FBuffer.size()}, {const_cast<char*>(AMais.data()), AMais.size()}};
  iovec* p = partes;
  int n = 2;
  for (;;) {
    while (n > 0 && p->iov_len == 0) {
      ++p;
      --n;
    }
    if (n == 0) break;
    const ssize_t k = ::writev(FDescritor, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      ErroArquivo("Não foi possível gravar", FDestino, errno);
    }
    for (size_t resto = static_cast<size_t>(k); resto > 0;) {
      const size_t parte = std::min(resto, p->iov_len);
      p->iov_base = static_cast<char*>(p->iov_base) + parte;
      p->iov_len -= parte;
      resto -= parte;
      if (p->iov_len == 0) {
        ++p;
        --n;
      }
    }
  }
  FBuffer.clear();
  // Write-back starts now rather than at the final sync, which then waits
  // only for the last chunks (a hint: its failure changes nothing).
  const off_t fim = ::lseek(FDescritor, 0, SEEK_CUR);
  if (fim > FIniciado + static_cast<off_t>(kBloco)) {
    ::sync_file_range(FDescritor, FIniciado, fim - FIniciado, SYNC_FILE_RANGE_WRITE);
    FIniciado = fim;
  }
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
