/*
 * Static helpers over the file system, the ZIP layer and the program's version record; they share
 * no state, so each call stands alone. Deleting, creating, renaming and listing report failure
 * through the return value, while copying and ZIP work raise Exception with text for the user.
 * Get_ListaPasta feeds the bulk operations: folder copy, count and delete by extension all take
 * its list first and then work through it. The copy modes are built on ApagarArquivo and Mover,
 * which clear the destination before the copy. Version queries have values only for the running
 * executable, recognised through /proc/self/exe.
 */
#include "frame/manipular_arquivos.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "frame/versao_programa.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/process/process.h"
#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;

namespace {

// Line break inside error texts; MotivoParaRetorno turns each pair into one space before the text
// reaches the one-line INI value.
constexpr const char* CRLF = "\r\n";

// Zero or a negative time returns at once, so callers may pass 0 for no pause.
void Pausa(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Looks at the name itself without following a link, so a dangling link counts as existing.
// Deletes and renames act on the link too, which keeps their before and after checks consistent. A
// failed lookup counts as absent.
bool Existe(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The name with its extension (after the last '.' of the file name) replaced.
std::string TrocarExtensao(const std::string& nome, std::string_view ext) {
  // Both separators count, so a dot in a folder name isn't taken for the extension: "a.b/c" with
  // ".old" gives "a.b/c.old", because the dot at 1 comes before the bar at 3. Only the last
  // extension goes: "x/y.tar.gz" becomes "x/y.tar.old".
  size_t barra = nome.find_last_of("/\\");
  size_t ponto = nome.rfind('.');
  if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra))
    return nome + std::string(ext);
  return nome.substr(0, ponto) + std::string(ext);
}

// Used for the first line of CopiarArquivo's error text; a value outside the enum gives an empty
// name.
std::string NomeModo(TModoCopia m) {
  switch (m) {
    case TModoCopia::mDefault: return "mDefault";
    case TModoCopia::mDelete: return "mDelete";
    case TModoCopia::mDeleteForced: return "mDeleteForced";
    case TModoCopia::mRename: return "mRename";
    case TModoCopia::mRenameForced: return "mRenameForced";
  }
  return {};
}

// A backup name for when plain ".old" can't be used: at Unix time 1700000000, "a/nota.txt" becomes
// "a/nota-1700000000.old". It stays in the same folder, so the move is a rename within that
// folder.
std::string NomeAfastado(const std::string& nome) {
  return TrocarExtensao(nome, "-" + std::to_string(std::time(nullptr)) + ".old");
}

// Works for files and folders without throwing. It is a plain rename, so it fails between file
// systems instead of falling back to a copy.
bool Mover(const std::string& de, const std::string& para) {
  std::error_code ec;
  fs::rename(de, para, ec);
  return !ec;
}

// Follows links. The date is 0 on failure, so ok is what tells a failure from a real time stamp.
TDateTime DataDoArquivo(const fs::path& p, bool& ok) {
  struct stat st;
  ok = stat(p.c_str(), &st) == 0;
  if (!ok) return 0;
  return tv::UnixToDateTimeLocal(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// Compares the files, not the path texts, so a link or another path to the running executable also
// matches. An error, such as a missing file, counts as no match.
bool EhOProprioPrograma(const std::string& arq) {
  std::error_code ec;
  return fs::equivalent(arq, "/proc/self/exe", ec) && !ec;
}

// Stops at one character so that "/" survives; "dir//" becomes "dir". Without the final bar, a
// link to a folder is examined as a link instead of being followed.
std::string SemBarraFinal(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

}  // namespace

// ---- TManipularArquivos --------------------------------------------------------

bool TManipularArquivos::Renomear(const std::string& de, const std::string& para) {
  try {
    if (de.empty() || para.empty()) return false;
    // Catches two spellings of one name, such as "./a" and "a", without touching the disk.
    if (fs::path(de).lexically_normal() == fs::path(para).lexically_normal()) return false;
    std::error_code ec;
    // Two hard links to one file need this test: rename(2) reports success for them and does
    // nothing.
    if (Existe(para) && fs::equivalent(de, para, ec) && !ec) return false;
    // rename(2) replaces an existing target in one step: the target is never
    // gone before its replacement is in place.
    if (!Mover(de, para)) return false;
    return Existe(para) && !Existe(de);
  } catch (...) {
    return false;
  }
}

// Success means the name is gone, so a file that was never there gives true. The file is looked up
// again after each attempt, and that decides, not the error code of the removal.
bool TManipularArquivos::ApagarArquivo(const std::string& nome, int32_t tentativas, int32_t pausa) {
  if (!Existe(nome)) return true;
  const int n = tentativas < 1 ? 1 : tentativas;
  for (int i = 1; i <= n; ++i) {
    std::error_code ec;
    fs::remove(nome, ec);
    if (!Existe(nome)) return true;
    // No pause after the last attempt: 10 attempts at 500 ms wait at most 9 times, 4.5 seconds.
    if (tentativas >= 1 && i < n) Pausa(pausa);
  }
  return !Existe(nome);
}

// Returns true or throws, never false. The mode decides only what happens to an existing
// destination; the copy itself never overwrites.
bool TManipularArquivos::CopiarArquivo(const std::string& origem, const std::string& destino,
                                       TModoCopia modo) {
  try {
    std::error_code ec;
    fs::path pasta = fs::path(destino).parent_path();
    // The error isn't tested here: if the folder can't be made, the copy below fails and reports
    // it.
    if (!pasta.empty()) fs::create_directories(pasta, ec);
    if (Existe(destino)) {
      switch (modo) {
        // Leaves the destination in place, so the copy below refuses it and the caller gets an
        // Exception.
        case TModoCopia::mDefault:
          break;
        case TModoCopia::mDelete:
          if (!ApagarArquivo(destino, 10, 500))
            throw Exception(std::string("Erro no Copiar Arquivo, Não Foi Possível Apagar Original :") +
                            CRLF + origem);
          break;
        case TModoCopia::mDeleteForced:
          // The move is tried only when deletion fails; the old content then survives under the
          // time-stamped name.
          if (!ApagarArquivo(destino, 10, 500) && !Mover(destino, NomeAfastado(destino)))
            throw Exception(std::string("Erro no Renomear ") + CRLF + destino);
          break;
        case TModoCopia::mRename: {
          const std::string old = TrocarExtensao(destino, ".old");
          // An earlier backup is never replaced in this mode: for "nota.txt", an existing
          // "nota.old" stops the copy with both files untouched.
          if (Existe(old))
            throw Exception(std::string("Erro ao Renomear Arquivo Old Já Existe:") + CRLF + old);
          if (!Mover(destino, old))
            throw Exception(std::string("Erro ao Renomear Arquivo Já Existe:") + CRLF + destino);
          break;
        }
        case TModoCopia::mRenameForced: {
          const std::string old = TrocarExtensao(destino, ".old");
          // The backup name must be free before the destination moves to it. An earlier "nota.old"
          // is deleted or, failing that, set aside as "nota-<seconds>.old"; only then does
          // "nota.txt" become "nota.old".
          if (Existe(old) && !ApagarArquivo(old, 10, 500) && !Mover(old, NomeAfastado(old)))
            throw Exception(std::string("Erro no Renomear ") + CRLF + old);
          if (!Mover(destino, old))
            throw Exception(std::string("Erro no Renomear ") + CRLF + destino);
          break;
        }
      }
    }
    // With copy_options::none an existing destination is an error, so whatever a mode left in
    // place can't be overwritten.
    if (!fs::copy_file(origem, destino, fs::copy_options::none, ec) || ec)
      throw Exception(std::string("Erro no Copiar Arquivo ") + CRLF + destino + CRLF +
                      "Já Existe no Destino");
    return true;
  } catch (const std::exception& e) {
    // Puts the mode in front of the cause, for example "Opção: mRename", a line break, then the
    // original text.
    throw Exception("Opção: " + NomeModo(modo) + CRLF + e.what());
  }
}

// Copies the visible regular files directly in the folder; subfolders aren't entered. The first
// failure throws and ends the run, and files copied before it stay at the destination.
void TManipularArquivos::CopiarArquivosPasta(const std::string& origem, const std::string& destino,
                                             TModoCopia modo) {
  std::vector<std::unique_ptr<TArquivo>> lista;
  if (!Get_ListaPasta(origem, "*", lista))
    throw Exception("[CopiarArquivosPasta] Erro no Get_ListaPasta: " + origem);
  for (const auto& a : lista) {
    const std::string de = InsereBarraPasta(origem) + a->Nome;
    const std::string para = InsereBarraPasta(destino) + a->Nome;
    if (!CopiarArquivo(de, para, modo))
      throw Exception("[CopiarArquivosPasta] Erro ao copiar arquivo: " + de + " | para: " + para);
  }
}

bool TManipularArquivos::CriarPasta(const std::string& pasta, int32_t tentativas) {
  try {
    const int n = tentativas < 1 ? 1 : tentativas;
    std::error_code ec;
    // The condition is tested before each attempt, so an existing folder costs neither a creation
    // nor a pause. Each failed attempt waits 300 ms, the last one included: 5 failures take 1.5
    // seconds.
    for (int i = 0; i < n && !fs::is_directory(pasta, ec); ++i) {
      fs::create_directories(pasta, ec);
      if (!fs::is_directory(pasta, ec)) Pausa(300);
    }
    return fs::is_directory(pasta, ec);
  } catch (...) {
    return false;
  }
}

// The result rests only on the old name being gone afterwards, so it is also true when that folder
// did not exist.
bool TManipularArquivos::RenomearPasta(const std::string& velha, const std::string& nova) {
  Mover(SemBarraFinal(velha), SemBarraFinal(nova));
  return !Existe(SemBarraFinal(velha));
}

// Blank text gives "/", the root folder, so callers must rule out an empty folder name themselves.
// A final backslash is accepted as it is.
std::string TManipularArquivos::InsereBarraPasta(std::string_view p) {
  std::string r(tv::Trim(p));
  if (r.empty() || (r.back() != '/' && r.back() != '\\')) r.push_back('/');
  return r;
}

// Removes the folder itself along with its contents. The handle is unused. Every refusal returns
// false before anything is deleted.
bool TManipularArquivos::LimpaArvorePasta(intptr_t, const std::string& sPath) {
  const std::string p = SemBarraFinal(std::string(tv::Trim(sPath)));
  std::error_code ec;
  if (p.empty() || !fs::is_directory(fs::symlink_status(p, ec))) return false;
  // Resolves ".." and links in the parent folders, so the tests below see the real target:
  // "/home/../etc" is judged as "/etc" and refused, its parent being "/".
  const fs::path canon = fs::weakly_canonical(p, ec);
  if (ec) return false;
  const char* home = std::getenv("HOME");
  if (canon == "/" || canon.parent_path() == "/" ||
      (home && *home && canon == fs::weakly_canonical(home, ec)))
    return false;
  // Deletes the resolved path, the same one that passed the tests.
  fs::remove_all(canon, ec);
  return !ec && !Existe(p);
}

std::string TManipularArquivos::GetPastaTemp() { return TPastasPadraoWindows::PastaTempWindows(); }
std::string TManipularArquivos::GetPastaWin32() { return TPastasPadraoWindows::PastaWindowsSystem(); }

TDateTime TManipularArquivos::UltimaAlteracao(const std::string& arq) {
  bool ok;
  TDateTime d = DataDoArquivo(arq, ok);
  return ok ? d : tv::EncodeDate(1, 1, 1);
}

// 0 stands both for an empty file and for a size that can't be read.
int32_t TManipularArquivos::TamanhoArquivo(const std::string& arq) {
  std::error_code ec;
  auto n = fs::file_size(arq, ec);
  return ec ? 0 : static_cast<int32_t>(n);
}

// Changes only the owner's write bit, then reads the attribute back. True needs an exact match, so
// parts that come from the name or the file type must already agree with the request.
bool TManipularArquivos::MudarAtributoArquivo(const std::string& arq, TAtribFiles atributo) {
  try {
    const int codigo = TAtributosConv::AtributoToCodigo(atributo);
    std::error_code ec;
    auto perms = fs::status(arq, ec).permissions();
    if (ec) return false;
    const auto escrita = fs::perms::owner_write;
    // Bit 1 is read-only, as in GetAtributoArquivo. Mode 0644 becomes 0444 when it is set, and
    // 0444 becomes 0644 when it is clear; the other permissions stay.
    if (codigo & 1)
      fs::permissions(arq, escrita, fs::perm_options::remove, ec);
    else
      fs::permissions(arq, perms | escrita, fs::perm_options::replace, ec);
    if (ec) return false;
    Pausa(200);
    return GetAtributoArquivo(arq) == atributo;
  } catch (...) {
    return false;
  }
}

TAtribFiles TManipularArquivos::GetAtributoArquivo(const std::string& arq) {
  std::error_code ec;
  auto st = fs::status(arq, ec);
  if (ec || !fs::exists(st)) return TAtribFiles::tmDesconhecido;
  // The bits add up before conversion: a regular file ".env" without owner write gives 1 + 2 + 32
  // = 35. Type and permissions are those of a link's target, while the leading dot is that of the
  // name given.
  int codigo = 0;
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) codigo |= 1;
  if (fs::path(arq).filename().string().starts_with('.')) codigo |= 2;
  if (fs::is_directory(st)) codigo |= 16;
  if (fs::is_regular_file(st)) codigo |= 32;
  return TAtributosConv::CodigoToAtributo(codigo);
}

std::string TManipularArquivos::CriarSubPastaData(std::string_view pPath) {
  // One reading of the clock serves year, month and day, so a call around midnight can't mix two
  // dates. On 9 March 2024, "/log" gives "/log/2024/03/09/".
  const TDateTime hoje = tv::Now();
  std::string p = ZAVaUtil::IncluiBarraFinal(pPath) + tv::FormatDateTime("yyyy", hoje) + "/" +
                  tv::FormatDateTime("mm", hoje) + "/" + tv::FormatDateTime("dd", hoje) + "/";
  std::error_code ec;
  // A creation failure isn't reported; the path is returned either way, and the caller's first
  // write meets the error.
  fs::create_directories(p, ec);
  return p;
}

// Creates the day's folder as a side effect. The name is the time to the millisecond followed by
// the alias: 14:05:07.123 on 9 March 2024 with alias "nfe" gives "20240309140507123nfe.log".
std::string TManipularArquivos::NomeArqLog(std::string_view pPath, std::string_view pAlias) {
  return CriarSubPastaData(pPath) + tv::FormatDateTime("yyyymmddhhnnsszzz", tv::Now()) +
         std::string(pAlias) + ".log";
}

// The filter must be a whole name pattern such as "*.txt"; "txt" alone matches just a file of that
// name. Folders and dot files are skipped, and the order is whatever the directory yields. On
// false, entries appended before the error remain in the list.
bool TManipularArquivos::Get_ListaPasta(const std::string& pasta, std::string_view extensao,
                                        std::vector<std::unique_ptr<TArquivo>>& lista) {
  std::string padrao(tv::Trim(extensao));
  if (padrao.empty()) return false;
  // Both forms mean every file. They bypass fnmatch, since "*.*" there would reject names without
  // a dot.
  if (padrao == "*") padrao = "*.*";
  const bool todos = padrao == "*.*";
  const std::string extPadrao = tv::LowerLatin(fs::path(padrao).extension().string());
  try {
    for (const auto& e : fs::directory_iterator(InsereBarraPasta(pasta))) {
      const std::string nome = e.path().filename().string();
      if (!e.is_regular_file() || nome.starts_with('.')) continue;
      if (!todos) {
        if (fnmatch(padrao.c_str(), nome.c_str(), FNM_CASEFOLD) != 0) continue;
        // The extension is compared as literal text, so a wildcard in it finds nothing: "*.tx*"
        // passes fnmatch for "a.txt", but ".txt" differs from ".tx*".
        if (tv::LowerLatin(e.path().extension().string()) != extPadrao) continue;
      }
      auto a = std::make_unique<TArquivo>();
      a->Nome = nome;
      bool ok;
      a->DataCriacao = DataDoArquivo(e.path(), ok);
      a->Tamanho = static_cast<double>(e.file_size());
      a->Atributo = GetAtributoArquivo(e.path().string());
      lista.push_back(std::move(a));
    }
    return true;
  } catch (...) {
    return false;
  }
}

// 0 means an empty folder or one that can't be listed.
int32_t TManipularArquivos::Get_QuantidadeFilesPasta(const std::string& pasta) {
  std::vector<std::unique_ptr<TArquivo>> lista;
  return Get_ListaPasta(pasta, "*", lista) ? int32_t(lista.size()) : 0;
}

// True only if at least one file matched and all listed matches were deleted. The first failure
// stops the loop, leaving the later files in place.
bool TManipularArquivos::ApagarArqExt(const std::string& pasta, std::string_view ext) {
  std::vector<std::unique_ptr<TArquivo>> lista;
  Get_ListaPasta(pasta, ext, lista);
  bool ultimo = false;
  for (const auto& a : lista) {
    ultimo = ApagarArquivo(InsereBarraPasta(pasta) + a->Nome, 1, 0);
    if (!ultimo) return false;
  }
  return ultimo;
}

bool TManipularArquivos::MostrarAppExecutado(std::string_view) { return false; }

bool TManipularArquivos::VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel(std::string_view nome) {
  // Cuts the name at the first NUL, as a fixed-size buffer may carry one; without a NUL, npos
  // makes substr take the whole text.
  return tv::process::ExecutavelEmExecucao(tv::Trim(nome.substr(0, nome.find('\0'))));
}

// Copies the library from the program's folder only when "bin" lacks it; a copy already there is
// kept, whatever its version.
bool TManipularArquivos::VerificarDLL_PastaBIN(const std::string& pPastaEXE) {
  const std::string bin = InsereBarraPasta(pPastaEXE) + "bin/";
  CriarPasta(bin, 1);
  if (Existe(bin + "libpq.so.5")) return true;
  std::error_code ec;
  fs::copy_file(InsereBarraPasta(pPastaEXE) + "libpq.so.5", bin + "libpq.so.5", ec);
  return !ec && Existe(bin + "libpq.so.5");
}

bool TManipularArquivos::SelecionarPasta(const std::string&, std::string&) { return false; }
bool TManipularArquivos::SelecionarArquivo(const std::string&, const std::string&,
                                           std::string& escolhido, const std::string&) {
  // Clears the caller's previous choice; the folder and image variants leave their output
  // untouched.
  escolhido.clear();
  return false;
}
bool TManipularArquivos::SelecionarImagem(const std::string&, const std::string&, std::string&) {
  return false;
}

// ZIP operations, over the ZIP layer (which also unpacks the self-update's
// archive): every entry's path is checked and the files are put in place only
// when the whole archive was read with good CRCs.

bool TManipularArquivos::CompactarArquivo(const std::vector<std::string>& aFiles, const std::string& aZipNome) {
  try {
    std::vector<fs::path> arquivos(aFiles.begin(), aFiles.end());
    tv::zip::Compactar(arquivos, aZipNome);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

bool TManipularArquivos::DesCompactarArquivo(const std::string& aZipNome, const std::string& aArquivoDestino,
                                             bool aCriarSubdirs) {
  // The whole archive is unpacked; the destination's file name serves only to choose the folder.
  // "out/dados" unpacks into "out", or into "out/dados" with subfolders on, and a bare "dados"
  // without them into the current folder.
  const fs::path destino(aArquivoDestino);
  fs::path pasta = destino.parent_path();
  if (aCriarSubdirs) pasta /= destino.filename();
  if (pasta.empty()) pasta = ".";
  try {
    tv::zip::DescompactarTudo(aZipNome, pasta);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

bool TManipularArquivos::DesCompactarAll(const std::string& pZipNome, const std::string& pPastaDestino) {
  try {
    tv::zip::DescompactarTudo(pZipNome, pPastaDestino);
    return true;
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

// ---- TVersionamentoSistema -----------------------------------------------------

std::vector<std::string> TVersionamentoSistema::GetVersao(const std::string& arq) {
  // Positions matter to the callers below: 1 is the file version, 2 the product name. The program
  // itself yields seven entries, the last being its file time, so check the size before indexing.
  if (!Existe(arq)) return std::vector<std::string>(10, "0");
  if (!EhOProprioPrograma(arq)) return {};
  const auto& v = VersaoPrograma();
  std::vector<std::string> r{v.FileDescription, v.FileVersion, v.ProductName, v.ProductVersion};
  // No flag is set in the record, so there is no "Atributos: " line.
  r.push_back("Plataforma (OS): Desconhecido");
  r.push_back("Tipo de Arquivo: Aplicacao");
  bool ok;
  r.push_back(tv::FormatDateTime("c", DataDoArquivo(arq, ok)));
  return r;
}

std::string TVersionamentoSistema::VersaoEXE(const std::string& aFileName) {
  // A blank name means the running program. Any other file, missing ones included, gives an empty
  // text here, not zeros.
  const std::string arq = std::string(tv::Trim(aFileName)).empty() ? "/proc/self/exe" : aFileName;
  if (!EhOProprioPrograma(arq)) return {};
  const auto& v = VersaoPrograma();
  char buf[64];
  // Four 32-bit numbers of up to 10 digits, three dots and the terminator need 44 bytes, within
  // the 64.
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v.Major, v.Minor, v.Release, v.Build);
  return buf;
}

std::string TVersionamentoSistema::RetornarVersao() {
  auto v = GetVersao("/proc/self/exe");
  std::string s = v.size() > 1 ? std::string(tv::Trim(v[1])) : std::string();
  if (s.find_first_of("0123456789") == std::string::npos)
    s = v.size() > 4 ? std::string(tv::Trim(v[4])) : std::string();
  return s;
}

std::string TVersionamentoSistema::NomeSistema() {
  auto v = GetVersao("/proc/self/exe");
  // The size test covers the empty list GetVersao returns when the executable can't be matched.
  return v.size() > 2 && !tv::Trim(v[2]).empty() ? v[2] : std::string();
}

std::string TVersionamentoSistema::RetornarNome_Versao() {
  return NomeSistema() + " - Versão.: " + VersaoEXE("");
}

std::string TVersionamentoSistema::GetVersaoProduto(const std::string& arq) {
  return EhOProprioPrograma(arq) ? VersaoPrograma().ProductVersion : std::string();
}

TDateTime TVersionamentoSistema::RetornarDataExe(const std::string& pExe) {
  TDateTime d = TManipularArquivos::UltimaAlteracao(pExe);
  // Must run before `timezone` is read: it sets that variable from the machine's zone settings.
  tzset();
  // `timezone`: seconds west of UTC of the zone's standard time.
  const long horas = -::timezone / 3600;
  // Works in whole hours, as a fraction of a day. At UTC+1, horas is 1 and the shift is -1 - 3 =
  // -4 hours, so 12:00 becomes 08:00; at UTC-3 nothing changes.
  if (horas != -3) d += double((-horas - 3) * 60) / (24.0 * 60.0);
  return d;
}

// Returns true in every case; an empty pVersao is what shows that the file isn't the running
// program.
bool TVersionamentoSistema::RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao,
                                                  TDateTime& pData) {
  pVersao = VersaoEXE(pExe);
  pData = RetornarDataExe(pExe);
  return true;
}

// ---- TPastasPadraoWindows ------------------------------------------------------

std::string TPastasPadraoWindows::PastaTempWindows() {
  const char* t = std::getenv("TMPDIR");
  std::error_code ec;
  // The pointer is tested before its first character is read, so an unset TMPDIR falls through to
  // "/tmp".
  std::string p = (t && *t == '/' && fs::is_directory(t, ec)) ? std::string(t) : std::string("/tmp");
  return ZAVaUtil::IncluiBarraFinal(p);
}

// Fixed folders without a final '/', unlike PastaTempWindows; add one before appending a file
// name.
std::string TPastasPadraoWindows::PastaWindows() { return "/usr"; }
std::string TPastasPadraoWindows::PastaWindowsSystem() { return "/usr/bin"; }
