// State codes, field text preparation and decoding, small tests, the UTC
// offset and the time-zone setting.
#include "dfe/base/dfe_auxiliar.h"

#include <ctime>

#include "dfe/base/dfe_tabelas.h"
#include "dfe/doc/zava_validador.h"
#include "helpers/core_types.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace DFeAuxiliar {

// Looks up state codes, prepares and decodes XML field text, and keeps the time-zone setting used
// when documents are generated. The text helpers are stateless and mostly lean on ZAVaUtil and the
// validators, where an empty error text means valid. The setting is one TTimeZoneConf per thread,
// guarded by its own mutex. Its mode decides whether an offset text may be stored: only manual
// mode accepts one, so the mode has to be set before the text.
std::string CodigoUFParaSigla(int32_t codigo) {
  for (size_t i = 0; i < DFeTabelas::QuantidadeCodigosUF; ++i) {
    if (DFeTabelas::CodigosUF[i].codigo == codigo) return std::string(DFeTabelas::CodigosUF[i].uf);
  }
  return {};
}

bool CodigoUFValido(int32_t codigo) { return !CodigoUFParaSigla(codigo).empty(); }

// The order matters: entities are converted and spaces collapsed before line breaks are replaced,
// so QuebraLinha enters the text exactly as given. Trimming comes last and also covers whatever
// the earlier steps left at the ends.
std::string PrepararTextoXml(bool RetirarEspacos, std::string_view texto, bool RetirarAcentos,
                             bool SubstituirQuebras, std::string_view QuebraLinha) {
  std::string t = RetirarAcentos ? ZAVaUtil::RemoverAcentos(texto) : std::string(texto);
  t = ZAVaUtil::ConverterEntidadesXml(ZAVaUtil::TextoAnsi(t), false);
  if (RetirarEspacos) {
    std::string unico;
    unico.reserve(t.size());
    for (char c : t) {
      // Only runs of the space character shrink, "a   b" to "a b"; tabs and line breaks stay.
      if (c == ' ' && !unico.empty() && unico.back() == ' ') continue;
      unico.push_back(c);
    }
    t.swap(unico);
  }
  if (SubstituirQuebras) t = ZAVaUtil::TrocarQuebrasDeLinha(t, QuebraLinha);
  return std::string(tv::Trim(t));
}

namespace {

// Six digits are enough for the highest code point, 10FFFF, and keep the shifts within 32 bits. cp
// is written only on success.
bool Hexadecimal(std::string_view s, char32_t& cp) {
  if (s.empty() || s.size() > 6) return false;
  uint32_t v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
    else return false;
  }
  // The surrogate range D800 to DFFF holds no characters and has no valid UTF-8 form.
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  cp = v;
  return true;
}

}  // namespace

// Text with a CDATA marker loses its first opening and first closing marker and is returned
// without entity decoding. Other text is decoded in a single pass.
std::string DecodificarTextoXml(std::string_view texto) {
  const size_t cdata = texto.find("<![CDATA[");
  if (cdata != std::string_view::npos) {
    std::string t(texto);
    t.erase(cdata, 9);
    const size_t fim = t.find("]]>");
    if (fim != std::string::npos) t.erase(fim, 3);
    return std::string(tv::Trim(t));
  }
  static constexpr struct {
    std::string_view ref;
    char c;
  } kSimples[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  out.reserve(texto.size());
  size_t i = 0;
  // Decoded characters are never read again, so "&amp;lt;" becomes "&lt;" and not "<".
  while (i < texto.size()) {
    if (texto[i] != '&') {
      out.push_back(texto[i++]);
      continue;
    }
    const std::string_view resto = texto.substr(i);
    bool feito = false;
    for (const auto& s : kSimples) {
      if (resto.substr(0, s.ref.size()) == s.ref) {
        out.push_back(s.c);
        i += s.ref.size();
        feito = true;
        break;
      }
    }
    if (feito) continue;
    if (resto.substr(0, 3) == "&#x") {
      const size_t pv = resto.find(';', 3);
      // For "&#x41;" the body is "41", which gives "A". Without a semicolon the whole rest of the
      // text is the body. A body that is no valid code point is copied as it stands, without the
      // marks around it.
      const std::string_view corpo =
          pv == std::string_view::npos ? resto.substr(3) : resto.substr(3, pv - 3);
      char32_t cp = 0;
      if (Hexadecimal(corpo, cp)) {
        tv::AppendCodePoint(out, cp);
      } else {
        out.append(corpo);
      }
      i += pv == std::string_view::npos ? resto.size() : pv + 1;
      continue;
    }
    // An ampersand that starts no known reference is kept, so "&#65;" passes through unchanged.
    out.push_back(texto[i++]);
  }
  return std::string(tv::Trim(out));
}

std::string ZerosAEsquerda(int32_t numero, int32_t tamanho) {
  if (tamanho <= 0) return {};
  // Padding by the full width and keeping the last characters avoids counting digits: 7 in width 3
  // goes through "0007" to "007". A longer number keeps only its last digits, 1234 giving "234".
  const std::string t = std::string(static_cast<size_t>(tamanho), '0') + std::to_string(numero);
  return t.substr(t.size() - static_cast<size_t>(tamanho));
}

bool CNPJValido(std::string_view texto) {
  return ZAVaValidador::ErroCNPJ(std::string(texto)).empty();
}

bool CPFValido(std::string_view texto) { return ZAVaValidador::ErroCPF(std::string(texto)).empty(); }

bool TextoSoDeDigitos(std::string_view texto) { return ZAVaUtil::TextoNumerico(texto); }

bool TagNaLista(std::string_view tag, std::string_view lista) {
  // Each entry is preceded by '|'; the last one must be followed by '|'.
  size_t p = lista.find('|');
  while (p != std::string_view::npos) {
    const size_t q = lista.find('|', p + 1);
    if (q == std::string_view::npos) return false;
    const std::string_view entrada = lista.substr(p + 1, q - p - 1);
    // An entry matches as a prefix: "|vBC|" also accepts the tag "vBCST". Empty entries are
    // skipped, since they would match every tag.
    if (!entrada.empty() && tag.substr(0, entrada.size()) == entrada) return true;
    p = q;
  }
  return false;
}

// Positions start at 1 and 0 means not found. Searching "b" in "ábab" from 3 returns 4, although
// the match is at byte offset 4 because "á" takes two bytes.
int32_t PosicaoAPartirDe(std::string_view procurado, std::string_view texto, int32_t inicio) {
  if (procurado.empty()) return 0;
  // Positions count characters; search on the bytes from the character's offset.
  const size_t desde = tv::Utf8Offset(texto, static_cast<size_t>(inicio < 1 ? 0 : inicio - 1));
  const size_t p = texto.find(procurado, desde);
  if (p == std::string_view::npos) return 0;
  return static_cast<int32_t>(tv::Utf8IndexOf(texto, p) + 1);
}

std::string FusoHorarioDoSistema() {
  const std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  const long minutos = local.tm_gmtoff / 60;
  const long a = minutos < 0 ? -minutos : minutos;
  // The sign is taken from the total minutes, since an offset of -30 minutes has zero hours and
  // would lose it. -10800 seconds gives -180 minutes and "-03:00".
  std::string out(1, minutos < 0 ? '-' : '+');
  out += ZerosAEsquerda(static_cast<int32_t>(a / 60), 2);
  out += ':';
  out += ZerosAEsquerda(static_cast<int32_t>(a % 60), 2);
  return out;
}

// A setting made on one thread is not seen by another; Assign can carry it over.
TTimeZoneConf& InstanciaTimeZoneConf() {
  // One per thread: each web-service call writes it for its own generation,
  // and calls of the library on different threads must not see each other's.
  static thread_local TTimeZoneConf instancia;
  return instancia;
}

}  // namespace DFeAuxiliar

TTimeZoneModoDeteccao TTimeZoneConf::ModoDeteccao() const {
  std::lock_guard<std::mutex> l(FMutex);
  return FModoDeteccao;
}

// Leaving manual mode drops the stored offset. Entering it with none stored takes the system's
// current offset, which then stays fixed even if daylight saving time changes.
void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao valor) {
  std::lock_guard<std::mutex> l(FMutex);
  if (valor == FModoDeteccao) return;
  FModoDeteccao = valor;
  if (valor != TTimeZoneModoDeteccao::tzManual) {
    FTimeZoneStr.clear();
  } else if (FTimeZoneStr.empty()) {
    FTimeZoneStr = DFeAuxiliar::FusoHorarioDoSistema();
  }
}

std::string TTimeZoneConf::TimeZoneStr() const {
  std::lock_guard<std::mutex> l(FMutex);
  return FTimeZoneStr;
}

namespace {

bool DoisDigitos(std::string_view s, int& v) {
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  v = (s[0] - '0') * 10 + (s[1] - '0');
  return true;
}

void ChecarTimeZone(std::string_view v) {
  // The length is checked first because the later checks index up to the sixth character.
  if (v.size() != 6) throw Exception("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (v[0] != '+' && v[0] != '-')
    throw Exception("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (v[3] != ':') throw Exception("Quarto caractere deve ser \":\". Ex: -03:00");
  int hora = 0;
  // The sign is applied before the range check, so "+12:00" passes and "-12:00" is refused.
  if (!DoisDigitos(v.substr(1, 2), hora) || (v[0] == '-' ? -hora : hora) < -11 ||
      (v[0] == '-' ? -hora : hora) > 14)
    throw Exception("Hora deve estar entre -11 a +14. Ex: -03:00");
  int minuto = 0;
  if (!DoisDigitos(v.substr(4, 2), minuto) || minuto > 59)
    throw Exception("Minuto deve estar entre 0 a 59. Ex: -03:00");
}

}  // namespace

// Outside manual mode the value is discarded, not kept for later. In manual mode a blank value
// means the system's offset.
void TTimeZoneConf::SetTimeZoneStr(std::string_view valor) {
  std::lock_guard<std::mutex> l(FMutex);
  if (valor == FTimeZoneStr) return;
  if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual) {
    FTimeZoneStr.clear();
    return;
  }
  if (tv::Trim(valor).empty()) {
    FTimeZoneStr = DFeAuxiliar::FusoHorarioDoSistema();
    return;
  }
  // Checked before it is stored, so a refused value throws and leaves the old one in place.
  ChecarTimeZone(valor);
  FTimeZoneStr = std::string(valor);
}

void TTimeZoneConf::Assign(const TTimeZoneConf& Source) {
  if (&Source == this) return;
  // Both mutexes are taken together without deadlock, even when two threads assign the same pair
  // in opposite directions. The self-check above is needed because one mutex cannot be locked
  // twice.
  std::scoped_lock l(FMutex, Source.FMutex);
  FModoDeteccao = Source.FModoDeteccao;
  FTimeZoneStr = Source.FTimeZoneStr;
}
