/*
 * Unpacks ZIP archives so that a failure leaves the installed files as they were, and packs loose
 * files into a new archive. Unpacking goes in stages: all entries are checked from the directory
 * data, then extracted into a staging folder inside the target, and only then renamed into place,
 * with each move recorded for undoing. Failures found here are thrown as Exception with a message
 * for the user. The staging folder is removed on success and on failure alike, after any undo.
 */
#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "helpers/core_types.h"
#include "platform/files/file_replacement.h"

namespace tv::zip {

namespace fs = std::filesystem;

namespace {

// The staging folder's name starts with this; entries may not use it.
constexpr std::string_view kPrefixoTemporario = ".tulvo-zip-";

// Discarding closes the archive without writing changes, so an exception during Compactar leaves
// no half-made archive.
struct TFecharZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TFecharZip>;

struct TFecharEntrada {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

[[noreturn]] void Falhar(const std::string& msg) { throw Exception(msg); }

std::string ErroZip(int codigo) {
  zip_error_t e;
  zip_error_init_with_code(&e, codigo);
  // Copied before zip_error_fini, which frees the text it points to.
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

// On failure there is no handle to ask for the reason, so zip_open gives it through `erro`.
TZip Abrir(const fs::path& arquivo, int modo) {
  int erro = 0;
  zip_t* z = zip_open(arquivo.c_str(), modo, &erro);
  if (!z) Falhar("Não foi possível abrir o arquivo ZIP " + arquivo.string() + ": " + ErroZip(erro));
  return TZip(z);
}

// What the archive announces about an entry, checked but not yet proven by its data. `caminho` is
// the cleaned relative path, and `crc` counts only when `temCrc` is set.
struct TEntrada {
  zip_uint64_t indice;
  std::string nome;
  fs::path caminho;
  bool pasta;
  mode_t permissoes;
  zip_uint64_t tamanho;
  bool temCrc;
  uint32_t crc;
};

// Checks every entry before anything is written.
std::vector<TEntrada> Entradas(zip_t* z, const fs::path& arquivo, const TLimites& limites) {
  const zip_int64_t n = zip_get_num_entries(z, 0);
  if (n < 0) Falhar("Arquivo ZIP inválido: " + arquivo.string());
  if (uint64_t(n) > limites.Entradas)
    Falhar("O arquivo ZIP " + arquivo.string() + " tem entradas demais (" + std::to_string(n) + ")");
  std::vector<TEntrada> r;
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      Falhar("Arquivo ZIP inválido: " + arquivo.string());
    TEntrada e;
    e.indice = zip_uint64_t(i);
    e.nome = st.name;
    const std::string recusa = "Entrada recusada no arquivo ZIP: \"" + e.nome + "\"";
    e.caminho = CaminhoSeguro(e.nome);
    if (e.caminho.empty()) Falhar(recusa);
    // The staging folder sits inside the target, so an entry such as ".tulvo-zip-abc/x" might
    // otherwise land in one.
    if (e.caminho.begin()->string().rfind(kPrefixoTemporario, 0) == 0) Falhar(recusa);
    // The name cannot be empty here, since CaminhoSeguro returns an empty path for an empty name.
    const char ultimo = e.nome.back();
    e.pasta = ultimo == '/' || ultimo == '\\';
    e.permissoes = e.pasta ? 0755 : 0644;
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, e.indice, 0, &sistema, &atributos) == 0 &&
        sistema == ZIP_OPSYS_UNIX) {
      // Archives made on Unix keep the file mode in the upper 16 bits: 0x81A40000 gives 0x81A4,
      // which is octal 100644, a regular file with mode 0644.
      const mode_t modo = mode_t(atributos >> 16);
      // A type of zero means none was recorded, and the entry is then taken as a file or folder by
      // its name.
      const mode_t tipo = modo & S_IFMT;
      if (tipo == S_IFDIR) e.pasta = true;
      else if (tipo != 0 && tipo != S_IFREG) Falhar(recusa + " (link ou arquivo especial)");
      // Owner keeps read and write (and search for folders); no set-id bits.
      if (modo & 0777) e.permissoes = (modo & 0777) | (e.pasta ? 0700 : 0600);
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      Falhar(recusa + " (criptografada)");
    // An entry that announces no size counts as 0 bytes, so extraction fails as soon as it yields
    // data.
    e.tamanho = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.temCrc = (st.valid & ZIP_STAT_CRC) != 0;
    e.crc = st.crc;
    if (e.pasta && e.tamanho != 0) Falhar(recusa);
    // Sums the announced sizes to stop a large archive early; ExtrairEntrada counts the bytes
    // really produced against the same limit.
    total += e.tamanho;
    if (total > limites.TotalDescompactado)
      Falhar("O conteúdo do arquivo ZIP " + arquivo.string() + " excede o limite de " +
             std::to_string(limites.TotalDescompactado) + " bytes");
    r.push_back(std::move(e));
  }
  return r;
}

// Writes one entry into the staging folder, checking size and CRC.
void ExtrairEntrada(zip_t* z, const TEntrada& e, const fs::path& alvo, uint64_t& total,
             const TLimites& limites) {
  std::unique_ptr<zip_file_t, TFecharEntrada> f(zip_fopen_index(z, e.indice, 0));
  if (!f) Falhar("Não foi possível ler a entrada \"" + e.nome + "\" do arquivo ZIP: " + zip_strerror(z));
  // Synced before it is moved into place; a repeated entry replaces the earlier one.
  tv::files::TFileReplacement arquivo(alvo, {.Mode = e.permissoes, .ExactMode = true, .KeepTargetMode = false});
  std::vector<char> buf(1 << 16);
  uint64_t lidos = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
    if (n < 0) {
      // libzip checks the CRC itself when it reaches the end of the data; its error gets the same
      // wording as the check after the loop.
      if (zip_error_code_zip(zip_file_get_error(f.get())) == ZIP_ER_CRC)
        Falhar("A entrada \"" + e.nome + "\" do arquivo ZIP está corrompida (CRC)");
      Falhar("Erro ao ler a entrada \"" + e.nome + "\" do arquivo ZIP: " + zip_file_strerror(f.get()));
    }
    if (n == 0) break;
    lidos += uint64_t(n);
    total += uint64_t(n);
    // Tested before the write, so the surplus of an entry that unpacks to more than it announced
    // is not written out.
    if (lidos > e.tamanho || total > limites.TotalDescompactado)
      Falhar("A entrada \"" + e.nome + "\" do arquivo ZIP é maior do que anuncia");
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), uInt(n));
    arquivo.Write(std::string_view(buf.data(), size_t(n)));
  }
  // Also catches an entry that ended early, whose size falls short of the announced one.
  if (lidos != e.tamanho || (e.temCrc && uint32_t(crc) != e.crc))
    Falhar("A entrada \"" + e.nome + "\" do arquivo ZIP está corrompida (CRC)");
  arquivo.Commit();
}

// Turns file-writing errors into an Exception with the path and the system's reason; other
// exceptions pass through unchanged.
void Extrair(zip_t* z, const TEntrada& e, const fs::path& alvo, uint64_t& total, const TLimites& limites) {
  try {
    ExtrairEntrada(z, e, alvo, total, limites);
  } catch (const tv::files::EFileReplacement& erro) {
    const bool criar = erro.Step() == tv::files::EFileReplacement::TStep::Create;
    Falhar((criar ? "Não foi possível criar " : "Erro ao gravar ") + alvo.string() + ": " +
           std::strerror(erro.code().value()));
  }
}

// The moves made while putting files in place, undone in reverse on failure.
class TInstalacao {
 public:
  TInstalacao(fs::path destino, fs::path reserva) : FDestino(std::move(destino)), FReserva(std::move(reserva)) {}

  // Makes the folders of `rel` below the target, refusing links on the way.
  void Pastas(const fs::path& rel) {
    fs::path p = FDestino;
    for (const auto& parte : rel) {
      p /= parte;
      std::error_code ec;
      // symlink_status does not follow links, so a link to a folder is seen as a link and refused,
      // and nothing is placed through it. FDestino itself is not tested.
      const fs::file_status s = fs::symlink_status(p, ec);
      if (s.type() == fs::file_type::not_found) {
        if (::mkdir(p.c_str(), 0755) != 0)
          Falhar("Não foi possível criar a pasta " + p.string() + ": " + std::strerror(errno));
        // Only folders created here are recorded, so undoing leaves the ones that already existed.
        FPassos.push_back({TPasso::Pasta, p, {}});
      } else if (s.type() != fs::file_type::directory) {
        Falhar("O caminho " + p.string() + " não é uma pasta");
      }
    }
  }

  // Moves one staged file to its place. A file already there goes to the reserve first, and a
  // folder there is an error.
  void Colocar(const fs::path& novo, const fs::path& rel) {
    if (rel.has_parent_path()) Pastas(rel.parent_path());
    const fs::path alvo = FDestino / rel;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(alvo, ec);
    if (s.type() == fs::file_type::directory) Falhar("O caminho " + alvo.string() + " é uma pasta");
    if (s.type() != fs::file_type::not_found) {
      // The step count gives a unique flat name, because steps are added after each use. If the
      // first file replaces one and needs no new folder, its old copy is "0"; two steps are then
      // recorded, so the next is "2".
      const fs::path guardado = FReserva / std::to_string(FPassos.size());
      Mover(alvo, guardado);
      // Recorded before the second move, so that the old file returns even if that move fails.
      FPassos.push_back({TPasso::Guardado, alvo, guardado});
    }
    Mover(novo, alvo);
    FPassos.push_back({TPasso::Novo, alvo, {}});
  }

  // Runs backwards so that a new file is gone before the old one returns, and a folder is empty
  // when rmdir reaches it. Errors are ignored, because the caller is already passing on the
  // original exception.
  void Desfazer() noexcept {
    for (auto it = FPassos.rbegin(); it != FPassos.rend(); ++it) {
      switch (it->tipo) {
        case TPasso::Novo: ::unlink(it->alvo.c_str()); break;
        case TPasso::Guardado: ::rename(it->guardado.c_str(), it->alvo.c_str()); break;
        case TPasso::Pasta: ::rmdir(it->alvo.c_str()); break;
      }
    }
    FPassos.clear();
  }

 private:
  // rename does not copy between file systems, which is one reason the staging folder is created
  // inside the target.
  static void Mover(const fs::path& de, const fs::path& para) {
    if (::rename(de.c_str(), para.c_str()) != 0)
      Falhar("Não foi possível mover " + de.string() + " para " + para.string() + ": " +
             std::strerror(errno));
  }
  struct TPasso {
    enum { Novo, Guardado, Pasta } tipo;
    fs::path alvo, guardado;
  };
  fs::path FDestino, FReserva;
  std::vector<TPasso> FPassos;
};

}  // namespace

// Turns an entry name into a relative path, or returns an empty one to refuse it. "./a//b" becomes
// "a/b", while "a\..\x" is refused at its ".." part.
fs::path CaminhoSeguro(std::string_view nome) {
  // A NUL inside the name would cut it short in the system calls.
  if (nome.empty() || nome.find('\0') != std::string_view::npos) return {};
  std::string s(nome);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s[0] == '/') return {};
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    return {};
  fs::path r;
  size_t i = 0;
  // For "a/b" the parts start at 0 and 2, and i = 4 ends the loop. A trailing slash gives one last
  // empty part, which is skipped.
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    const std::string parte = s.substr(i, j - i);
    if (parte == "..") return {};
    if (!parte.empty() && parte != ".") r /= parte;
    i = j + 1;
  }
  // Still empty for names such as "." or "./", which Entradas therefore refuses too.
  return r;
}

std::vector<fs::path> DescompactarTudo(const fs::path& zip, const fs::path& destino,
                                       const TLimites& limites) {
  // ZIP_CHECKCONS makes libzip compare the archive's headers with each other on opening.
  TZip z = Abrir(zip, ZIP_RDONLY | ZIP_CHECKCONS);
  const std::vector<TEntrada> entradas = Entradas(z.get(), zip, limites);

  std::error_code ec;
  fs::create_directories(destino, ec);
  if (!fs::is_directory(destino, ec))
    Falhar("Não foi possível criar a pasta " + destino.string());

  std::string modelo = (destino / (std::string(kPrefixoTemporario) + "XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so `modelo` then holds the real name.
  if (!::mkdtemp(modelo.data()))
    Falhar("Não foi possível criar pasta temporária em " + destino.string() + ": " + std::strerror(errno));
  const fs::path temporaria = modelo;
  // Removes the staging folder on each way out. After success that also deletes the replaced files
  // in "a"; after a failure, Desfazer has run before this destructor.
  struct TLimpar {
    fs::path p;
    ~TLimpar() {
      std::error_code e;
      fs::remove_all(p, e);
    }
  } limpar{temporaria};
  const fs::path novos = temporaria / "n";
  const fs::path reserva = temporaria / "a";
  fs::create_directory(novos);
  fs::create_directory(reserva);

  // 1. Everything into the staging folder.
  uint64_t total = 0;
  std::vector<fs::path> arquivos;
  std::set<fs::path> vistos;
  std::vector<fs::path> pastas;
  for (const auto& e : entradas) {
    const fs::path alvo = novos / e.caminho;
    if (e.pasta) {
      fs::create_directories(alvo, ec);
      // Fails when an earlier entry has already put a file at this path.
      if (!fs::is_directory(alvo)) Falhar("Entrada recusada no arquivo ZIP: \"" + e.nome + "\"");
      pastas.push_back(e.caminho);
      continue;
    }
    if (e.caminho.has_parent_path()) {
      fs::create_directories(alvo.parent_path(), ec);
      if (!fs::is_directory(alvo.parent_path()))
        Falhar("Entrada recusada no arquivo ZIP: \"" + e.nome + "\"");
    }
    Extrair(z.get(), e, alvo, total, limites);
    // A repeated name is staged over the earlier one but listed once; a second move would find its
    // source gone.
    if (vistos.insert(e.caminho).second) arquivos.push_back(e.caminho);
  }

  // 2. Into place, all or nothing.
  TInstalacao inst(destino, reserva);
  try {
    // Folders go first, so that empty ones are created as well.
    for (const auto& p : pastas) inst.Pastas(p);
    for (const auto& rel : arquivos) inst.Colocar(novos / rel, rel);
  } catch (...) {
    inst.Desfazer();
    throw;
  }
  return arquivos;
}

// Entries get the bare file name, so two inputs with the same name from different folders make
// zip_file_add fail. Inputs that are not regular files are skipped.
void Compactar(const std::vector<fs::path>& arquivos, const fs::path& zip) {
  TZip z = Abrir(zip, ZIP_CREATE | ZIP_TRUNCATE);
  for (const auto& a : arquivos) {
    std::error_code ec;
    if (!fs::is_regular_file(a, ec)) continue;
    const std::string nome = a.filename().string();
    // Nothing is read yet: libzip opens the file during zip_close, so it must stay in place until
    // then.
    zip_source_t* fonte = zip_source_file(z.get(), a.c_str(), 0, 0);
    if (!fonte) Falhar("Não foi possível ler " + a.string() + ": " + zip_strerror(z.get()));
    const zip_int64_t i = zip_file_add(z.get(), nome.c_str(), fonte, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      // The archive owns the source once it is added, so it is freed by hand only when adding
      // failed.
      zip_source_free(fonte);
      Falhar("Não foi possível incluir " + a.string() + " no arquivo ZIP: " + zip_strerror(z.get()));
    }
    zip_set_file_compression(z.get(), zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    struct stat st;
    if (::stat(a.c_str(), &st) == 0)
      zip_file_set_external_attributes(z.get(), zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(S_IFREG | (st.st_mode & 0777)) << 16);
  }
  // libzip writes a temporary file beside the archive and renames it when complete.
  if (zip_close(z.get()) != 0)
    Falhar("Não foi possível gravar o arquivo ZIP " + zip.string() + ": " + zip_strerror(z.get()));
  // A successful zip_close has already freed the handle, so TZip must let go of it; after a failed
  // one it still has to discard it.
  z.release();
}

}  // namespace tv::zip
