#pragma once
// What the layout readers share: fields of the current group read by kind,
// the code fields with their conversions, and the rules that several layouts
// apply alike (address text, short municipality codes, net value and base).
#include <string>
#include <string_view>

#include "dfe/base/leitor.h"
#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

class TValores;
class TEndereco;
class TContato;
class TIdentificacaoRps;

namespace NFSeLeitura {

// The group `tag` at level `nivel` (else at `senao`) made the current group.
inline bool Grupo(TLeitor& l, int nivel, std::string_view tag) {
  return !l.rExtrai(nivel, tag).empty();
}
inline bool Grupo(TLeitor& l, int nivel, int senao, std::string_view tag) {
  return Grupo(l, nivel, tag) || Grupo(l, senao, tag);
}

// ---- Fields of the current group (missing: "", 0 or the zero date) ------------
std::string Texto(TLeitor& l, std::string_view tag);
int32_t Inteiro(TLeitor& l, std::string_view tag);
// An amount outside the Currency range is a malformed value: EConvertError
// naming the field, never a wrapped number.
Currency Dinheiro(TLeitor& l, std::string_view tag);
// `valor`, read from the field `tag` whose text is `texto`, as an amount;
// EConvertError naming the field outside the Currency range.
Currency MoedaDoCampo(double valor, std::string_view tag, std::string_view texto);
// The same for a number read from the field `tag` of the current group.
Currency MoedaDoCampo(TLeitor& l, double valor, std::string_view tag);
double Decimal(TLeitor& l, std::string_view tag);
// An ISS rate that the provider writes as a fraction (0.02 for 2 %) or, in
// some of its documents, already as a percentage (5, 5.0): 1 or more is a
// percentage as it stands, a fraction is multiplied by 100. The ISS rate lies
// between 2 % and 5 %, so the two forms cannot be confused. The product is
// the decimal one (0.035 gives 3.5, not 3.5000000000000004).
double EmPercentual(double aliquota);
// "YYYY-MM-DD" (the first ten characters of a longer text).
TDateTime Data(TLeitor& l, std::string_view tag);
// "YYYY-MM-DDThh:nn:ss", or "DD/MM/YYYY hh:nn:ss" when the text holds a '/'.
TDateTime DataHora(TLeitor& l, std::string_view tag);
// By the text's own form: one holding "M" is "MM/DD/YYYY hh:nn:ss", one
// holding "T" a date and time, one holding "-" a date, any other the process
// short date.
TDateTime DataEmissaoPorForma(TLeitor& l, std::string_view tag);
// The class library's conversion with the process settings; "" is 0.
TDateTime DataPadrao(std::string_view texto);

// ---- Code fields ----------------------------------------------------------------
// An absent yes/no flag is "no"; an explicit code goes through its table.
TnfseSimNao SimNao(TLeitor& l, std::string_view tag);
// An absent retention code is "not retained"; an explicit code goes through
// the provider's table.
TnfseSituacaoTributaria IssRetido(TLeitor& l, std::string_view tag,
                                  TnfseProvedor tabela = kSemProvedor);
TnfseResponsavelRetencao ResponsavelRetencao(TLeitor& l, std::string_view tag);
TnfseExigibilidadeISS ExigibilidadeISS(TLeitor& l, std::string_view tag);
TnfseRegimeEspecialTributacao RegimeEspecial(TLeitor& l, std::string_view tag);
TnfseNaturezaOperacao NaturezaOperacao(TLeitor& l, std::string_view tag);
TnfseStatusRPS StatusRps(TLeitor& l, std::string_view tag);
TnfseTipoRPS TipoRps(TLeitor& l, std::string_view tag);

// "Competencia" of the current group: a date and time stored as the process
// date-time text (LerCompetenciaDataHora), a date stored as the short date
// text (LerCompetenciaData, and LerCompetenciaDataNoRps when `doRps`), else
// the text.
std::string Competencia(TLeitor& l, TnfseProvedor provedor, bool doRps);

// ---- Shared rules ---------------------------------------------------------------
// An address element that holds a nested street element ("<Endereco>...")
// keeps only the text after that opening tag (characters 11 to 135).
std::string RegraEndereco(const std::string& endereco);
// A code shorter than 7 characters: its first two characters and the number
// formed by characters 3 to 7 written with five digits ("" gives "00000").
std::string CompletarCodigoMunicipio(const std::string& codigo);
// "Porto Velho/RO" for the code's integer value; "" for no number or entry.
std::string NomeMunicipio(const std::string& codigo);
// A zero net value from the other values; a zero base as services minus
// deductions minus the unconditional discount.
void CalcularLiquidoEBase(TValores& v);
// The IBGE code of a SIAFI code; "" when the text is no number, so that the
// reading goes on without a municipality.
std::string CodSIAFIParaIBGEOuVazio(std::string_view siafi);

// "Cpf" of the current group when not empty, else "Cnpj".
std::string CpfOuCnpj(TLeitor& l);
// "Telefone" and "Email" of the current group.
void LerContato(TLeitor& l, TContato& c);
// The RPS identifier: the digits of the number followed by the series.
std::string DigitosESerie(const TIdentificacaoRps& rps);

}  // namespace NFSeLeitura

namespace NFSeLeitura {

// The address of the current group: "EnderecoDescricao", else "Endereco"
// with the address text rule; "Numero", "Complemento", "Bairro";
// "CodigoMunicipio", else "Cidade", completed to seven characters, with its
// municipality name; "Uf", else "Estado"; "Cep".
void LerEndereco(TLeitor& l, TEndereco& e);
// The taker's address of an RPS: as LerEndereco, but the street only from
// "Endereco", and "CodigoMunicipio" else "Cidade" else `outroCodigo` when given.
void LerEnderecoRps(TLeitor& l, TEndereco& e, std::string_view outroCodigo = {});

}  // namespace NFSeLeitura
