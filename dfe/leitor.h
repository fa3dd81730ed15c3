#pragma once
// The XML field reader: reads fields out of the text of an XML document by
// text search, without parsing it. Its owner cuts groups out level by level
// (rExtrai), then reads the simple elements and attributes of the current
// group. Groups are matched with letter case as written, elements without
// regard to the case of A to Z. A missing group, element or attribute is no
// failure: it gives an empty text or zero.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "dfe/dfe_conversao.h"
#include "dfe/dfe_variante.h"

class TLeitor {
 public:
  // The whole document.
  std::string Arquivo;
  // The current group, which rCampo, rCampoCNPJCPF and rAtributo read.
  std::string Grupo;

  // Level 0 is the document; level n (1 to 10) holds the group last cut at
  // level n. "List index out of bounds (%d)" outside 0 to 10.
  const std::string& Nivel(int n) const;

  // The file as lines, each followed by CR LF: UTF-8 or UTF-16 by its
  // byte-order mark, else UTF-8 when it is valid UTF-8, else Windows-1252.
  // Raises when the file cannot be read.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  bool CarregarArquivo(std::istream& Stream);

  // Cuts the item-th group TagInicio .. TagFim (TagFim empty: TagInicio) out
  // of level nivel - 1 and makes it level nivel and Grupo. Empty when the
  // group is absent or has no closing tag; level nivel then keeps its text.
  std::string rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim = {},
                      int32_t item = 1);
  // One element of Grupo, converted by its kind; an element standing after
  // the stop tag TAGparada is not read. Malformed dates, times and numbers
  // raise EConvertError; tcBoolStr, tcStrOrig and tcNumStr are not read and
  // raise Exception.
  TDFeVariante rCampo(TDFeTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
  // The "CNPJ" element, else the "CPF" element.
  std::string rCampoCNPJCPF(std::string_view TAGparada = {});
  // The value of an attribute in Grupo ("versao", or "Confirmacao Id="), in
  // double or single quotes, decoded; searched from Tag when Tag stands
  // before the attribute's first occurrence.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});
  // 1-based character position of the last occurrence; 0 when none or empty.
  int32_t PosLast(std::string_view SubStr, std::string_view S) const;

 private:
  std::array<std::string, 11> FNivel;
};
