/*
 * Writes an entity tree as text by walking the catalogue metadata, so no entity type is named
 * except the root's. Starting from the root, the walk goes through the child lists that the
 * metadata gives for the class at hand, writes one line per child and then descends into it before
 * taking its next sibling. Everything is appended to a single string, and the root gets no line of
 * its own, so an empty tree gives an empty text.
 */
#include "efd_import/leitor/efd_dump.h"

#include <charconv>
#include <cmath>

#include "helpers/date_time.h"
#include "sped_model/entidades/sped_entities.h"
#include "sped_model/entidades/sped_mapping.h"

namespace {

using namespace SpedMapping;

// The shortest form of a double takes at most 24 characters, such as -2.2250738585072014e-308, so
// the buffer holds any value.
void Numero(std::string& out, double v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}

// The accessors take a non-const pointer, hence the cast; nothing is written through it.
void Campo(std::string& out, const void* e, const TSpedColumn& c) {
  void* p = const_cast<void*>(e);
  out += ' ';
  out += c.name;
  out += '=';
  switch (c.kind) {
    case TSpedKind::Text:
      out += '"';
      out += TextAt(p, c).view();
      out += '"';
      break;
    case TSpedKind::Integer:
      // (an empty field of the file, kept to be written back empty)
      if (IntegerAt(p, c) == kEmptyInteger)
        out += "null";
      else
        out += std::to_string(IntegerAt(p, c));
      break;
    case TSpedKind::Float:
    case TSpedKind::Numeric:
      // Negative zero marks an empty field here: -0.0 gives null, while 0.0 gives 0. Comparing
      // with 0 alone can't tell them apart.
      if (FloatAt(p, c) == 0 && std::signbit(FloatAt(p, c)))
        out += "null";
      else
        Numero(out, FloatAt(p, c));
      break;
    case TSpedKind::DateTime:
      if (FloatAt(p, c) != 0) out += tv::FormatDateTime("dd/mm/yyyy", FloatAt(p, c), tv::BrazilianFormatSettings());
      break;
    case TSpedKind::Decimal:
      if (DecimalAt(p, c).Vazio())
        out += "null";
      else
        Numero(out, DecimalAt(p, c).ToDouble());
      break;
    case TSpedKind::NullableFloat:
      if (NullableAt(p, c).HasValue())
        Numero(out, NullableAt(p, c).Value());
      else
        out += "null";
      break;
  }
}

// Children are indented two spaces per level, so nivel 2 starts at column 4. Only the stored
// columns are filtered for "id".
void Entidade(std::string& out, const void* e, const TSpedClassMeta& cls, int nivel) {
  for (const TSpedListMeta& l : cls.Lists()) {
    const TSpedClassMeta& filho = Classes()[l.childClass];
    const TSpedListBase& lista = ListAt(const_cast<void*>(e), l);
    for (uint32_t i = 0; i < lista.Count(); ++i) {
      const void* f = lista.Items()[i];
      out.append(static_cast<size_t>(nivel) * 2, ' ');
      out += filho.registerCode;
      for (const TSpedColumn& c : filho.Columns())
        if (std::string_view(c.name) != "id") Campo(out, f, c);
      for (const TSpedColumn& c : filho.MemoryFields()) Campo(out, f, c);
      out += '\n';
      Entidade(out, f, filho, nivel + 1);
    }
  }
}

}  // namespace

std::string TulvoEFDDump::Arvore(const Tsped_fiscal& raiz) {
  std::string out;
  Entidade(out, &raiz, Of<Tsped_fiscal>(), 0);
  return out;
}
