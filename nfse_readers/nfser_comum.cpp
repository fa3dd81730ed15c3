/*
 * Turns elements of the reader's current group into typed values for the layout readers: text,
 * numbers, money, dates, codes and addresses. The field functions take the open group from TLeitor
 * and keep no state of their own, so the caller must open the right group first. Money passes
 * through a range check that raises an error naming the element, while code lookups drop their
 * success flag and return the table's answer. Address readers build on these functions: they try
 * alternative tags, complete the municipality code and then look up its name.
 */
#include "nfse_readers/nfser_comum.h"

#include <cmath>

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_model/nfse_siafi.h"
#include "nfse_model/provedores_tracos.h"

namespace NFSeLeitura {

using K = TDFeTipoCampo;

namespace {

// `count` characters from character `from` (0-based).
std::string Trecho(std::string_view text, size_t from, size_t count) {
  // Both start and length count characters, not bytes, so an accented letter is not cut in half.
  return std::string(tv::Utf8Left(text.substr(tv::Utf8Offset(text, from)), count));
}

}  // namespace

std::string Texto(TLeitor& l, std::string_view tag) { return l.rCampo(K::tcStr, tag).AsString(); }

int32_t Inteiro(TLeitor& l, std::string_view tag) {
  return static_cast<int32_t>(l.rCampo(K::tcInt, tag).AsInteger());
}

Currency Dinheiro(TLeitor& l, std::string_view tag) {
  return MoedaDoCampo(l, l.rCampo(K::tcDe2, tag).AsDouble(), tag);
}

// Raises EConvertError, with the offending text and the element's name, when the value does not
// fit Currency.
Currency MoedaDoCampo(double valor, std::string_view tag, std::string_view texto) {
  Currency c;
  if (!Currency::TryFromDouble(valor, c))
    throw EConvertError("'" + std::string(tv::Trim(texto)) + "' is not a valid currency value (<" +
                        std::string(tv::Trim(tag)) + ">)");
  return c;
}

Currency MoedaDoCampo(TLeitor& l, double valor, std::string_view tag) {
  Currency c;
  if (Currency::TryFromDouble(valor, c)) return c;
  // Only a failed conversion reads the field a second time, as text, so that the error can quote
  // what was written.
  return MoedaDoCampo(valor, tag, l.rCampo(K::tcEsp, tag).AsString());
}

double Decimal(TLeitor& l, std::string_view tag) { return l.rCampo(K::tcDe4, tag).AsDouble(); }

double EmPercentual(double aliquota) {
  // Values below 1 in size are taken as fractions, the others as percentages already: 0.0235 gives
  // 2.35, while 1 and 5 stay as they are. The negated comparison also sends NaN back unchanged.
  if (!(std::fabs(aliquota) < 1)) return aliquota;
  // A fraction written with up to twelve decimals is a whole number of
  // 1e-12; taking it there first gives the decimal value, and the quotient
  // is the double nearest to the decimal percentage.
  return std::round(aliquota * 1e12) / 1e10;
}

TDateTime Data(TLeitor& l, std::string_view tag) { return l.rCampo(K::tcDat, tag).AsDateTime(); }

TDateTime DataHora(TLeitor& l, std::string_view tag) {
  return l.rCampo(K::tcDatHor, tag).AsDateTime();
}

TDateTime DataEmissaoPorForma(TLeitor& l, std::string_view tag) {
  const std::string t = Texto(l, tag);
  // The order of the tests matters. A text such as "2024-03-05T10:00:00" has both a 'T' and a '-',
  // so testing '-' first would read it as a date alone and lose the time.
  if (t.find('M') != std::string::npos) return ZAVaUtil::TextoParaDataHora(t, "mm/dd/yyyy");
  if (t.find('T') != std::string::npos) return DataHora(l, tag);
  if (t.find('-') != std::string::npos) return Data(l, tag);
  return DataPadrao(t);
}

TDateTime DataPadrao(std::string_view texto) {
  const std::string_view t = tv::Trim(texto);
  return t.empty() ? 0 : tv::StrToDateTime(t);
}

TnfseSimNao SimNao(TLeitor& l, std::string_view tag) {
  const std::string c = Texto(l, tag);
  // An absent flag means "no" and never reaches the table.
  if (c.empty()) return TnfseSimNao::snNao;
  bool ok = false;
  return NFSeConversao::CodigoParaSimNao(ok, c);
}

TnfseSituacaoTributaria IssRetido(TLeitor& l, std::string_view tag, TnfseProvedor tabela) {
  const std::string c = Texto(l, tag);
  // Absence means no withholding. Otherwise `tabela` selects the provider's table, since the
  // lookup of the code depends on it.
  if (c.empty()) return TnfseSituacaoTributaria::stNormal;
  bool ok = false;
  return NFSeConversao::CodigoParaSituacaoTributaria(ok, c, tabela);
}

TnfseResponsavelRetencao ResponsavelRetencao(TLeitor& l, std::string_view tag) {
  // Unlike SimNao and IssRetido, this function and the five code readers after it pass an empty
  // text on to the table, whose answer then stands.
  bool ok = false;
  return NFSeConversao::CodigoParaResponsavelRetencao(ok, Texto(l, tag));
}

TnfseExigibilidadeISS ExigibilidadeISS(TLeitor& l, std::string_view tag) {
  bool ok = false;
  return NFSeConversao::CodigoParaExigibilidadeISS(ok, Texto(l, tag));
}

TnfseRegimeEspecialTributacao RegimeEspecial(TLeitor& l, std::string_view tag) {
  bool ok = false;
  return NFSeConversao::CodigoParaRegimeEspecialTributacao(ok, Texto(l, tag));
}

TnfseNaturezaOperacao NaturezaOperacao(TLeitor& l, std::string_view tag) {
  bool ok = false;
  return NFSeConversao::CodigoParaNaturezaOperacao(ok, Texto(l, tag));
}

TnfseStatusRPS StatusRps(TLeitor& l, std::string_view tag) {
  bool ok = false;
  return NFSeConversao::CodigoParaStatusRPS(ok, Texto(l, tag));
}

TnfseTipoRPS TipoRps(TLeitor& l, std::string_view tag) {
  bool ok = false;
  return NFSeConversao::CodigoParaTipoRPS(ok, Texto(l, tag));
}

std::string Competencia(TLeitor& l, TnfseProvedor provedor, bool doRps) {
  // Without this test an absent element would be formatted as a date in the branches below instead
  // of staying empty.
  if (Texto(l, "Competencia").empty()) return {};
  if (Traco::LerCompetenciaDataHora.Contem(provedor)) return tv::FormatDateTime("c", DataHora(l, "Competencia"));
  // `doRps` widens the date-only form to providers that use it just in the RPS. Providers in none
  // of the sets keep the text as written.
  if (Traco::LerCompetenciaData.Contem(provedor) || (doRps && Traco::LerCompetenciaDataNoRps.Contem(provedor)))
    return tv::FormatDateTime("ddddd", Data(l, "Competencia"));
  return Texto(l, "Competencia");
}

std::string RegraEndereco(const std::string& endereco) {
  // When the street lies in an Endereco inside another Endereco, the outer text begins with the
  // inner tag. Its 10 characters are skipped and at most 125 are kept; a text without the tag is
  // returned whole, with no limit.
  if (endereco.rfind("<Endereco>", 0) != 0) return endereco;
  return Trecho(endereco, 10, 125);
}

std::string CompletarCodigoMunicipio(const std::string& codigo) {
  // Shorter codes keep their first two characters, and the rest is padded to five digits: "4177"
  // gives "41" and 77, so "4100077". A rest that is no number counts as 0.
  if (ZAVaUtil::TamanhoTexto(codigo) >= 7) return codigo;
  const std::string inicio = ZAVaUtil::TextoAEsquerda(codigo, 2);
  const int resto = tv::StrToIntDef(Trecho(codigo, 2, 5), 0);
  return inicio + ZAVaUtil::CompletarZerosEsquerda(std::to_string(resto), 5);
}

std::string NomeMunicipio(const std::string& codigo) {
  return NFSeConversao::CodIBGEParaNomeMunicipio(tv::StrToInt64Def(codigo, 0));
}

void CalcularLiquidoEBase(TValores& v) {
  // Only a zero is replaced, so a net value or base given in the text stands. Services of 1000.00
  // with an unconditional discount of 50.00, PIS of 6.50 and withheld ISS of 20.00 give a net of
  // 923.50 and a base of 950.00. Deductions lower the base but not the net.
  if (v.ValorLiquidoNfse.IsZero())
    v.ValorLiquidoNfse = v.ValorServicos - v.DescontoIncondicionado - v.DescontoCondicionado -
                         v.ValorPis - v.ValorCofins - v.ValorIr - v.ValorInss - v.ValorCsll -
                         v.OutrasRetencoes - v.ValorIssRetido;
  if (v.BaseCalculo.IsZero())
    v.BaseCalculo = v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
}

std::string CodSIAFIParaIBGEOuVazio(std::string_view siafi) {
  // Only a conversion error becomes an empty code; other exceptions still reach the caller.
  try {
    return NFSeConversao::CodSIAFIParaCodIBGE(siafi);
  } catch (const EConvertError&) {
    return {};
  }
}

void LerContato(TLeitor& l, TContato& c) {
  c.Telefone = Texto(l, "Telefone");
  c.Email = Texto(l, "Email");
}

std::string DigitosESerie(const TIdentificacaoRps& rps) {
  return ZAVaUtil::SomenteDigitos(rps.Numero) + rps.Serie;
}

std::string CpfOuCnpj(TLeitor& l) {
  // A CPF wins when both are present; with neither, the result is empty.
  std::string r = Texto(l, "Cpf");
  if (r.empty()) r = Texto(l, "Cnpj");
  return r;
}

}  // namespace NFSeLeitura

namespace NFSeLeitura {

namespace {

// Tries CodigoMunicipio, then Cidade, then the caller's extra tag, and takes the first that is not
// empty. The code is completed only after this search and before the name lookup; completing it
// earlier could make an empty code look filled and stop the fallbacks.
void LerRestoDoEndereco(TLeitor& l, TEndereco& e, std::string_view outroCodigo) {
  e.Numero = Texto(l, "Numero");
  e.Complemento = Texto(l, "Complemento");
  e.Bairro = Texto(l, "Bairro");
  e.CodigoMunicipio = Texto(l, "CodigoMunicipio");
  if (e.CodigoMunicipio.empty()) e.CodigoMunicipio = Texto(l, "Cidade");
  if (e.CodigoMunicipio.empty() && !outroCodigo.empty()) e.CodigoMunicipio = Texto(l, outroCodigo);
  e.UF = Texto(l, "Uf");
  if (e.UF.empty()) e.UF = Texto(l, "Estado");
  e.CEP = Texto(l, "Cep");
  e.CodigoMunicipio = CompletarCodigoMunicipio(e.CodigoMunicipio);
  e.xMunicipio = NomeMunicipio(e.CodigoMunicipio);
}

}  // namespace

void LerEndereco(TLeitor& l, TEndereco& e) {
  // EnderecoDescricao comes first; only without it is Endereco read, and then the nested tag is
  // removed.
  e.Endereco = Texto(l, "EnderecoDescricao");
  if (e.Endereco.empty()) e.Endereco = RegraEndereco(Texto(l, "Endereco"));
  LerRestoDoEndereco(l, e, {});
}

// Differs from LerEndereco in ignoring EnderecoDescricao and in letting the caller name a third
// tag for the municipality code.
void LerEnderecoRps(TLeitor& l, TEndereco& e, std::string_view outroCodigo) {
  e.Endereco = RegraEndereco(Texto(l, "Endereco"));
  LerRestoDoEndereco(l, e, outroCodigo);
}

}  // namespace NFSeLeitura
