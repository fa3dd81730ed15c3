#include "platform/ini/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "helpers/core_types.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "platform/files/file_replacement.h"

namespace fs = std::filesystem;

namespace {

enum class TTipoLinha { Outra, Secao, Chave };

struct TLinha {
  size_t inicio = 0;   // byte offset in the file
  size_t tamanho = 0;  // without the line end
  size_t fim = 0;      // bytes of the line end (0, 1 or 2)
  TTipoLinha tipo = TTipoLinha::Outra;
  std::string nome;    // section or key, UTF-8, upper-cased for comparison
  std::string original;  // section or key as written, UTF-8
  std::string valor;   // UTF-8, trimmed, one pair of quotes removed
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string Chave(std::string_view nome) { return tv::UpperLatin(tv::Trim(nome)); }

// What one line of INI text is: a section header, a key with its value, or
// anything else (blank, comment, garbage).
TTipoLinha AnalisarLinha(std::string_view texto, std::string& original, std::string& valor,
                         bool retirarAspas = true) {
  const std::string_view t = tv::Trim(texto);
  if (!t.empty() && t[0] == '[') {
    const size_t f = t.find(']');
    original = std::string(tv::Trim(t.substr(1, f == std::string_view::npos ? std::string_view::npos : f - 1)));
    return TTipoLinha::Secao;
  }
  if (t.empty() || t[0] == ';') return TTipoLinha::Outra;
  const size_t igual = t.find('=');
  if (igual == std::string_view::npos) return TTipoLinha::Outra;
  original = std::string(tv::Trim(t.substr(0, igual)));
  std::string_view v = tv::Trim(t.substr(igual + 1));
  if (retirarAspas && v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  valor = std::string(v);
  return TTipoLinha::Chave;
}

std::string UmaLinha(std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';  // one value, one line
  // The reader trims blanks and strips one pair of quotes: a value that
  // begins or ends with either is quoted so that it reads back as written.
  auto protege = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\''; };
  if (!v.empty() && (protege(v.front()) || protege(v.back()))) v = '"' + v + '"';
  return v;
}

// Overwrites an existing regular file through its own descriptor; false when
// it cannot be opened for writing (nothing changed then).
bool ReescreverNoLugar(const fs::path& alvo, std::string_view bytes) {
  const int fd = ::open(alvo.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
  for (size_t feito = 0; ok && feito < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) feito += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int erro = errno;
  ::close(fd);
  if (!ok) throw Exception("Erro ao gravar o arquivo \"" + alvo.string() + "\": " + std::strerror(erro));
  return true;
}

}  // namespace

struct TIniFile::TConteudo {
  bool existe = false;
  bool ilegivel = false;  // present but could not be read: never overwritten
  bool utf8 = false;
  std::string bruto;
  std::vector<TLinha> linhas;
  // Upper-cased section name to its first header; a header's index and an
  // upper-cased key name to the key's first line in that header's block.
  std::unordered_map<std::string, long> secoes, chaves;
  // Identity of the file on disk when it was read.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t tamanho = 0;
  struct timespec mtime {};

  std::string Texto(std::string_view bytes) const {
    return utf8 ? std::string(bytes) : tv::Win1252ToUtf8(bytes);
  }
  std::string Bytes(std::string_view texto) const {
    return utf8 ? std::string(texto) : tv::Utf8ToWin1252(texto);
  }

  static std::string ChaveDoBloco(long cabecalho, std::string_view nome) {
    return std::to_string(cabecalho) + '\n' + std::string(nome);
  }

  void Analisar() {
    linhas.clear();
    secoes.clear();
    chaves.clear();
    utf8 = bruto.compare(0, kBom.size(), kBom) == 0;
    size_t p = utf8 ? kBom.size() : 0;
    long cabecalho = -1;
    while (p < bruto.size()) {
      TLinha l;
      l.inicio = p;
      size_t q = p;
      while (q < bruto.size() && bruto[q] != '\r' && bruto[q] != '\n') ++q;
      l.tamanho = q - p;
      if (q < bruto.size()) l.fim = (bruto[q] == '\r' && q + 1 < bruto.size() && bruto[q + 1] == '\n') ? 2 : 1;
      l.tipo = AnalisarLinha(Texto(std::string_view(bruto).substr(p, l.tamanho)), l.original, l.valor);
      if (l.tipo != TTipoLinha::Outra) l.nome = Chave(l.original);
      const long i = static_cast<long>(linhas.size());
      if (l.tipo == TTipoLinha::Secao) {
        cabecalho = i;
        secoes.try_emplace(l.nome, i);
      } else if (l.tipo == TTipoLinha::Chave && cabecalho >= 0) {
        chaves.try_emplace(ChaveDoBloco(cabecalho, l.nome), i);
      }
      p = q + l.fim;
      linhas.push_back(std::move(l));
    }
  }

  // Index of the first header of the section, or -1.
  long Secao(std::string_view secao) const {
    const auto it = secoes.find(Chave(secao));
    return it == secoes.end() ? -1 : it->second;
  }
  // One past the last line of the section that starts at `cabecalho`.
  size_t FimSecao(long cabecalho) const {
    size_t i = static_cast<size_t>(cabecalho) + 1;
    while (i < linhas.size() && linhas[i].tipo != TTipoLinha::Secao) ++i;
    return i;
  }
  long ChaveEm(long cabecalho, std::string_view chave) const {
    if (cabecalho < 0) return -1;
    const auto it = chaves.find(ChaveDoBloco(cabecalho, Chave(chave)));
    return it == chaves.end() ? -1 : it->second;
  }
  const TLinha* Valor(std::string_view secao, std::string_view chave) const {
    const long i = ChaveEm(Secao(secao), chave);
    return i < 0 ? nullptr : &linhas[static_cast<size_t>(i)];
  }
  // The file's bytes with the key set (see WriteString).
  std::string ComValor(std::string_view section, std::string_view key, std::string_view value) const;
};

// ---- TCustomIniFile

bool TCustomIniFile::TextoInteiro(std::string_view v, int64_t& out) {
  bool negativo = false;
  std::string_view semSinal = v;
  if (!semSinal.empty() && (semSinal[0] == '-' || semSinal[0] == '+')) {
    negativo = semSinal[0] == '-';
    semSinal.remove_prefix(1);
  }
  if (semSinal.size() > 2 && semSinal[0] == '0' && (semSinal[1] == 'x' || semSinal[1] == 'X')) {
    uint64_t u = 0;
    for (char c : semSinal.substr(2)) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0 || u >> 60) return false;
      u = u * 16 + static_cast<unsigned>(d);
    }
    out = negativo ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
    return true;
  }
  return tv::ParseInt64(v, out);
}

int64_t TCustomIniFile::ReadInt64(std::string_view section, std::string_view key, int64_t def) const {
  if (!ValueExists(section, key)) return def;
  int64_t r;
  return TextoInteiro(ReadString(section, key, {}), r) ? r : def;
}

int TCustomIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const int64_t v = ReadInt64(section, key, def);
  return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int>(v);
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// ---- TIniFile

TIniFile::TIniFile(fs::path fileName) : FFileName(std::move(fileName)) {}

const TIniFile::TConteudo& TIniFile::Carregar() const {
  struct stat st {};
  const bool existe = ::stat(FFileName.c_str(), &st) == 0;
  if (FCache && FCache->existe == existe &&
      (!existe || (FCache->dev == st.st_dev && FCache->ino == st.st_ino &&
                   FCache->tamanho == st.st_size && FCache->mtime.tv_sec == st.st_mtim.tv_sec &&
                   FCache->mtime.tv_nsec == st.st_mtim.tv_nsec)))
    return *FCache;
  auto c = std::make_shared<TConteudo>();
  if (existe) {
    std::ifstream in(FFileName, std::ios::binary);
    if (in) {
      c->bruto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (in.bad() || !in.is_open()) {
      c->bruto.clear();
      c->ilegivel = true;
    } else {
      c->existe = true;
      c->dev = st.st_dev;
      c->ino = st.st_ino;
      c->tamanho = st.st_size;
      c->mtime = st.st_mtim;
    }
  }
  c->Analisar();
  FCache = std::move(c);
  return *FCache;
}

const TIniFile::TConteudo& TIniFile::ParaGravar() const {
  const TConteudo& c = Carregar();
  if (c.ilegivel)
    throw Exception("Erro ao ler o arquivo \"" + FFileName.string() + "\": " + std::strerror(EACCES));
  return c;
}

void TIniFile::Gravar(const TConteudo& conteudo) const {
  // Written beside the target and renamed over it only when complete. A
  // link is followed, so that the file it points to is the one replaced.
  std::error_code ec;
  fs::path alvo = FFileName;
  if (fs::is_symlink(alvo, ec)) {
    const fs::path real = fs::weakly_canonical(alvo, ec);
    if (!ec) alvo = real;
  }
  try {
    tv::files::ReplaceFile(alvo, conteudo.bruto);
  } catch (const tv::files::EFileReplacement& e) {
    // A folder that takes no new files may still hold a writable file: it is
    // rewritten in place rather than left saying what an earlier writer said.
    if (e.Step() != tv::files::EFileReplacement::TStep::Create || !ReescreverNoLugar(alvo, conteudo.bruto))
      throw Exception("Erro ao gravar o arquivo \"" + FFileName.string() + "\": " + std::strerror(e.code().value()));
  }
  FCache.reset();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const TLinha* l = Carregar().Valor(section, key);
  return l ? l->valor : std::string(def);
}

std::string TIniFile::TConteudo::ComValor(std::string_view section, std::string_view key,
                                         std::string_view value) const {
  const std::string v = UmaLinha(value);
  const std::string& b = bruto;
  const long secao = Secao(section);
  const long chave = ChaveEm(secao, key);
  auto linhaChave = [&](std::string_view nome) { return Bytes(std::string(nome) + "=" + v); };
  if (chave >= 0) {
    const TLinha& l = linhas[static_cast<size_t>(chave)];
    return b.substr(0, l.inicio) + linhaChave(l.original) + b.substr(l.inicio + l.tamanho);
  }
  if (secao >= 0) {
    // After the last key of the section (or right after its header).
    size_t depois = static_cast<size_t>(secao);
    for (size_t i = depois + 1, f = FimSecao(secao); i < f; ++i)
      if (linhas[i].tipo == TTipoLinha::Chave) depois = i;
    const TLinha& l = linhas[depois];
    const size_t corte = l.inicio + l.tamanho + l.fim;
    std::string r = b.substr(0, corte);
    if (l.fim == 0) r += "\r\n";
    return r + linhaChave(tv::Trim(key)) + "\r\n" + b.substr(corte);
  }
  std::string r = b;
  if (!r.empty() && r.back() != '\n' && r.back() != '\r' && r != kBom) r += "\r\n";
  return r + Bytes("[" + std::string(tv::Trim(section)) + "]") + "\r\n" + linhaChave(tv::Trim(key)) + "\r\n";
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteStrings(section, {{key, value}});
}

void TIniFile::WriteStrings(std::string_view section,
                            std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  TConteudo novo = ParaGravar();
  for (const auto& [key, value] : values) {
    novo.bruto = novo.ComValor(section, key, value);
    novo.Analisar();
  }
  Gravar(novo);
}

bool TIniFile::SectionExists(std::string_view section) const { return Carregar().Secao(section) >= 0; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Carregar().Valor(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  const TConteudo& c = Carregar();
  std::vector<std::string> out;
  for (size_t i = 0; i < c.linhas.size(); ++i)
    if (c.linhas[i].tipo == TTipoLinha::Secao && c.Secao(c.linhas[i].nome) == static_cast<long>(i))
      out.push_back(c.linhas[i].original);
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  const TConteudo& c = Carregar();
  std::vector<std::string> out;
  const long s = c.Secao(section);
  if (s < 0) return out;
  for (size_t i = static_cast<size_t>(s) + 1, f = c.FimSecao(s); i < f; ++i)
    if (c.linhas[i].tipo == TTipoLinha::Chave) out.push_back(c.linhas[i].original);
  return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  const TConteudo& c = Carregar();
  std::vector<std::string> out;
  const long s = c.Secao(section);
  if (s < 0) return out;
  for (size_t i = static_cast<size_t>(s) + 1, f = c.FimSecao(s); i < f; ++i)
    if (c.linhas[i].tipo == TTipoLinha::Chave)
      out.push_back(c.linhas[i].original + "=" + c.linhas[i].valor);
  return out;
}

void TIniFile::EraseSection(std::string_view section) {
  const TConteudo& atual = ParaGravar();
  const long s = atual.Secao(section);
  if (s < 0) return;
  const size_t f = atual.FimSecao(s);
  const size_t de = atual.linhas[static_cast<size_t>(s)].inicio;
  const size_t ate = f < atual.linhas.size() ? atual.linhas[f].inicio : atual.bruto.size();
  TConteudo novo;
  novo.bruto = atual.bruto.substr(0, de) + atual.bruto.substr(ate);
  Gravar(novo);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const TConteudo& atual = ParaGravar();
  const long k = atual.ChaveEm(atual.Secao(section), key);
  if (k < 0) return;
  const TLinha& l = atual.linhas[static_cast<size_t>(k)];
  TConteudo novo;
  novo.bruto = atual.bruto.substr(0, l.inicio) + atual.bruto.substr(l.inicio + l.tamanho + l.fim);
  Gravar(novo);
}

// ---- TMemIniFile

TMemIniFile::TChave& TMemIniFile::TSecao::Nova(std::string nome, std::string valor) {
  indice.try_emplace(::Chave(nome), chaves.size());
  chaves.push_back({std::move(nome), std::move(valor)});
  return chaves.back();
}

void TMemIniFile::TSecao::Reindexar() {
  indice.clear();
  for (size_t i = 0; i < chaves.size(); ++i) indice.try_emplace(::Chave(chaves[i].nome), i);
}

TMemIniFile::TSecao* TMemIniFile::Secao(std::string_view section) {
  const auto it = FIndice.find(::Chave(section));
  return it == FIndice.end() ? nullptr : &FSecoes[it->second];
}

const TMemIniFile::TSecao* TMemIniFile::Secao(std::string_view section) const {
  return const_cast<TMemIniFile*>(this)->Secao(section);
}

TMemIniFile::TSecao& TMemIniFile::NovaSecao(std::string nome) {
  FIndice.emplace(::Chave(nome), FSecoes.size());
  FSecoes.push_back({std::move(nome), {}, {}});
  return FSecoes.back();
}

void TMemIniFile::Reindexar() {
  FIndice.clear();
  for (size_t i = 0; i < FSecoes.size(); ++i) FIndice.emplace(::Chave(FSecoes[i].nome), i);
}

const TMemIniFile::TChave* TMemIniFile::Chave(const TSecao* s, std::string_view key) {
  if (!s) return nullptr;
  const auto it = s->indice.find(::Chave(key));
  return it == s->indice.end() ? nullptr : &s->chaves[it->second];
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines, bool removeQuotes) {
  Clear();
  TSecao* atual = nullptr;
  for (const std::string& linha : lines) {
    std::string original, valor;
    switch (AnalisarLinha(linha, original, valor, removeQuotes)) {
      case TTipoLinha::Secao:
        atual = Secao(original);
        if (!atual) atual = &NovaSecao(std::move(original));
        break;
      case TTipoLinha::Chave:
        if (atual) atual->Nova(std::move(original), std::move(valor));  // keys before any section are lost
        break;
      case TTipoLinha::Outra:
        break;
    }
  }
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> out;
  for (const TSecao& s : FSecoes) {
    out.push_back("[" + s.nome + "]");
    for (const TChave& c : s.chaves) out.push_back(c.nome + "=" + UmaLinha(c.valor));
  }
  return out;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
  const TChave* c = Chave(Secao(section), key);
  return c ? c->valor : std::string(def);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TSecao* s = Secao(section);
  if (!s) s = &NovaSecao(std::string(tv::Trim(section)));
  // The stored value is what a reading of the written line would give.
  std::string original, valor;
  AnalisarLinha("k=" + UmaLinha(value), original, valor);
  if (auto* c = const_cast<TChave*>(Chave(s, key)))
    c->valor = valor;
  else
    s->Nova(std::string(tv::Trim(key)), valor);
}

bool TMemIniFile::SectionExists(std::string_view section) const { return Secao(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Chave(Secao(section), key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const TSecao& s : FSecoes) out.push_back(s.nome);
  return out;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  if (const TSecao* s = Secao(section))
    for (const TChave& c : s->chaves) out.push_back(c.nome);
  return out;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  if (const TSecao* s = Secao(section))
    for (const TChave& c : s->chaves) out.push_back(c.nome + "=" + c.valor);
  return out;
}

void TMemIniFile::EraseSection(std::string_view section) {
  const std::string s = ::Chave(section);
  std::erase_if(FSecoes, [&](const TSecao& x) { return ::Chave(x.nome) == s; });
  Reindexar();
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (TSecao* s = Secao(section)) {
    const std::string k = ::Chave(key);
    std::erase_if(s->chaves, [&](const TChave& c) { return ::Chave(c.nome) == k; });
    s->Reindexar();
  }
}
