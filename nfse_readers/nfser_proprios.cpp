/*
 * Turns the text of an XML field into an integer, a date or a number, with blank text read as
 * zero, and derives the net value, the tax base and rate-based amounts. The net value and the base
 * work on a TValores that the caller has already filled, so a reader reads its amounts first and
 * asks for these last. Nothing is kept between calls.
 */
#include "nfse_readers/nfser_proprios.h"

#include <cmath>

#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfser_comum.h"

namespace NFSeLeituraPropria {

int32_t InteiroDoTexto(std::string_view texto) {
  const std::string_view t = tv::Trim(texto);
  return t.empty() ? 0 : tv::StrToInt(t);
}

int32_t InteiroDoCampo(TLeitor& l, std::string_view tag) {
  return InteiroDoTexto(NFSeLeitura::Texto(l, tag));
}

TDateTime DataDoTexto(std::string_view texto) {
  const std::string_view t = tv::Trim(texto);
  return t.empty() ? 0 : tv::StrToDate(t, tv::ProcessFormatSettings());
}

double NumeroDoTexto(std::string_view texto) {
  const std::string_view t = tv::Trim(texto);
  return t.empty() ? 0 : tv::StrToFloat(t);
}


std::string JuntarTelefone(std::string_view ddd, std::string_view numero) {
  return std::string(ddd) + std::string(numero);
}

Currency ArredondarPar(double valor, int casas) {
  // With casas 2, 0.125 becomes 12.5, then 12, and gives 0.12; 0.135 becomes 13.5, then 14, and
  // gives 0.14.
  const double escala = std::pow(10.0, casas);
  // nearbyint rounds halves to even under the default rounding mode; the
  // product is first taken to 1e-9 so that 0.125 stays a half.
  const double v = std::nearbyint(std::round(valor * escala * 1e6) / 1e6);
  return Currency::FromDouble(v / escala);
}

Currency PorAliquota(Currency valor, double aliquota) {
  // The rate is a percentage: 100.01 at 2.5 is 2.50025, a half at the fourth decimal, and gives
  // 2.5002.
  return ArredondarPar(valor.ToDouble() * aliquota / 100.0, 4);
}

Currency LiquidoCalculado(const TValores& v, bool federais) {
  // Only the amount in ValorIssRetido counts here; the IssRetido flag is not looked at.
  Currency r = v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado +
                                  v.DescontoIncondicionado + v.ValorIssRetido);
  if (federais) r -= v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  return r;
}

void LerImpostosFederais(TLeitor& l, TValores& v) {
  using NFSeLeitura::Dinheiro;
  v.ValorPis = Dinheiro(l, "ValorPIS");
  v.ValorCofins = Dinheiro(l, "ValorCOFINS");
  v.ValorInss = Dinheiro(l, "ValorINSS");
  v.ValorIr = Dinheiro(l, "ValorIR");
  v.ValorCsll = Dinheiro(l, "ValorCSLL");
  v.AliquotaPis = Dinheiro(l, "AliquotaPIS");
  v.AliquotaCofins = Dinheiro(l, "AliquotaCOFINS");
  v.AliquotaInss = Dinheiro(l, "AliquotaINSS");
  v.AliquotaIr = Dinheiro(l, "AliquotaIR");
  v.AliquotaCsll = Dinheiro(l, "AliquotaCSLL");
}

Currency BaseSemDocumento(const TValores& v) {
  return v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
}

}  // namespace NFSeLeituraPropria
