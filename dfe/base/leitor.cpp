// The string-scanning reader. It stays a scanner on purpose: the answer
// readers depend on its cutting rules. Decisions kept here: a leading '-' of
// an integer is kept; a date and a time may be joined by nothing, a blank or
// a 'T'; a group without its closing tag gives nothing.
#include "dfe/base/leitor.h"

#include <algorithm>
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
      return tv::EncodeDateTime(ano, mes, dia, Parte(t, h, 2), Parte(t, h + 3, 2),
                                Parte(t, h + 6, 2), 0);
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

TLeitorTexto TLeitor::Nivel(int n) const {
  if (n < 0 || n > 10) ZAVaBase::ErroIndiceLista(n);
  if (n == 0) return TLeitorTexto(Arquivo.Compartilhado(), Arquivo.Texto());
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

// The first "</" + name + ">" in `texto` from `de` on, else the first
// "</" + name + ":" (a closing tag of that prefix); `fecha` is "</" + name.
size_t Fechamento(std::string_view texto, std::string_view fecha, size_t de) {
  size_t prefixo = npos;
  for (size_t p = Achar(texto, fecha, de); p != npos; p = Achar(texto, fecha, p + 1)) {
    const size_t q = p + fecha.size();
    if (q >= texto.size()) break;
    if (texto[q] == '>') return p;
    if (texto[q] == ':' && prefixo == npos) prefixo = p;
  }
  return prefixo;
}

// The first "<" + name + ">" in `texto`, else the first followed by a blank
// (with attributes), else the first followed by ':' (a prefix); `abre` is
// "<" + name.
size_t Abertura(std::string_view texto, std::string_view abre) {
  size_t branco = npos, prefixo = npos;
  for (size_t p = Achar(texto, abre); p != npos; p = Achar(texto, abre, p + 1)) {
    const size_t q = p + abre.size();
    if (q >= texto.size()) break;
    if (texto[q] == '>') return p;
    if (texto[q] == ' ' && branco == npos) branco = p;
    if (texto[q] == ':' && prefixo == npos) prefixo = p;
  }
  return branco != npos ? branco : prefixo;
}

}  // namespace

size_t TLeitor::InicioDoItem(int32_t nivel, std::string_view pai, uint64_t versaoPai,
                             const std::string& fim, std::string_view fecha, int32_t item) {
  const auto n = static_cast<size_t>(nivel);
  std::vector<TCursor>& cursores = FCursores[n];
  if (FVersaoDosCursores[n] != versaoPai) {
    cursores.clear();
    FVersaoDosCursores[n] = versaoPai;
  }
  TCursor* cursor = nullptr;
  for (TCursor& c : cursores)
    if (c.Fim == fim) cursor = &c;
  if (!cursor) cursor = &cursores.emplace_back(TCursor{fim, 1, 0});
  if (item < cursor->Item) *cursor = TCursor{fim, 1, 0};
  for (; cursor->Item < item && cursor->De != npos; ++cursor->Item) {
    const size_t p = Achar(pai, fecha, cursor->De);
    cursor->De = p == npos ? npos : p + fecha.size();
  }
  cursor->Item = std::max(cursor->Item, item);
  return cursor->De;
}

TLeitorTexto TLeitor::rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim,
                             int32_t item) {
  if (nivel < 1 || nivel > 10) ZAVaBase::ErroIndiceLista(nivel < 1 ? nivel - 1 : nivel);
  const std::string inicio(tv::Trim(TagInicio));
  std::string fim(tv::Trim(TagFim));
  if (fim.empty()) fim = inicio;
  Grupo.clear();
  const std::string fecha = "</" + fim + ">";
  const std::string_view fechaSemFim = std::string_view(fecha).substr(0, fecha.size() - 1);

  const TLeitorTexto& nivelPai = FNivel[static_cast<size_t>(nivel - 1)];
  const std::string_view pai = nivel == 1 ? std::string_view(Arquivo.Texto()) : nivelPai.Texto();
  const uint64_t versaoPai = nivel == 1 ? Arquivo.Versao() : FVersao[static_cast<size_t>(nivel - 1)];
  const size_t de = InicioDoItem(nivel, pai, versaoPai, fim, fecha, item);
  const std::string_view texto = de == npos ? std::string_view() : pai.substr(de);
  const size_t primeiro = Fechamento(texto, fechaSemFim, 0);
  if (primeiro == npos) return {};  // no closing tag: no group
  const std::string_view corte = texto.substr(0, primeiro + fecha.size());

  const size_t abre = Abertura(corte, "<" + inicio);
  if (abre == npos) return {};
  // The first closing tag lies after the opening one: the group ends there.
  const size_t ate = abre <= primeiro ? primeiro : Fechamento(texto, fechaSemFim, abre);
  if (ate == npos) return {};
  // Both closing forms are as long as TagFim plus three.
  const std::string_view grupo = tv::TrimRight(texto.substr(abre, ate + fecha.size() - abre));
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

}  // namespace

TDFeVariante TLeitor::rCampo(TDFeTipoCampo Tipo, std::string_view TAG,
                             std::string_view TAGparada) {
  const std::string_view g = Grupo;
  const std::string t = tv::UpperAscii(tv::Trim(TAG));
  const std::string parada = tv::UpperAscii(tv::Trim(TAGparada));
  const std::string abertura = "<" + t + ">";
  const std::string fechamento = "</" + t + ">";
  // The first closing tag bounds the other searches: without one the
  // content is empty whatever else the group holds.
  const size_t fecha = BuscarSemCaixa(g, fechamento);
  std::string conteudo;
  if (fecha != npos) {
    // The first opening tag, when it lies before the first closing tag; an
    // empty element "<T/>" (or "<T />") standing before it is the element,
    // the closing tag found belonging to a later one of the same name.
    const std::string_view janela = g.substr(0, std::min(g.size(), fecha + abertura.size()));
    const std::string_view inicio = std::string_view(abertura).substr(0, abertura.size() - 1);
    size_t abre = npos;
    bool vazio = false;
    for (size_t p = BuscarSemCaixa(janela, inicio); p != npos; p = BuscarSemCaixa(janela, inicio, p + 1)) {
      const std::string_view depois = janela.substr(p + inicio.size());
      if (!depois.empty() && depois[0] == '>') {
        abre = p;
        break;
      }
      if (p < fecha && (depois.substr(0, 2) == "/>" || depois.substr(0, 3) == " />")) vazio = true;
    }
    const size_t pararEm = parada.empty() ? npos : BuscarSemCaixa(g, "<" + parada + ">");
    size_t de = npos;
    if (vazio) {
      // no content
    } else if (abre != npos && (pararEm == npos || abre <= pararEm)) {
      de = abre + abertura.size();
    } else if (pararEm != npos) {
      // An opening tag with attributes, read only when it stands before the stop tag.
      const size_t comAtributos = BuscarSemCaixa(g, "<" + t + " ");
      if (comAtributos != npos && comAtributos < pararEm) {
        const size_t gt = g.find('>', comAtributos);
        if (gt != npos) de = gt + 1;
      }
    } else if (abre == npos && BuscarSemCaixa(g, abertura, fecha) == npos) {
      // An opening tag with attributes: the content follows the last '>'.
      const size_t gt = fecha == 0 ? npos : g.rfind('>', fecha - 1);
      de = gt == npos ? 0 : gt + 1;
    }
    const size_t ate = de == npos ? npos : de <= fecha ? fecha : BuscarSemCaixa(g, fechamento, de);
    if (ate != npos && ate > de) conteudo = tv::Trim(g.substr(de, ate - de));
  }

  switch (Tipo) {
    case TDFeTipoCampo::tcStr:
      return DFeAuxiliar::DecodificarTextoXml(conteudo);
    case TDFeTipoCampo::tcEsp:
      return conteudo;
    case TDFeTipoCampo::tcInt: {
      const std::string digitos = ZAVaUtil::SomenteDigitos(conteudo);
      int32_t n = 0;
      if (!digitos.empty() && !tv::TryStrToInt(digitos, n)) n = 0;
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
      throw Exception("Tag <" + t + "> com conteúdo inválido. " + conteudo);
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
    if (p == npos) p = Grupo.find(atributo + " ", de);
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
