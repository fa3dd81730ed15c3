/*
 * Gives the program a set of stateless helpers for text, dates, settings, colours, processes and
 * logging, plus a keyed text cipher. Text that must be counted or cut by character is first
 * decoded from UTF-8 to code points and encoded again at the end. The cipher's short form fetches
 * the installation key and hands over to the form with an explicit key; TextoDecifrado then judges
 * whether the deciphered result is plausible. The state kept between calls is the replaceable
 * network probe, the cipher's random generator and the syslog source name, each behind a mutex.
 */
#include "frame/tulvo_util.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>

#include "frame/tulvo_config.h"
#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "platform/ini/ini_file.h"
#include "platform/process/process.h"

namespace fs = std::filesystem;

namespace {

// NextCodePoint moves pos forward itself, so the loop ends once the whole text is consumed.
std::u32string ParaCodigos(std::string_view texto) {
  std::u32string r;
  size_t pos = 0;
  while (pos < texto.size()) r.push_back(tv::NextCodePoint(texto, pos));
  return r;
}

std::string DeCodigos(std::u32string_view cps) {
  std::string r;
  for (char32_t c : cps) tv::AppendCodePoint(r, c);
  return r;
}

// Only looks at the local interfaces and sends nothing, so true means a link is up, not that a
// given host answers.
bool SondaPadrao() {
  ifaddrs* lista = nullptr;
  if (getifaddrs(&lista) != 0) return false;
  bool achou = false;
  for (ifaddrs* i = lista; i && !achou; i = i->ifa_next) {
    // getifaddrs may list an interface without an address; reading its family would dereference
    // null.
    if (!i->ifa_addr) continue;
    int fam = i->ifa_addr->sa_family;
    if (fam != AF_INET && fam != AF_INET6) continue;
    if ((i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK))
      achou = true;
  }
  freeifaddrs(lista);
  return achou;
}

// Guards the function held by Sonda(); take it before reading or replacing the probe.
std::mutex gSondaMutex;
// Returns a reference to the one stored probe, created on first use with SondaPadrao in it.
std::function<bool()>& Sonda() {
  static std::function<bool()> s = SondaPadrao;
  return s;
}

// Value of up to `n` hex digits; 0 when empty or not hexadecimal.
int Hexa(std::u32string_view s) {
  if (s.empty()) return 0;
  int v = 0;
  for (char32_t c : s) {
    int d;
    if (c >= U'0' && c <= U'9') d = c - U'0';
    else if (c >= U'A' && c <= U'F') d = c - U'A' + 10;
    else if (c >= U'a' && c <= U'f') d = c - U'a' + 10;
    else return 0;
    v = v * 16 + d;
  }
  // Callers pass at most four digits, so the value stays within 0xFFFF and cannot overflow an int.
  return v;
}

// Substring with a 1-based start: Copia of "001060" from 5 for 2 gives "60". A start outside the
// text gives an empty view, and a length past the end is cut.
std::u32string_view Copia(std::u32string_view s, size_t inicio1, size_t n) {
  if (inicio1 < 1 || inicio1 > s.size()) return {};
  return s.substr(inicio1 - 1, n);
}

}  // namespace

// ---- used by the run and the other subsystems --------------------------------

TDateTime TTulvoUtil::AnsiDateStrToDate(std::string_view ansiDate) {
  // A local copy, so the changed date format does not reach the process-wide settings. The name
  // also hides the filesystem alias inside this method.
  TFormatSettings fs = tv::ProcessFormatSettings();
  fs.ShortDateFormat = "YYYY-MM-DD";
  fs.DateSeparator = '-';
  return tv::StrToDate(ansiDate, fs);
}

// Works on bytes, which is enough because no byte of a multi-byte UTF-8 character falls in the
// ASCII digit range. "12.345-6" gives "123456".
std::string TTulvoUtil::OnlyNumber(std::string_view v) {
  std::string r;
  for (char c : v)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

// The limit is applied after the padding and cuts from the left: "7" with five '0' and Limite 3
// becomes "000007", then "007". A text longer than Limite loses its own first characters, and a
// Limite of zero or less gives "".
std::string TTulvoUtil::PreencheStrEsquerda(std::string_view pTexto, char32_t pStrIns,
                                            int pQtRepeticoes, int Limite) {
  std::u32string s(pQtRepeticoes > 0 ? size_t(pQtRepeticoes) : 0, pStrIns);
  s += ParaCodigos(pTexto);
  size_t lim = Limite > 0 ? size_t(Limite) : 0;
  if (s.size() > lim) s.erase(0, s.size() - lim);
  return DeCodigos(s);
}

std::string TTulvoUtil::iif(bool aValue, const TVariante& aTrue, const TVariante& aFalse) {
  const TVariante& v = aValue ? aTrue : aFalse;
  struct Texto {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return ZAVaUtil::FormatarValorDecimal(d, "", tv::ProcessFormatSettings().DecimalSeparator); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Texto{}, v);
}

bool TTulvoUtil::StringInSet(std::string_view S, std::initializer_list<std::string_view> set) {
  for (auto e : set)
    if (e == S) return true;
  return false;
}

bool TTulvoUtil::StringInSet(std::string_view S, const std::vector<std::string>& set) {
  for (const auto& e : set)
    if (e == S) return true;
  return false;
}

// Copies the probe under the lock but runs it after releasing it, so a slow probe does not hold up
// other threads and a probe that calls DefinirSondaInternet does not deadlock. A probe that throws
// counts as no connection.
bool TTulvoUtil::ExisteInternet() {
  std::function<bool()> s;
  {
    std::lock_guard l(gSondaMutex);
    s = Sonda();
  }
  try {
    return s && s();
  } catch (...) {
    return false;
  }
}

// Returns the previous probe so that the caller can put it back; an empty function restores
// SondaPadrao.
std::function<bool()> TTulvoUtil::DefinirSondaInternet(std::function<bool()> sonda) {
  std::lock_guard l(gSondaMutex);
  auto antiga = Sonda();
  Sonda() = sonda ? std::move(sonda) : std::function<bool()>(SondaPadrao);
  return antiga;
}

// Any exception while starting becomes -2. Because the program is detached, -1 says only that it
// was started, nothing about how it ended.
int32_t TTulvoUtil::ExecuteShell(const std::string& pNomeExe, const std::string& pParametro,
                                 int32_t, intptr_t) {
  try {
    std::vector<std::string> argv{pNomeExe};
    if (!pParametro.empty()) argv.push_back(pParametro);
    tv::process::Iniciar(argv, {.Desanexar = true,
                                .ProcurarNoPath = pNomeExe.find('/') == std::string::npos,
                                .SemConsole = false});
    return -1;
  } catch (...) {
    return -2;
  }
}

std::string TTulvoUtil::Criptografia(std::string_view Acao, std::string_view Senha) {
  // Checked before the key is read, so an empty text or unknown action does not raise when no key
  // is configured.
  if (Senha.empty() || (Acao != "C" && Acao != "D")) return {};
  return Criptografia(Acao, Senha, TulvoConfig::ChaveCriptografia());
}

// Enciphered text is four hex digits for a random start value, then two per character, each
// chained to the one before. With start 16, 'A' (65) and key character '1' (49): (16 + 65) % 255 =
// 81, 81 ^ 49 = 0x60, giving "001060". Deciphering takes 0x60 ^ 49 = 81, then 81 - 16 = 65.
std::string TTulvoUtil::Criptografia(std::string_view Acao, std::string_view Senha,
                                     std::string_view chave) {
  if (Senha.empty() || (Acao != "C" && Acao != "D")) return {};
  const std::u32string k = ParaCodigos(chave);
  // An empty key would make proxima index past the end and divide by zero.
  if (k.empty()) throw Exception("Chave de criptografia não configurada");
  size_t ik = 0;
  // Hands out the key's characters in turn and starts over after the last. Both directions begin
  // at the first one, which keeps them in step.
  auto proxima = [&]() -> int { int c = int(k[ik]); ik = (ik + 1) % k.size(); return c; };
  const std::u32string s = ParaCodigos(Senha);
  std::u32string out;
  char buf[8];
  if (Acao == "C") {
    // The generator is shared by all threads and is not thread-safe by itself, hence the lock
    // around each draw.
    static std::mutex m;
    static std::mt19937 gerador(std::random_device{}());
    int b;
    {
      std::lock_guard l(m);
      b = std::uniform_int_distribution<int>(0, 255)(gerador);
    }
    std::snprintf(buf, sizeof buf, "%04X", b);
    std::string r = buf;
    for (char32_t ch : s) {
      // The stored byte becomes the b of the next character, so a change in one character alters
      // what follows it.
      b = ((b + int(ch)) % 255) ^ proxima();
      std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
      r += buf;
    }
    return r;
  }
  int b = Hexa(Copia(s, 1, 4));
  size_t pos = 5;
  // Runs at least once, even when nothing follows the start value. As pos is 1-based, the loop
  // goes on only while a full pair is left; a lone last digit after a pair is ignored.
  do {
    int c = Hexa(Copia(s, pos, 2));
    int d = c ^ proxima();
    // Undoes the % 255. When the sum wrapped, d is not above b and 255 is added back: start 250
    // plus 65 is 315, stored as 60, and 60 - 250 + 255 = 65.
    int codigo = b < d ? d - b : d - b + 255;
    // Code 255 after a 0xFF byte comes out as 0, which no enciphered text
    // holds: it stands for 255.
    if (codigo == 0) codigo = 255;
    out.push_back(char32_t(codigo));
    b = c;
    pos += 2;
  } while (pos < s.size());
  return DeCodigos(out);
}

// Refuses codes below 0x20 and from 0x7F to 0x9F, so a tab or line break also fails. An empty text
// passes, and true does not prove that the key was the right one.
bool TTulvoUtil::TextoDecifrado(std::string_view texto) {
  for (size_t pos = 0; pos < texto.size();) {
    const char32_t c = tv::NextCodePoint(texto, pos);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  }
  return true;
}

// ---- the rest -----------------------------------------------------------------

int TTulvoUtil::LerIntegerIni(const std::string& pArq, std::string_view pSecao,
                              std::string_view pItem, int pPadrao) {
  // The error_code overload keeps the check from throwing, so a missing or unreachable file simply
  // yields pPadrao.
  std::error_code ec;
  if (!fs::is_regular_file(pArq, ec)) return pPadrao;
  return TIniFile(pArq).ReadInteger(pSecao, pItem, pPadrao);
}

std::string TTulvoUtil::LerStringIni(const std::string& pArq, std::string_view pSecao,
                                     std::string_view pItem, std::string_view pPadrao) {
  std::error_code ec;
  if (!fs::is_regular_file(pArq, ec)) return std::string(pPadrao);
  return TIniFile(pArq).ReadString(pSecao, pItem, pPadrao);
}

// Returns the index of the first match. An empty pStr matches the first entry in either mode, so
// it gives 0 for a non-empty list.
int TTulvoUtil::LocateStringList(const std::vector<std::string>& Lista, std::string_view pStr,
                                 TModeBusca pBusca) {
  const std::string alvo = tv::UpperLatin(pStr);
  for (size_t i = 0; i < Lista.size(); ++i) {
    const std::string e = tv::UpperLatin(Lista[i]);
    bool ok = pBusca == TModeBusca::tmLike ? e.starts_with(alvo) : e.find(alvo) != std::string::npos;
    if (ok) return int(i);
  }
  return -1;
}

std::string TTulvoUtil::RemoveEspaco(std::string_view Pstr, std::string_view pQuantos) {
  std::string r(Pstr);
  // An empty pattern is found in any text and a single space would be replaced by itself; either
  // would loop forever.
  if (pQuantos.empty() || pQuantos == " ") return r;
  while (r.find(pQuantos) != std::string::npos) r = ZAVaUtil::SubstituirTodas(r, pQuantos, " ");
  return r;
}

// Trims first, then drops one separator only: "/a/b//" becomes "/a/b/", and "/" becomes empty.
std::string TTulvoUtil::RetiraBarraUltimoDigito(std::string_view p) {
  std::string r(tv::Trim(p));
  if (!r.empty() && (r.back() == '/' || r.back() == '\\')) r.pop_back();
  return r;
}

std::string TTulvoUtil::InsereBarraUltimoDigito(std::string_view p) {
  std::string r(p);
  if (r.empty() || (r.back() != '/' && r.back() != '\\')) r.push_back('/');
  return r;
}

int TTulvoUtil::QualAnoData(TDateTime d) {
  int a, m, dia;
  tv::DecodeDate(d, a, m, dia);
  return a;
}

// No '/' is added here, so the folder must already end with one.
std::string TTulvoUtil::NomeConfigIni() { return ZAVaUtil::PastaDoExecutavel() + "config.ini"; }

// Checks the file and its contents without trying the connection: all four keys of section "DB"
// must hold something other than blanks.
bool TTulvoUtil::ValidarConfigIni() {
  const std::string arq = NomeConfigIni();
  struct stat st;
  if (stat(arq.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Any permission bit for group or others is enough to refuse: mode 0600 passes, 0640 does not.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) return false;
  TIniFile ini(arq);
  for (const char* k : {"Servidor", "Usuario", "Senha", "Base"})
    if (tv::Trim(ini.ReadString("DB", k, "")).empty()) return false;
  return true;
}

std::string TTulvoUtil::OnlyNumberNoEmpty(std::string_view v) {
  std::string r = OnlyNumber(v);
  return r.empty() ? "0" : r;
}

// Keeps digits and the process's decimal separator, so with ',' the text "R$ 1.234,56" gives
// "1234,56". Repeated separators are all kept; the result is not checked to be a number.
std::string TTulvoUtil::OnlyDecimalNoEmpty(std::string_view v) {
  const char sep = tv::ProcessFormatSettings().DecimalSeparator;
  std::string r;
  for (char c : v)
    if ((c >= '0' && c <= '9') || c == sep) r.push_back(c);
  return r.empty() ? "0" : r;
}

// A '9' in str stands for a digit, anything else is a literal inserted before the digit found
// there: "1234" with "99/99" becomes "12/34". A non-digit on a '9' is removed only when the text
// is exactly one character longer than the mask.
std::string TTulvoUtil::Mascara(std::string_view edt, std::string_view str) {
  std::string r(edt);
  // The original length bounds the loop, so literals beyond the typed text are not added: "12"
  // with "99/99" stays "12".
  const size_t n = edt.size();
  for (size_t i = 0; i < n && i < str.size() && i < r.size(); ++i) {
    const bool digito = r[i] >= '0' && r[i] <= '9';
    if (str[i] == '9') {
      if (!digito && r.size() == str.size() + 1) r.erase(i, 1);
    } else if (digito) {
      r.insert(r.begin() + i, str[i]);
    }
  }
  return r;
}

std::string TTulvoUtil::MD5(std::string_view texto) {
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(texto.data(), texto.size(), dig, &n, EVP_md5(), nullptr) != 1)
    throw Exception("Falha ao calcular o MD5");
  std::string r;
  char buf[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", dig[i]);
    r += buf;
  }
  return r;
}

// Red sits in the low byte but is written first, so 0x0000FF gives "FF0000".
std::string TTulvoUtil::ColorToHex(TColor c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

// Inverse of ColorToHex: "FF8000" gives 0x0080FF. Anything after the sixth character is ignored.
TColor TTulvoUtil::HexToTColor(std::string_view s) {
  auto par = [&](size_t i) -> unsigned {
    std::string_view p = i < s.size() ? s.substr(i, 2) : std::string_view{};
    std::u32string cps(p.begin(), p.end());
    bool ok = p.size() == 2;
    for (char c : p)
      ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
    // Hexa would quietly read a bad pair as 0, so a short or non-hex pair, including one with a
    // leading '#', raises here first.
    if (!ok) tv::ThrowInvalidInteger("$" + std::string(p));
    return unsigned(Hexa(cps));
  };
  return par(0) | (par(2) << 8) | (par(4) << 16);
}

void TTulvoUtil::GravaRegistroEW(const std::string& Fonte, const std::string& Mensagem,
                                 TTipoRegistro Tipo) {
  int prioridade = Tipo == TTipoRegistro::trError    ? LOG_ERR
                   : Tipo == TTipoRegistro::trWorning ? LOG_WARNING
                                                      : LOG_INFO;
  static std::string ident;  // openlog keeps the pointer
  static std::mutex m;
  // The syslog connection and its source name belong to the whole process; the lock covers
  // opening, writing and closing so that threads cannot mix their names.
  std::lock_guard l(m);
  ident = Fonte;
  openlog(ident.c_str(), LOG_PID, LOG_USER);
  // The message goes through "%s" so that a '%' in it is not taken as a format.
  syslog(prioridade, "%s", Mensagem.c_str());
  closelog();
}

int TTulvoUtil::ExecuteAndWait(const std::vector<std::string>& aCommando) {
  std::vector<std::string> argv;
  for (const auto& a : aCommando) argv.push_back(a);
  // Only the program name is trimmed; the arguments are passed on exactly as given.
  if (!argv.empty()) argv[0] = std::string(tv::Trim(argv[0]));
  return tv::process::ExecutarEEsperar(
      argv, {.Desanexar = false,
             .ProcurarNoPath = !argv.empty() && argv[0].find('/') == std::string::npos,
             .SemConsole = true});
}

// Reads day, month and year by position, without separators: "31122024" is 31 December 2024. Text
// after the eighth character is ignored; short text, non-numbers and impossible dates such as
// "31022024" give pDefault.
TDateTime TTulvoUtil::StrToDateFormat(std::string_view p, TDateTime pDefault) {
  int d, m, a;
  TDateTime r;
  if (p.size() >= 8 && tv::TryStrToInt(p.substr(0, 2), d) && tv::TryStrToInt(p.substr(2, 2), m) &&
      tv::TryStrToInt(p.substr(4, 4), a) && tv::TryEncodeDate(a, m, d, r))
    return r;
  return pDefault;
}

// Counts characters, not bytes, and unlike PreencheStrEsquerda never shortens: "42" to 5 gives
// "00042", while a longer text comes back whole.
std::string TTulvoUtil::StrZerosEsquerda(std::string_view pTexto, int pQtde) {
  int n = int(tv::Utf8Length(pTexto));
  if (n >= pQtde) return std::string(pTexto);
  return std::string(size_t(pQtde - n), '0') + std::string(pTexto);
}

// Fixed offsets per state code, compared case-sensitively. Whatever is not listed, an unknown or
// lower-case code included, falls through to "-04:00".
std::string TTulvoUtil::GetFuso(std::string_view uf) {
  if (uf == "AC") return "-05:00";
  if (StringInSet(uf, {"AL", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "PA", "PB",
                       "PE", "PI", "PR", "RJ", "RN", "RS", "SC", "SE", "SP", "TO"}))
    return "-03:00";
  return "-04:00";
}

std::string TTulvoUtil::GetGUID() {
  unsigned char b[16];
  // Without random bytes the result is empty, so callers must be ready for "".
  if (RAND_bytes(b, sizeof b) != 1) return {};
  // These two lines set the version (4) and variant bits of a random UUID; the other 122 bits stay
  // random.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return buf;
}

int TTulvoUtil::GetIndexPrinter(std::string_view) { return -1; }

// The parts are joined as they are, so pPath must bring its final '/': "/log/" and "carga/" give a
// file in "/log/2024/03/carga/" in March 2024. The time is read once, so folder and file name
// agree even at a month's turn. Failing to create the folder does not raise here.
std::string TTulvoUtil::GetNomeArqLog(std::string_view pPath, std::string_view pAlias) {
  const TDateTime agora = tv::Now();
  std::string pasta = std::string(pPath) + tv::FormatDateTime("yyyy", agora) + "/" +
                      tv::FormatDateTime("mm", agora) + "/" + std::string(pAlias);
  std::error_code ec;
  fs::create_directories(pasta, ec);
  return pasta + tv::FormatDateTime("yyyymmddhhnnsszzz", agora) + ".log";
}

// Splits at the last ", ": "Rua A, Bloco B, 120" leaves "Rua A, Bloco B" and "120". Without that
// separator both arguments stay as they were.
void TTulvoUtil::GetNumeroEndereco(std::string& pEndereco, std::string& pNumero) {
  size_t p = pEndereco.rfind(", ");
  if (p == std::string::npos) return;
  // The number must be taken out before the next line shortens pEndereco.
  pNumero = std::string(tv::Trim(std::string_view(pEndereco).substr(p + 2)));
  pEndereco = std::string(tv::Trim(std::string_view(pEndereco).substr(0, p)));
}

// The link itself is examined, not its target, so a dangling symbolic link counts as existing, as
// does a directory.
bool TTulvoUtil::FileExistNetwork(const std::string& pFileName) {
  std::error_code ec;
  return !pFileName.empty() && fs::exists(fs::symlink_status(pFileName, ec));
}

int TTulvoUtil::FinalizarProcesso(const std::string& ExeFileName) {
  return tv::process::FinalizarPorExecutavel(ExeFileName);
}

// ---- TAtributosConv ------------------------------------------------------------

namespace {
#include "frame/atributos_codigos.inc"
}  // namespace

// Takes the first table row with this attribute; 0 when there is none.
int TAtributosConv::AtributoToCodigo(TAtribFiles a) {
  for (const auto& l : kAtributosCodigos)
    if (l.tipo == a) return l.codigo;
  return 0;
}

// Codes are compared whole, not bit by bit, so a combination is recognised only if it has its own
// row or the special case below; otherwise the result is tmNenhum.
TAtribFiles TAtributosConv::CodigoToAtributo(int c) {
  // 33 is archive and read-only together.
  if (c == 33) return TAtribFiles::tmSoLer;
  for (const auto& l : kAtributosCodigos)
    if (l.codigo == c) return l.tipo;
  return TAtribFiles::tmNenhum;
}
