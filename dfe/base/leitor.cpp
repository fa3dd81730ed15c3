// The string-scanning reader. It stays a scanner on purpose: the answer
// readers depend on its cutting rules. Decisions kept here: a leading '-' of
// an integer is kept; a date and a time may be joined by nothing, a blank or
// a 'T'; a group without its closing tag gives nothing.
#include "dfe/base/leitor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "dfe/base/dfe_auxiliar.h"
#include "dfe/base/zava_base.h"
#include "helpers/busca_texto.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"

namespace {

constexpr size_t npos = std::string::npos;

size_t Achar(std::string_view texto, std::string_view agulha, size_t de = 0) {
  return tv::BuscarTexto(texto, agulha, de);
}

// A part of a date or time at 0-based offset `de`, `n` characters.
int Parte(std::string_view t, size_t de, size_t n) {
  return tv::StrToInt(de < t.size() ? t.substr(de, n) : std::string_view());
}

// Offset of the time after a 10-character date: nothing, a blank or a 'T'
// may stand between them.
size_t InicioDaHora(std::string_view t) {
  return t.size() > 10 && (t[10] == ' ' || t[10] == 'T') ? 11 : 10;
}

// The zone after the seconds of a date-time: an optional fraction, then "Z"
// or "+hh:mm", "-hh:mm", "+hhmm", "+hh". `minutos` is the offset from UTC.
// Anything else is no zone, and the time is taken as it stands.
bool FusoHorario(std::string_view resto, int& minutos) {
  size_t i = 0;
  if (i < resto.size() && (resto[i] == '.' || resto[i] == ',')) {
    ++i;
    while (i < resto.size() && resto[i] >= '0' && resto[i] <= '9') ++i;
  }
  const std::string_view z = resto.substr(i);
  if (z == "Z" || z == "z") {
    minutos = 0;
    return true;
  }
  if (z.size() < 3 || (z[0] != '+' && z[0] != '-')) return false;
  auto digitos = [&](size_t de) {
    return de + 1 < z.size() && z[de] >= '0' && z[de] <= '9' && z[de + 1] >= '0' && z[de + 1] <= '9'
               ? (z[de] - '0') * 10 + (z[de + 1] - '0')
               : -1;
  };
  const int horas = digitos(1);
  int mins = 0;
  if (z.size() == 6 && z[3] == ':') mins = digitos(4);
  else if (z.size() == 5) mins = digitos(3);
  else if (z.size() != 3) return false;
  if (horas < 0 || horas > 14 || mins < 0 || mins > 59) return false;
  minutos = (z[0] == '-' ? -1 : 1) * (horas * 60 + mins);
  return true;
}

// A date-time at `minutosUtc` from UTC as the machine's local time, as every
// other date-time of the model is held.
TDateTime ParaHoraLocal(TDateTime v, int minutosUtc) {
  const tv::TDateParts p = tv::DecodeDateTime(v);
  const int64_t dias =
      tv::DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
  const int64_t segundos =
      dias * 86400 + p.Hour * 3600 + p.Minute * 60 + p.Second - int64_t{minutosUtc} * 60;
  return tv::UnixToDateTimeLocal(segundos);
}

TDateTime LerDataHora(TDFeTipoCampo tipo, std::string_view t) {
  switch (tipo) {
    case TDFeTipoCampo::tcDat:
      return tv::EncodeDate(Parte(t, 0, 4), Parte(t, 5, 2), Parte(t, 8, 2));
    case TDFeTipoCampo::tcDatHor: {
      const size_t h = InicioDaHora(t);
      const bool barra = t.find('/') != std::string_view::npos;
      const int ano = barra ? Parte(t, 6, 4) : Parte(t, 0, 4);
      const int mes = barra ? Parte(t, 3, 2) : Parte(t, 5, 2);
      const int dia = barra ? Parte(t, 0, 2) : Parte(t, 8, 2);
      const TDateTime v = tv::EncodeDateTime(ano, mes, dia, Parte(t, h, 2), Parte(t, h + 3, 2),
                                             Parte(t, h + 6, 2), 0);
      int minutosUtc = 0;
      if (!FusoHorario(t.size() > h + 8 ? t.substr(h + 8) : std::string_view(), minutosUtc)) return v;
      return ParaHoraLocal(v, minutosUtc);
    }
    case TDFeTipoCampo::tcHor:
      return tv::EncodeTime(Parte(t, 0, 2), Parte(t, 3, 2), Parte(t, 6, 2), 0);
    case TDFeTipoCampo::tcDatCFe:
      return tv::EncodeDate(Parte(t, 0, 4), Parte(t, 4, 2), Parte(t, 6, 2));
    case TDFeTipoCampo::tcHorCFe:
      return tv::EncodeTime(Parte(t, 0, 2), Parte(t, 2, 2), Parte(t, 4, 2), 0);
    case TDFeTipoCampo::tcDatVcto:
      return tv::EncodeDate(Parte(t, 6, 4), Parte(t, 3, 2), Parte(t, 0, 2));
    default:  // tcDatHorCFe
      return tv::EncodeDateTime(Parte(t, 0, 4), Parte(t, 4, 2), Parte(t, 6, 2), Parte(t, 8, 2),
                                Parte(t, 10, 2), Parte(t, 12, 2), 0);
  }
}

std::string DecodificarArquivo(const std::string& bytes) {
  auto utf16 = [&](bool le) {
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto b0 = static_cast<unsigned char>(bytes[i]);
      const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      char32_t u = le ? (b1 << 8 | b0) : (b0 << 8 | b1);
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
        const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
        const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
        const char32_t v = le ? (c1 << 8 | c0) : (c0 << 8 | c1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
          i += 2;
        }
      }
      tv::AppendCodePoint(out, u);
    }
    return out;
  };
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return utf16(true);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return utf16(false);
  return tv::IsValidUtf8(bytes) ? bytes : tv::Win1252ToUtf8(bytes);
}

}  // namespace

TLeitorDocumento& TLeitorDocumento::operator=(const TLeitorTexto& parte) {
  if (!parte.Dono()) return *this = parte.Texto();
  FDono = parte.Dono();
  FVista = parte.Texto();
  FProprio = false;
  ++FVersao;
  return *this;
}

const std::string& TLeitorDocumento::Texto() const {
  if (FVista.data() != FDono->data() || FVista.size() != FDono->size()) {
    FDono = std::make_shared<std::string>(FVista);
    FVista = *FDono;
    FProprio = true;
  }
  return *FDono;
}

std::string TLeitorDocumento::Tomar() {
  std::string texto;
  if (FProprio && FDono.use_count() == 1 && FVista.data() == FDono->data() && FVista.size() == FDono->size())
    texto = std::move(const_cast<std::string&>(*FDono));  // made here as a string that may change
  else
    texto = std::string(FVista);
  Trocar(std::string());
  return texto;
}

TLeitorTexto TLeitor::Nivel(int n) const {
  if (n < 0 || n > 10) ZAVaBase::ErroIndiceLista(n);
  if (n == 0) return TLeitorTexto(Arquivo.Compartilhado(), Arquivo.Vista());
  return FNivel[static_cast<size_t>(n)];
}

std::ostream& operator<<(std::ostream& o, const TLeitorTexto& t) { return o << t.Texto(); }

void TLeitor::LimparNiveis() {
  for (size_t n = 1; n < FNivel.size(); ++n) {
    FNivel[n].clear();
    ++FVersao[n];
    FCursores[n].clear();
  }
  Grupo.clear();
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  std::ifstream f(CaminhoArquivo, std::ios::binary);
  if (!f) throw Exception("Não foi possível abrir o arquivo: " + CaminhoArquivo);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw Exception("Não foi possível ler o arquivo: " + CaminhoArquivo);
  Arquivo = ZAVaUtil::JuntarLinhas(ZAVaUtil::DividirEmLinhas(DecodificarArquivo(bytes)));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  std::ostringstream s;
  s << Stream.rdbuf();
  Arquivo = s.str();
  return true;
}

namespace {

// A short text built on the stack (a tag name and its marks); on the heap
// only past its room.
class TCurto {
 public:
  TCurto& operator+=(std::string_view s) {
    if (FLongo.empty() && FTam + s.size() <= sizeof FCurto) {
      std::copy(s.begin(), s.end(), FCurto + FTam);
      FTam += s.size();
    } else {
      if (FLongo.empty()) FLongo.assign(FCurto, FTam);
      FLongo += s;
    }
    return *this;
  }
  // Appends `s` with its letters a to z in upper case.
  TCurto& Maiusculas(std::string_view s) {
    const size_t de = Texto().size();
    *this += s;
    char* c = FLongo.empty() ? FCurto : FLongo.data();
    for (size_t i = de; i < de + s.size(); ++i)
      if (c[i] >= 'a' && c[i] <= 'z') c[i] = static_cast<char>(c[i] - 32);
    return *this;
  }
  std::string_view Texto() const { return FLongo.empty() ? std::string_view(FCurto, FTam) : FLongo; }
  operator std::string_view() const { return Texto(); }

 private:
  char FCurto[112];
  size_t FTam = 0;
  std::string FLongo;
};

TCurto Juntar(std::string_view a, std::string_view b, std::string_view c = {}) {
  TCurto t;
  t += a;
  t += b;
  t += c;
  return t;
}

// XML's white space: what may follow a tag's name before its attributes,
// '>' or "/>".
inline bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// After a name ending at `q`: the '>' that closes its tag, past any white
// space; npos when another character comes first.
size_t MaiorApos(std::string_view texto, size_t q) {
  while (q < texto.size() && Branco(texto[q])) ++q;
  return q < texto.size() && texto[q] == '>' ? q : npos;
}

// A closing tag: where it starts and one past its end ('>', or the ':' of
// a prefix).
struct TFecho {
  size_t Inicio = npos;
  size_t Fim = npos;
};

// The first "</" + name + ">" in `texto` from `de` on (white space may stand
// before the '>'), else the first "</" + name + ":" (a closing tag of that
// prefix); `fecha` is "</" + name.
TFecho Fechamento(std::string_view texto, std::string_view fecha, size_t de) {
  TFecho prefixo;
  for (size_t p = Achar(texto, fecha, de); p != npos; p = Achar(texto, fecha, p + 1)) {
    const size_t q = p + fecha.size();
    if (q >= texto.size()) break;
    if (texto[q] == '>') return {p, q + 1};
    if (Branco(texto[q])) {
      const size_t gt = MaiorApos(texto, q);
      if (gt != npos) return {p, gt + 1};
    }
    if (texto[q] == ':' && prefixo.Inicio == npos) prefixo = {p, q + 1};
  }
  return prefixo;
}

// One past the first "</" + name + ">" (white space allowed before '>') in
// `texto` from `de` on; npos when there is none. `fecha` is "</" + name.
size_t AposFechamento(std::string_view texto, std::string_view fecha, size_t de) {
  for (size_t p = Achar(texto, fecha, de); p != npos; p = Achar(texto, fecha, p + 1)) {
    const size_t gt = MaiorApos(texto, p + fecha.size());
    if (gt != npos) return gt + 1;
  }
  return npos;
}

// The first "<" + name + ">" in `texto`, else the first followed by white
// space (with attributes), else the first followed by ':' (a prefix);
// `abre` is "<" + name.
size_t Abertura(std::string_view texto, std::string_view abre) {
  size_t branco = npos, prefixo = npos;
  for (size_t p = Achar(texto, abre); p != npos; p = Achar(texto, abre, p + 1)) {
    const size_t q = p + abre.size();
    if (q >= texto.size()) break;
    if (texto[q] == '>') return p;
    if (Branco(texto[q]) && branco == npos) branco = p;
    if (texto[q] == ':' && prefixo == npos) prefixo = p;
  }
  return branco != npos ? branco : prefixo;
}

// Where a group opens and where its first closing tag stands.
struct TLimites {
  size_t Abre = npos;
  size_t Fecha = npos;
  size_t FimFecha = npos;  // one past the closing tag
};

// Both searches at once for a group whose start and end tags are one `nome`
// (not starting with '<' or '/'): each occurrence of the name is an opening
// tag after '<', a closing tag after "</". The result is that of Fechamento
// followed by Abertura over the text up to that closing tag.
TLimites LimitesDoGrupo(std::string_view texto, std::string_view nome) {
  const size_t m = nome.size();
  TFecho fecha, fechaPrefixo;
  size_t maior = npos, branco = npos, prefixo = npos;  // openings followed by '>', white space, ':'
  for (size_t q = Achar(texto, nome, 1); q != npos; q = Achar(texto, nome, q + 1)) {
    const size_t depois = q + m;
    if (depois >= texto.size()) break;
    const char c = texto[depois];
    if (texto[q - 1] == '<') {
      if (c == '>' && maior == npos) maior = q - 1;
      if (Branco(c) && branco == npos) branco = q - 1;
      if (c == ':' && prefixo == npos) prefixo = q - 1;
    } else if (q >= 2 && texto[q - 1] == '/' && texto[q - 2] == '<') {
      const size_t gt = c == '>' ? depois : Branco(c) ? MaiorApos(texto, depois) : npos;
      if (gt != npos) {
        fecha = {q - 2, gt + 1};
        break;
      }
      if (c == ':' && fechaPrefixo.Inicio == npos) fechaPrefixo = {q - 2, depois + 1};
    }
  }
  if (fecha.Inicio == npos) fecha = fechaPrefixo;
  if (fecha.Inicio == npos) return {};
  // Only openings before the closing tag count.
  for (const size_t p : {maior, branco, prefixo})
    if (p < fecha.Inicio) return {p, fecha.Inicio, fecha.Fim};
  return {npos, fecha.Inicio, fecha.Fim};
}

// The filter's hash of a name. Every byte counts with its 0x20 bit set, so
// that a letter counts in both cases; the other bytes this joins in pairs
// only make the filter answer "maybe" more often.
inline uint64_t HashDoNome(uint64_t h, char c) {
  return (h ^ static_cast<unsigned char>(c | 0x20)) * 0x100000001b3ULL;
}
constexpr uint64_t kHashInicial = 0xcbf29ce484222325ULL;
// Names longer than this are not in the filter: every search for one is made.
constexpr size_t kNomeMaximo = 128;

// Whether `parte` lies in the text `todo`.
bool Dentro(const std::string& todo, std::string_view parte) {
  const std::less_equal<const char*> antes;
  return antes(todo.data(), parte.data()) && antes(parte.data() + parte.size(), todo.data() + todo.size());
}

void MarcarNome(std::array<uint64_t, 16>& bits, uint64_t h) {
  for (const uint64_t b : {h & 1023, (h >> 20) & 1023}) bits[b / 64] |= uint64_t{1} << (b % 64);
}

bool TemNome(const std::array<uint64_t, 16>& bits, uint64_t h) {
  for (const uint64_t b : {h & 1023, (h >> 20) & 1023})
    if (!(bits[b / 64] >> (b % 64) & 1)) return false;
  return true;
}

}  // namespace

bool TLeitor::PodeFechar(const std::shared_ptr<const std::string>& dono, std::string_view parte,
                         std::string_view nome) {
  // A short text is searched at once; a part that lies outside the text, or
  // a name the filter cannot hold, is searched as well.
  if (!dono || dono->size() < 512 || nome.size() > kNomeMaximo) return true;
  uint64_t h = kHashInicial;
  for (const char c : nome) {
    if (c == '<' || c == '>') return true;
    h = HashDoNome(h, c);
  }
  if (!Dentro(*dono, parte)) return true;
  TNomesFechados* nomes = nullptr;
  for (TNomesFechados& n : FNomes)
    if (!n.Dono.owner_before(dono) && !dono.owner_before(n.Dono)) nomes = &n;
  if (!nomes) {
    nomes = &FNomes[FNomesProximo];
    FNomesProximo = (FNomesProximo + 1) % FNomes.size();
    nomes->Dono = dono;
    nomes->Bits = {};
    const char* const inicio = dono->data();
    const char* const fimDoTexto = inicio + dono->size();
    for (const char* p = inicio; (p = static_cast<const char*>(std::memchr(p, '<', fimDoTexto - p)));) {
      if (++p == fimDoTexto || *p != '/') continue;
      uint64_t h = kHashInicial;
      const char* const fim = fimDoTexto - p > static_cast<ptrdiff_t>(kNomeMaximo + 1) ? p + kNomeMaximo + 2 : fimDoTexto;
      // A '<' ends the name unmarked: the next tag begins there.
      for (++p; p < fim && *p != '<'; ++p) {
        const char c = *p;
        if (c == '>' || c == ':' || Branco(c)) {
          MarcarNome(nomes->Bits, h);
          if (c != ':') break;
        }
        h = HashDoNome(h, c);
      }
    }
  }
  return TemNome(nomes->Bits, h);
}

void TLeitor::HerdarNomesFechados(const TLeitor& outro, const TLeitorTexto& parte) {
  const std::shared_ptr<const std::string>& dono = Arquivo.Compartilhado();
  if (!parte.Dono() || Arquivo.size() < 512 || !Dentro(*parte.Dono(), parte)) return;
  if (Arquivo.data() != parte.data() && !(Arquivo == parte.Texto())) return;
  for (const TNomesFechados& n : outro.FNomes) {
    if (n.Dono.owner_before(parte.Dono()) || parte.Dono().owner_before(n.Dono)) continue;
    TNomesFechados* meu = nullptr;
    for (TNomesFechados& m : FNomes)
      if (!m.Dono.owner_before(dono) && !dono.owner_before(m.Dono)) meu = &m;
    if (!meu) {
      meu = &FNomes[FNomesProximo];
      FNomesProximo = (FNomesProximo + 1) % FNomes.size();
    }
    meu->Dono = dono;
    meu->Bits = n.Bits;
    return;
  }
}

size_t TLeitor::InicioDoItem(int32_t nivel, std::string_view pai, uint64_t versaoPai,
                             std::string_view fim, std::string_view fecha, int32_t item) {
  const auto n = static_cast<size_t>(nivel);
  std::vector<TCursor>& cursores = FCursores[n];
  if (FVersaoDosCursores[n] != versaoPai) {
    cursores.clear();
    FVersaoDosCursores[n] = versaoPai;
  }
  TCursor* cursor = nullptr;
  for (TCursor& c : cursores)
    if (c.Fim == fim) cursor = &c;
  if (!cursor) cursor = &cursores.emplace_back(TCursor{std::string(fim), 1, 0});
  if (item < cursor->Item) {
    cursor->Item = 1;
    cursor->De = 0;
  }
  for (; cursor->Item < item && cursor->De != npos; ++cursor->Item)
    cursor->De = AposFechamento(pai, fecha, cursor->De);
  cursor->Item = std::max(cursor->Item, item);
  return cursor->De;
}

TLeitorTexto TLeitor::rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim,
                             int32_t item) {
  if (nivel < 1 || nivel > 10) ZAVaBase::ErroIndiceLista(nivel < 1 ? nivel - 1 : nivel);
  const std::string_view inicio = tv::Trim(TagInicio);
  std::string_view fim = tv::Trim(TagFim);
  if (fim.empty()) fim = inicio;
  Grupo.clear();
  const TCurto fecha = Juntar("</", fim);

  const TLeitorTexto& nivelPai = FNivel[static_cast<size_t>(nivel - 1)];
  const std::string_view pai = nivel == 1 ? Arquivo.Vista() : nivelPai.Texto();
  const uint64_t versaoPai = nivel == 1 ? Arquivo.Versao() : FVersao[static_cast<size_t>(nivel - 1)];
  if (!PodeFechar(nivel == 1 ? Arquivo.Compartilhado() : nivelPai.Dono(), pai, fim)) return {};
  const size_t de = InicioDoItem(nivel, pai, versaoPai, fim, fecha, item);
  const std::string_view texto = de == npos ? std::string_view() : pai.substr(de);
  TLimites g;
  if (inicio == fim && !inicio.empty() && inicio[0] != '<' && inicio[0] != '/') {
    g = LimitesDoGrupo(texto, inicio);
  } else {
    const TFecho f = Fechamento(texto, fecha, 0);
    g.Fecha = f.Inicio;
    g.FimFecha = f.Fim;
    // The opening tag is searched up to the end of the first closing tag;
    // standing there, it stands before that tag.
    if (g.Fecha != npos) g.Abre = Abertura(texto.substr(0, g.FimFecha), Juntar("<", inicio));
  }
  if (g.Fecha == npos || g.Abre == npos) return {};  // no closing or no opening tag: no group
  const std::string_view grupo = tv::TrimRight(texto.substr(g.Abre, g.FimFecha - g.Abre));
  // The level is a place in the parent's text: a new place, even of the same
  // text, starts its cursors over.
  TLeitorTexto& nivelTexto = FNivel[static_cast<size_t>(nivel)];
  if (nivelTexto.data() != grupo.data() || nivelTexto.size() != grupo.size()) {
    nivelTexto = TLeitorTexto(nivel == 1 ? Arquivo.Compartilhado() : nivelPai.Dono(), grupo);
    ++FVersao[static_cast<size_t>(nivel)];
  }
  Grupo = nivelTexto;
  return nivelTexto;
}

namespace {

size_t BuscarSemCaixa(std::string_view g, std::string_view agulha, size_t de = 0) {
  return tv::BuscarTextoSemCaixa(g, agulha, de);
}

// The first "<" + t followed by white space (an opening tag with
// attributes) in `g`; `t` in upper case.
size_t AberturaComAtributos(std::string_view g, std::string_view t) {
  const TCurto abre = Juntar("<", t);
  for (size_t p = BuscarSemCaixa(g, abre); p != npos; p = BuscarSemCaixa(g, abre, p + 1)) {
    const size_t q = p + abre.Texto().size();
    if (q < g.size() && Branco(g[q])) return p;
  }
  return npos;
}

// The first closing tag "</T>" (white space allowed before '>') in `g` from
// `de` on; `t` in upper case.
size_t FechamentoSemCaixa(std::string_view g, std::string_view t, size_t de) {
  const TCurto fecha = Juntar("</", t);
  for (size_t p = BuscarSemCaixa(g, fecha, de); p != npos; p = BuscarSemCaixa(g, fecha, p + 1))
    if (MaiorApos(g, p + fecha.Texto().size()) != npos) return p;
  return npos;
}

// Where the content of element `t` (in upper case, neither empty nor starting
// with '<' or '/') begins and ends in `g`, letters matched without regard to
// case: after the first opening tag "<T>" that stands before the first
// closing tag "</T>", up to that closing tag. An empty element "<T/>" (or
// "<T />") before that opening tag is the element, the closing tag found
// belonging to a later one of the same name. One search for the name finds
// both tags: an opening tag is the name after '<', a closing one after "</".
// Wherever a tag may hold white space, any of XML's four white-space
// characters does. Without a closing tag the content is empty whatever else
// `g` holds. With a stop tag `parada`, an element standing after "<PARADA>"
// is not read.
std::string_view Conteudo(std::string_view g, std::string_view t, std::string_view parada) {
  const size_t m = t.size();
  size_t abre = npos, vazio = npos, fecha = npos;
  for (size_t q = BuscarSemCaixa(g, t, 1); q != npos; q = BuscarSemCaixa(g, t, q + 1)) {
    const size_t depois = q + m;
    if (g[q - 1] == '<') {
      if (abre != npos) continue;
      if (depois < g.size() && g[depois] == '>') {
        abre = q - 1;
      } else {
        size_t r = depois;
        while (r < g.size() && Branco(g[r])) ++r;
        if (g.substr(r, 2) == "/>") vazio = q - 1;
      }
    } else if (q >= 2 && g[q - 1] == '/' && g[q - 2] == '<' && MaiorApos(g, depois) != npos) {
      fecha = q - 2;
      break;
    }
  }
  if (fecha == npos || vazio != npos) return {};
  const size_t pararEm = parada.empty() ? npos : BuscarSemCaixa(g, Juntar("<", parada, ">"));
  size_t de = npos;
  if (abre != npos && (pararEm == npos || abre <= pararEm)) {
    de = abre + m + 2;
  } else if (pararEm != npos) {
    // An opening tag with attributes, read only when it stands before the stop tag.
    const size_t comAtributos = AberturaComAtributos(g, t);
    if (comAtributos != npos && comAtributos < pararEm) {
      const size_t gt = g.find('>', comAtributos);
      if (gt != npos) de = gt + 1;
    }
  } else if (BuscarSemCaixa(g, Juntar("<", t, ">"), fecha) == npos) {
    // An opening tag with attributes: the content follows the last '>'.
    const size_t gt = fecha == 0 ? npos : g.rfind('>', fecha - 1);
    de = gt == npos ? 0 : gt + 1;
  }
  if (de == npos) return {};
  // Only an opening tag with attributes read before the stop tag can stand
  // after the first closing tag: its element ends at the next one.
  const size_t ate = de <= fecha ? fecha : FechamentoSemCaixa(g, t, de);
  return ate == npos ? std::string_view() : tv::Trim(g.substr(de, ate - de));
}

}  // namespace

TDFeVariante TLeitor::rCampo(TDFeTipoCampo Tipo, std::string_view TAG,
                             std::string_view TAGparada) {
  TCurto maior;
  maior.Maiusculas(tv::Trim(TAG));
  TCurto parada;
  parada.Maiusculas(tv::Trim(TAGparada));
  const std::string_view t = maior;
  // A name that is empty or begins a tag itself names no element.
  const std::string_view conteudo = t.empty() || t[0] == '<' || t[0] == '/' ||
                                            !PodeFechar(Grupo.Dono(), Grupo, t)
                                        ? std::string_view()
                                        : Conteudo(Grupo, t, parada);

  switch (Tipo) {
    case TDFeTipoCampo::tcStr:
      return DFeAuxiliar::DecodificarTextoXml(conteudo);
    case TDFeTipoCampo::tcEsp:
      return conteudo;
    case TDFeTipoCampo::tcInt: {
      const std::string digitos = ZAVaUtil::SomenteDigitos(conteudo);
      int32_t n = 0;
      if (!tv::TryStrToInt(digitos, n)) n = 0;
      return static_cast<int64_t>(!conteudo.empty() && conteudo[0] == '-' ? -int64_t{n} : n);
    }
    case TDFeTipoCampo::tcDe2:
    case TDFeTipoCampo::tcDe3:
    case TDFeTipoCampo::tcDe4:
    case TDFeTipoCampo::tcDe6:
    case TDFeTipoCampo::tcDe8:
    case TDFeTipoCampo::tcDe10:
      return ZAVaUtil::TextoParaDecimalOuPadrao(conteudo, 0);
    case TDFeTipoCampo::tcBoolStr:
    case TDFeTipoCampo::tcStrOrig:
    case TDFeTipoCampo::tcNumStr:
      throw Exception(std::string("Tag <").append(t).append("> com conteúdo inválido. ").append(conteudo));
    default:
      if (conteudo.empty()) return 0.0;
      return LerDataHora(Tipo, conteudo);
  }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string r = rCampo(TDFeTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
  if (tv::Trim(r).empty()) r = rCampo(TDFeTipoCampo::tcStr, "CPF", TAGparada).AsString();
  return r;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string atributo(tv::Trim(Atributo));
  const std::string tag(tv::Trim(Tag));
  if (atributo.empty()) return {};
  auto posicao = [&](size_t de) {
    if (atributo.back() == '=') return Grupo.find(atributo, de);
    size_t p = Grupo.find(atributo + "=", de);
    if (p != npos) return p;
    for (p = Grupo.find(atributo, de); p != npos; p = Grupo.find(atributo, p + 1))
      if (p + atributo.size() < Grupo.size() && Branco(Grupo.data()[p + atributo.size()])) return p;
    return p;
  };
  size_t p = posicao(0);
  if (!tag.empty()) {
    const size_t pt = Grupo.find(tag);
    if (pt != npos && p != npos && p < pt) p = posicao(pt);
  }
  if (p == npos) return {};
  const std::string_view resto = tv::Trim(std::string_view(Grupo).substr(p + atributo.size()));
  const size_t dupla = resto.find('"');
  const size_t simples = resto.find('\'');
  const bool usaSimples = simples != npos && (dupla == npos || simples < dupla);
  const size_t q = usaSimples ? simples : dupla;
  if (q == npos) return {};
  std::string_view valor = resto.substr(q + 1);
  while (!valor.empty() && valor[0] == ' ') valor.remove_prefix(1);
  const size_t fim = valor.find(usaSimples ? '\'' : '"');
  if (fim == npos || fim == 0) return {};
  return DFeAuxiliar::DecodificarTextoXml(valor.substr(0, fim));
}

int32_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) const {
  if (SubStr.empty()) return 0;
  const size_t p = S.rfind(SubStr);
  return p == npos ? 0 : static_cast<int32_t>(tv::Utf8IndexOf(S, p) + 1);
}
