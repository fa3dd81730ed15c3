#include "efd_import/carga/carregar_direto.h"

#include "efd_import/carga/carregar_direto_campos.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_txt_class.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "sped_model/entidades/sped_entities.h"

static_assert(TEscritaDiretaC::kRegistros <= 8, "TTrecho::quantidades holds eight records");
// The word-wide checks take a field's first byte as the word's lowest.
static_assert(std::endian::native == std::endian::little);

namespace {

inline bool Digito(char c) { return c >= '0' && c <= '9'; }

// The text the writer's formatting gives it already: no leading zero, exactly
// `casas` decimals (and not zero, whose sign the writer drops).
bool FormaDoEscritor(std::string_view s, int casas) {
  size_t i = s[0] == '-' ? 1 : 0;
  const size_t ini = i;
  while (i < s.size() && Digito(s[i])) ++i;
  const size_t inteiros = i - ini;
  if (inteiros == 0 || (inteiros > 1 && s[ini] == '0')) return false;
  if (casas == 0) return i == s.size();
  return s.size() - i == static_cast<size_t>(casas) + 1 && s[i] == ',';
}

// The "|" of a line (kLegiveis readable bytes after it): sixteen bytes at a
// time, counted in bytes of a register (at most 255 rounds in each).
size_t Barras(std::string_view l) {
  const char* const b = l.data();
  const size_t n = l.size();
  size_t total = 0, i = 0;
#ifdef __SSE2__
  const __m128i barra = _mm_set1_epi8('|');
  const auto somar = [&](__m128i soma) {
    const __m128i s = _mm_sad_epu8(soma, _mm_setzero_si128());
    total += static_cast<size_t>(_mm_cvtsi128_si64(s)) + static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  };
  while (i + 16 <= n) {
    __m128i soma = _mm_setzero_si128();
    const size_t ate = std::min(n, i + 255 * 16);
    for (; i + 16 <= ate; i += 16)
      soma = _mm_sub_epi8(soma, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), barra));
    somar(soma);
  }
  if (i < n) {
    // The rest: sixteen bytes, those past the line masked off.
    alignas(16) static constexpr unsigned char kMascara[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i dentro = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMascara + 16 - (n - i)));
    const __m128i v = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), barra);
    somar(_mm_sub_epi8(_mm_setzero_si128(), _mm_and_si128(v, dentro)));
  }
#else
  for (; i < n; ++i) total += b[i] == '|';
#endif
  return total;
}

std::string_view Aparar(std::string_view v) {
  size_t a = 0, b = v.size();
  while (a < b && static_cast<unsigned char>(v[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(v[b - 1]) <= 32) --b;
  return v.substr(a, b - a);
}

}  // namespace

bool TEscritaDiretaC::Possivel(const TBloco_C& bloco, char separador) {
  return separador == ',' && bloco.SemEventos() && bloco.Delimitador == "|" && bloco.CurMascara == "#0.00" &&
         bloco.ManterForma;
}

TEscritaDiretaC::TEscritaDiretaC(TBloco_C& bloco, TDateTime dtIniCarga)
    : FBloco(bloco), FDtIniCarga(dtIniCarga), FTrim(bloco.TrimString) {
  // The context the block writes with: version of block 0's 0000 and DT_INI.
  FBloco.PreparaContexto();
  FCtx.ver = FBloco.FCtx.ver;
  FCtx.dtIni = FBloco.FCtx.dtIni;
  static constexpr const char* kMascaras[] = {"#0", "#0.0", "#0.00", "#0.000", "#0.0000"};
  for (int i = 0; i < 5; ++i) FMascaras[i] = ZAVaEFD::LerMascaraDecimal(kMascaras[i]);
}

bool TEscritaDiretaC::Documento(const std::vector<std::string_view>& linhas, bool ansi) {
  FAnsi = ansi;
  FAltos = ansi ? 0u : ~0u;
  const size_t inicio = FTamanho;
  int quantidades[8] = {};
  int topo = 0, anterior = 0;  // ranks of the last line of the C100's own records, and of the last line
  bool ok = true;
  try {
    for (size_t i = 0; i < linhas.size() && ok; ++i) {
      // The text before the first "|" is empty, and the record's code follows it.
      std::string_view l = linhas[i];
      if (l.empty() || l[0] != '|') {
        ok = false;
        break;
      }
      // As the split counts: one item per "|", and the text after the last one unless it is empty.
      int n = static_cast<int>(Barras(l));
      if (l.back() != '|') {
        ++n;
        FCopia.assign(l);
        FCopia.append(1, '|').append(kLegiveis, '\0');
        l = std::string_view(FCopia.data(), l.size() + 1);
      }
      if (n <= 1) {
        ok = false;
        break;
      }
      TItens d{l.data() + 1, n};
      const int ordem = Ordem(d.Proximo());
      if (ordem < 0) {
        ok = false;
        break;
      }
      // (a routine writes at most its record's items, each growing by kFolga at most)
      Reservar(l.size() + kFolga * static_cast<size_t>(kItens[ordem]));
      // The C100 first and once, the others in the writer's order (it writes
      // a document's records by kind, each followed by its own, not as the
      // file orders them): a record of the C100 of the same or a later kind
      // than the last one, a record under one right after it or a sibling.
      bool naOrdem = (i == 0) == (ordem == 0);
      if (naOrdem && i > 0) {
        if (kPais[ordem] < 0) {
          naOrdem = ordem >= topo;
          topo = ordem;
        } else {
          naOrdem = anterior == kPais[ordem] || anterior == ordem;
        }
      }
      anterior = ordem;
      ok = naOrdem && Linha(ordem, d);
      if (ok) ++quantidades[ordem];
    }
  } catch (const std::exception&) {
    ok = false;  // a converter refused the code: the general path reports it where it does
  }
  if (!ok) {
    FTamanho = inicio;
    ++FGerais;
    return false;
  }
  if (FTrechos.empty() || FTrechos.back().gerais != FGerais) FTrechos.push_back({FGerais, 0, 0, {}});
  TTrecho& t = FTrechos.back();
  t.fim = FTamanho;
  t.linhas += static_cast<int>(linhas.size());
  for (int i = 0; i < kRegistros; ++i) t.quantidades[i] += quantidades[i];
  ++FEscritos;
  return true;
}

void TEscritaDiretaC::Gravar() {
  auto& lista = FBloco.RegistroC001()->RegistroC100;
  auto gerais = lista.Extrair();
  // The list's earlier documents (before this batch) come first; each of the
  // batch's others is one record there.
  const size_t antes = gerais.size() >= FGerais ? gerais.size() - FGerais : 0;
  size_t g = 0, ini = 0;
  const auto devolver = [&](size_t ate) {
    while (g < antes + ate) lista.Acrescentar(std::move(gerais[g++]));
  };
  for (const TTrecho& t : FTrechos) {
    devolver(t.gerais);
    if (!lista.Empty()) FBloco.WriteRegistrosC100();
    FBloco.AcrescentarProntas(std::string_view(FSaida).substr(ini, t.fim - ini), t.linhas, kCodigos, t.quantidades,
                              kRegistros);
    ini = t.fim;
  }
  devolver(FGerais);
  Descartar();
}

bool TEscritaDiretaC::Antes_C100(const std::string_view* v) {
  // As the writer's rule before a C100 line: a cancelled, denied or voided
  // document has its dates, codes and amounts emptied, and a model 55 without
  // its key is reported; both keep the general path.
  const std::string_view cod = v[kC100_COD_SIT];
  TZAVaCodSit sit;
  if (const int k = ChaveInteiro(cod); k >= 0 && FV_C100_COD_SIT[k].visto) {
    sit = static_cast<TZAVaCodSit>(FV_C100_COD_SIT[k].valor);
  } else {
    if (!Inteiro(cod)) return false;
    sit = ZAVaEFDBlocos::StrToCodSit(FInteiro);
  }
  if (TBloco_C::SituacaoAnulada(sit)) return false;
  const std::string_view mod = v[kC100_COD_MOD];
  if (mod == "55" && Aparar(v[kC100_CHV_NFE]).empty()) return false;
  FCtx.sit = false;
  FCtx.mod65 = mod == "65";
  return true;
}

TZAVaIndFrt TEscritaDiretaC::Manual_C100_IND_FRT(std::string_view s) const {
  // The loader reads the code back through its period's table.
  return ZAVaBlocoC::StrToIndFrt(std::string(s), FDtIniCarga);
}

char* TEscritaDiretaC::TextoLongo(char* o, std::string_view s) const {
  // Sixteen bytes at a time, the last ones masked; written sixteen at a time
  // too (the room per field is larger than the overrun).
  using TulvoDireto::kLegiveis;
  const char* const p = s.data();
  const size_t k = s.size();
  unsigned ruins = 0;
  size_t j = 0;
  for (; j + kLegiveis < k; j += kLegiveis) ruins |= TulvoDireto::Ruins(p + j, FAltos);
  ruins |= TulvoDireto::Ruins(p + j, FAltos) & ((1u << (k - j)) - 1);
  if (ruins != 0) return nullptr;
  for (j = 0; j < k; j += kLegiveis) TulvoDireto::Copiar16(o + j, p + j);
  return o + k;
}

bool TEscritaDiretaC::Codigo(std::string_view s) {
  for (const char c : s) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 0x80) return false;
  }
  return true;
}

bool TEscritaDiretaC::Inteiro(std::string_view s) {
  int64_t v = 0;
  if (s.size() > 9) return false;
  for (const char c : s) {
    if (!Digito(c)) return false;
    v = v * 10 + (c - '0');
  }
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  FInteiro.assign(buf, r.ptr);
  return true;
}

char* TEscritaDiretaC::Data(char* o, std::string_view s) {
  *o++ = '|';
  if (s.empty()) return o;
  if (s.size() != 8) return nullptr;
  uint64_t w;
  std::memcpy(&w, s.data(), 8);
  // A document's dates are mostly the ones before it.
  if (w != FDataBoa) {
    constexpr uint64_t kAlto = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull, kSeis = 0x0606060606060606ull;
    if ((w & kAlto) != kZeros || ((w + kSeis) & kAlto) != kZeros) return nullptr;  // not eight digits
    const auto par = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    const int dia = par(0), mes = par(2), ano = par(4) * 100 + par(6);
    // Days 1 to 28 of any month of a year from 1 are days (and not day 0, 30/12/1899).
    if (dia < 1 || dia > 28 || mes < 1 || mes > 12 || ano < 1) {
      TDateTime d = 0;
      if (!tv::TryEncodeDate(ano, mes, dia, d) || d == 0) return nullptr;
    }
    FDataBoa = w;
  }
  std::memcpy(o, s.data(), 8);
  return o + 8;
}

char* TEscritaDiretaC::MascaraGeral(char* o, std::string_view s, int casas, bool nulo) const {
  // The plain "-123,45" form: at most 11 integer digits (below 2^37, where
  // the loader's copy through double gives back the ten-thousandths exactly)
  // and at most four decimals, read as ten-thousandths in one pass, noting
  // whether it is already the writer's text. Anything else ("5,", ",5",
  // blanks, exponents, more decimals or digits) the general reading decides.
  const char* p = s.data();
  const char* const e = p + s.size();
  int64_t v = 0;
  bool forma = false;
  if (p != e) {
    p += *p == '-';
    const char* q = p;
    while (q < e && Digito(*q)) v = v * 10 + (*q++ - '0');
    const ptrdiff_t inteiros = q - p;
    if (inteiros == 0 || inteiros > 11) return nullptr;
    int lidas = 0;
    if (q < e) {
      if (*q != ',') return nullptr;
      ++q;
      while (q < e && lidas < 5 && Digito(*q)) {
        v = v * 10 + (*q++ - '0');
        ++lidas;
      }
      if (q != e || lidas == 0 || lidas > 4) return nullptr;
    }
    static constexpr int64_t kEscala[] = {10000, 1000, 100, 10, 1};
    v *= kEscala[lidas];
    // A zero keeps no sign.
    forma = lidas == casas && (inteiros == 1 || *p != '0') && (v != 0 || s[0] != '-');
    if (s[0] == '-') v = -v;
  }
  *o++ = '|';
  if (nulo && v == 0) return o;
  if (forma) {
    std::memcpy(o, s.data(), s.size());
    return o + s.size();
  }
  char buf[56];
  char* const fim = buf + sizeof buf;
  const char* ini = ZAVaEFD::EscreverMascara(fim, Currency::FromRaw(v), FMascaras[casas]);
  std::memcpy(o, ini, static_cast<size_t>(fim - ini));
  return o + (fim - ini);
}

char* TEscritaDiretaC::FixoGeral(char* o, std::string_view s, int casas, bool nulo) {
  double d = 0;
  *o++ = '|';
  if (s.empty()) return o;  // an empty field of the file stays empty
  // Up to 15 significant digits a double gives back: then the text itself.
  if (FormaDoEscritor(s, casas) && s.size() - (s[0] == '-') - 1 <= 15) {
    bool zero = true;
    for (const char c : s) zero = zero && (c == '0' || c == ',' || c == '-');
    if (!zero) {
      std::memcpy(o, s.data(), s.size());
      return o + s.size();
    }
  }
  if (!tv::ParseDecimal(s, ',', d)) return nullptr;
  if (nulo && d == 0) return o;
  FNumero.clear();
  ZAVaEFD::AcrescentarFixoDireto(FNumero, d, casas);
  if (FNumero.size() > kFolga - 1) return nullptr;  // no room kept for it (a huge number)
  std::memcpy(o, FNumero.data(), FNumero.size());
  return o + FNumero.size();
}
