#pragma once
// Mapping registry of the SPED entity classes: for each of the 222 classes its
// table, sequence, identifier, columns (kind, length, precision and scale,
// offset in the struct), parent association and child lists with their
// cascades, and the fixed registration order. Nothing is ever loaded or saved
// through it; it describes the ERP's SPED schema, which sped_model/banco/
// emits as PostgreSQL DDL (test fixtures create the SPED tables from it).
//
// The registry also gives generic access to entity fields by column, for
// table-driven code: TextAt(entity, column) and friends.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"
#include "sped_model/entidades/sped_base.h"

struct Tsped_fiscal;

namespace SpedMapping {

// Decimal: a number that keeps the form the file gave it (TDecimal); its
// column is the floating-point or numeric one its precision says.
enum class TSpedKind : uint8_t { Text, Integer, Float, Numeric, DateTime, NullableFloat, Decimal };

// Cascade flags of an association.
enum : uint8_t {
  kSaveUpdate = 1,
  kMerge = 2,
  kRemove = 4,
  kRemoveOrphan = 8,
  kRefresh = 16,
  kEvict = 32,
  kFlush = 64,
};

struct TSpedColumn {
  const char* name;
  TSpedKind kind;
  uint16_t length;    // texts: at most this many characters
  uint8_t precision;  // Numeric only
  uint8_t scale;      // Numeric only
  uint32_t offset;    // of the field in its struct
  bool required;      // only `id`
};

struct TSpedListMeta {
  const char* name;       // "spedf_regc170List"
  uint16_t childClass;    // index into Classes()
  const char* mappedBy;   // the child's parent-reference field
  uint32_t offset;        // of the TSpedList in the parent struct
  uint8_t cascades;
};

struct TSpedClassMeta {
  const char* className;     // "Tspedf_regc170"
  const char* table;         // "spedf_regc170"
  const char* sequence;      // "spedf_regc170_id_seq"
  const char* registerCode;  // "C170"; empty for the root and the production orders
  int16_t parentClass;       // index into Classes(), -1 without parent
  const char* parentField;   // parent-reference field = join column ("spedf_regc100_id")
  bool joinException;        // the join column does not follow "<parent table>_id"
  uint32_t parentOffset;
  uint8_t parentCascades;
  const TSpedColumn* columns;  // `id` first, then the data columns in declaration order
  uint16_t columnCount;
  const TSpedColumn* memoryFields;  // fields carried in memory only, never mapped
  uint16_t memoryFieldCount;
  const TSpedListMeta* lists;
  uint16_t listCount;
  uint32_t size;  // sizeof the struct
  uint16_t registrationIndex;
  // A fresh entity of this class in `arena` (nullptr for the root, which owns the arena).
  void* (*create)(TSpedArena& arena);

  std::span<const TSpedColumn> Columns() const { return {columns, columnCount}; }
  std::span<const TSpedColumn> MemoryFields() const { return {memoryFields, memoryFieldCount}; }
  std::span<const TSpedListMeta> Lists() const { return {lists, listCount}; }
  const TSpedClassMeta* Parent() const;
  // A data column or memory-only field by name, or nullptr.
  const TSpedColumn* Field(std::string_view name) const;
};

// Identifier strategy of every class: the database's identity column or the sequence.
inline constexpr std::string_view kIdGenerator = "IdentityOrSequence";

// Every class, indexed by T::kClassIndex (catalogue order).
std::span<const TSpedClassMeta> Classes();
// The classes in the fixed order in which they are registered at start-up.
const std::vector<const TSpedClassMeta*>& RegistrationOrder();
const TSpedClassMeta* FindClass(std::string_view className);
const TSpedClassMeta* FindTable(std::string_view table);
template <class T>
const TSpedClassMeta& Of() {
  return Classes()[T::kClassIndex];
}

// Table-driven creation: a fresh entity of `cls` appended to the end of its
// list in `parent` (an entity of cls.Parent()), with its parent reference set;
// the untyped twin of Tsped_fiscal::Append. Throws std::invalid_argument for a
// class without parent.
void* AppendEntity(Tsped_fiscal& root, const TSpedClassMeta& cls, void* parent);

// Generic field access (the column must belong to the entity's class).
inline char* FieldPtr(void* entity, const TSpedColumn& c) { return static_cast<char*>(entity) + c.offset; }
inline TText& TextAt(void* e, const TSpedColumn& c) { return *reinterpret_cast<TText*>(FieldPtr(e, c)); }
inline int32_t& IntegerAt(void* e, const TSpedColumn& c) { return *reinterpret_cast<int32_t*>(FieldPtr(e, c)); }
inline double& FloatAt(void* e, const TSpedColumn& c) { return *reinterpret_cast<double*>(FieldPtr(e, c)); }
inline TNullableFloat& NullableAt(void* e, const TSpedColumn& c) {
  return *reinterpret_cast<TNullableFloat*>(FieldPtr(e, c));
}
inline TDecimal& DecimalAt(void* e, const TSpedColumn& c) { return *reinterpret_cast<TDecimal*>(FieldPtr(e, c)); }
inline TSpedListBase& ListAt(void* e, const TSpedListMeta& l) {
  return *reinterpret_cast<TSpedListBase*>(static_cast<char*>(e) + l.offset);
}

}  // namespace SpedMapping
