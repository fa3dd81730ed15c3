#pragma once
// Functions that the XML layer shares: state codes, preparing a field text
// for XML and decoding it, document tests, tag lists, the computer's UTC
// offset and the process-wide time-zone setting.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

// How the UTC offset of date-times is chosen. Only tzManual keeps an offset
// of its own; the other two behave alike.
enum class TTimeZoneModoDeteccao : int { tzSistema = 0, tzDFe = 1, tzManual = 2 };

// The time-zone setting. TimeZoneStr is empty unless the mode is tzManual,
// and then a valid offset such as "-03:00". Every access is locked, so that
// one setting may be shared between threads.
class TTimeZoneConf {
 public:
  TTimeZoneConf() = default;
  TTimeZoneConf(const TTimeZoneConf&) = delete;
  TTimeZoneConf& operator=(const TTimeZoneConf&) = delete;

  TTimeZoneModoDeteccao ModoDeteccao() const;
  // A mode other than tzManual empties the offset; tzManual with an empty
  // offset takes the computer's.
  void SetModoDeteccao(TTimeZoneModoDeteccao valor);
  std::string TimeZoneStr() const;
  // Outside tzManual the offset stays empty. In tzManual a blank value takes
  // the computer's offset; any other is checked and a bad one raises
  // Exception with the first failed rule's text, keeping the stored value.
  void SetTimeZoneStr(std::string_view valor);
  // Mode and offset copied as they are, without the checks.
  void Assign(const TTimeZoneConf& Source);

 private:
  mutable std::mutex FMutex;
  TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
  std::string FTimeZoneStr;
};

namespace DFeAuxiliar {

// The two-letter state of an IBGE state code (90 and 91 are "DF" too); empty
// for any other number.
std::string CodigoUFParaSigla(int32_t codigo);
bool CodigoUFValido(int32_t codigo);

// A field text made ready to stand between a start and an end tag: accents
// removed (RetirarAcentos), taken to Windows-1252 characters, & < > " '
// escaped, blank runs made one (RetirarEspacos), line breaks replaced by
// QuebraLinha (SubstituirQuebras), trimmed.
std::string PrepararTextoXml(bool RetirarEspacos, std::string_view texto, bool RetirarAcentos,
                             bool SubstituirQuebras, std::string_view QuebraLinha);
// The content of an element or attribute with its escapes undone in one pass
// ("&amp;lt;" gives "&lt;"); with a CDATA section only its markers go.
// Trimmed.
std::string DecodificarTextoXml(std::string_view texto);

template <class A, class B>
std::common_type_t<A, B> EscolherValor(bool condicao, const A& seVerdadeiro, const B& seFalso) {
  using R = std::common_type_t<A, B>;
  return condicao ? R(seVerdadeiro) : R(seFalso);
}

// The last `tamanho` characters of `tamanho` zeros and the number (a minus
// sign counts as a character).
std::string ZerosAEsquerda(int32_t numero, int32_t tamanho);
bool CNPJValido(std::string_view texto);
bool CPFValido(std::string_view texto);
// Not empty and made only of '0' to '9'.
bool TextoSoDeDigitos(std::string_view texto);
// True when the tag text begins with an entry of the "|a|b|" list.
bool TagNaLista(std::string_view tag, std::string_view lista);
// 1-based position of the first occurrence at or after `inicio`; 0 when none
// or when `procurado` is empty.
int32_t PosicaoAPartirDe(std::string_view procurado, std::string_view texto, int32_t inicio);
// The computer's current UTC offset: "-03:00", "+05:30", "+00:00".
std::string FusoHorarioDoSistema();
// The calling thread's time-zone setting, created on first use; never freed
// by callers.
TTimeZoneConf& InstanciaTimeZoneConf();

}  // namespace DFeAuxiliar
