/*
 * Answers questions about the SPED classes from one constant array, in which classes refer to each
 * other by index instead of by pointer. The name lookups and the registration order are built from
 * that array on first use and then kept for the life of the program. AppendEntity uses the same
 * metadata to create a child, put it in its parent's list and link it back, while ReleaseLists
 * walks it to give an entity's list storage back to the arena.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "sped_model/entidades/sped_entities.h"
#include "sped_model/entidades/sped_mapping.h"

namespace SpedMapping {

constexpr size_t kClassCount = 222;
extern const TSpedClassMeta kSpedClasses[kClassCount];
extern const uint16_t kSpedRegistrationOrder[kClassCount];

std::span<const TSpedClassMeta> Classes() { return {kSpedClasses, kClassCount}; }

const std::vector<const TSpedClassMeta*>& RegistrationOrder() {
  static const std::vector<const TSpedClassMeta*> order = [] {
    std::vector<const TSpedClassMeta*> v;
    for (uint16_t i : kSpedRegistrationOrder) v.push_back(&kSpedClasses[i]);
    return v;
  }();
  return order;
}

namespace {
// The keys are views of the strings in kSpedClasses, so nothing is copied. With a duplicate name,
// emplace would keep the first entry.
const std::unordered_map<std::string_view, const TSpedClassMeta*>& Index(bool byTable) {
  static const auto maps = [] {
    std::pair<std::unordered_map<std::string_view, const TSpedClassMeta*>,
              std::unordered_map<std::string_view, const TSpedClassMeta*>> m;
    for (const auto& c : kSpedClasses) {
      m.first.emplace(c.className, &c);
      m.second.emplace(c.table, &c);
    }
    return m;
  }();
  return byTable ? maps.second : maps.first;
}

const TSpedClassMeta* Lookup(std::string_view name, bool byTable) {
  const auto& m = Index(byTable);
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}
}  // namespace

const TSpedClassMeta* FindClass(std::string_view className) { return Lookup(className, false); }
const TSpedClassMeta* FindTable(std::string_view table) { return Lookup(table, true); }

const TSpedClassMeta* TSpedClassMeta::Parent() const {
  return parentClass < 0 ? nullptr : &kSpedClasses[parentClass];
}

const TSpedColumn* TSpedClassMeta::Field(std::string_view name) const {
  // subspan(1) skips `id`, so the identifier is not found among the columns here. Data columns are
  // searched before memory-only fields.
  for (const auto& c : Columns().subspan(1))
    if (name == c.name) return &c;
  for (const auto& c : MemoryFields())
    if (name == c.name) return &c;
  return nullptr;
}

void* AppendEntity(Tsped_fiscal& root, const TSpedClassMeta& cls, void* parent) {
  const TSpedClassMeta* p = cls.Parent();
  if (!p || !cls.create) throw std::invalid_argument(std::string(cls.className) + " has no parent list");
  // The index comes from the address, so `cls` must be an element of kSpedClasses itself; a copy
  // would give a meaningless index.
  const auto index = static_cast<uint16_t>(&cls - kSpedClasses);
  for (const auto& l : p->Lists()) {
    if (l.childClass != index) continue;
    // The entity is created only once its list is found, so the throw below leaves no stray entity
    // in the arena.
    void* e = cls.create(root.Arena());
    ListAt(parent, l).AddRaw(root.Arena(), e);
    // The parent field's type is not known here, only its offset, so the pointer is copied in as
    // bytes.
    std::memcpy(static_cast<char*>(e) + cls.parentOffset, &parent, sizeof parent);
    return e;
  }
  throw std::invalid_argument(std::string(cls.className) + " is not listed by its parent");
}

}  // namespace SpedMapping

void Tsped_fiscal::ReleaseLists(void* entity, uint16_t classIndex) {
  // Entities carried in memory only have no metadata; their storage returns with the root.
  if (classIndex >= SpedMapping::Classes().size()) return;
  // Only the lists' own storage is given back; the child entities they pointed to stay in the
  // arena.
  for (const auto& l : SpedMapping::Classes()[classIndex].Lists()) SpedMapping::ListAt(entity, l).Release(Arena());
}
