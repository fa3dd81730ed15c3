#pragma once
// Part of ZAVaUtil (helpers/zava_util.h): XML handled as text (tags,
// elements, entities, the declaration); no parsing.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"

namespace ZAVaUtil {

// ---- XML text (no parsing) ----------------------------------------------------

// Every "<...>" span removed (the innermost '<' before a '>' wins).
std::string RemoverTags(std::string_view texto);
// Finds the tag at or after byte position `inicio` (1-based); false when none.
bool LocalizarTag(const AnsiString& texto, int inicio, AnsiString& tag, int& posicao);
// The element `tag` (case-insensitive): its inner text, or with
// `elementoInteiro` the whole element; with `permitePrefixo` one retry with the
// namespace prefix found before ":" + tag. Empty when absent.
std::string ExtrairElementoXml(std::string_view xml, std::string_view tag, bool elementoInteiro,
                               bool permitePrefixo);
// Between "<tag>" and the next "</tag>"; without the end tag, the rest less its
// last character; empty without the start tag.
std::string ConteudoEntreTags(std::string_view texto, std::string_view tag, bool ignorarCaixa);
// Between the start marker and the next end marker (both included with
// `incluirMarcadores`); empty when either is missing.
std::string TextoEntreMarcadores(std::string_view texto, std::string_view inicio,
                                 std::string_view fim, bool incluirMarcadores);
// Decode: the bytes as UTF-8 (`utf8`) or Windows-1252, then the entities
// replaced ("&amp;" first). Encode: & < > " ' as entities.
std::string ConverterEntidadesXml(const AnsiString& dados, bool decodificar, bool utf8);
// The same on UTF-8 text (no Windows-1252 round trip, nothing lost).
std::string ConverterEntidadesXml(std::string_view texto, bool decodificar);
bool TemDeclaracaoUtf8(std::string_view xml);
// UTF-8 bytes with one UTF-8 declaration in front (an existing declaration of
// another kind is replaced); the text's own bytes when it already has one.
AnsiString GarantirDeclaracaoUtf8(std::string_view xml);
// The same in two pieces that are not joined (for writing a large text
// without a copy): the declaration to put first (empty when the text has its
// own) and the part of `xml` that follows it.
struct TPartesUtf8 {
  std::string_view Declaracao;
  std::string_view Corpo;
};
TPartesUtf8 PartesComDeclaracaoUtf8(std::string_view xml);
std::string ObterDeclaracaoXml(std::string_view xml);
std::string RetirarDeclaracaoXml(std::string_view xml);

}  // namespace ZAVaUtil
