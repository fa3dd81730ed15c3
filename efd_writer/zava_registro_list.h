#pragma once
// Owning list of records: the record lists of every block (TRegistroC100List
// is TRegistroList<TRegistroC100>).
#include <memory>
#include <string>
#include <vector>

#include "efd_writer/zava_efd_blocos.h"

[[noreturn]] void ZAVaErroIndiceLista(int AIndice);

// The storage is allocated with the first record: most child lists of a
// record stay empty, and an empty list costs one pointer (a C170 has eleven).
// Clear keeps the records it empties for the next New, which resets them in
// place: block C, written in batches of documents, reuses one batch's records
// (and the storage of their texts) for the next instead of freeing them.
template <class T>
class TRegistroList {
  using Vetor = std::vector<std::unique_ptr<T>>;
  struct TArmazem {
    Vetor Itens;
    size_t Usados = 0;  // records in the list; the rest wait for reuse
  };

 public:
  using value_type = T;

  TRegistroList() = default;
  TRegistroList(TRegistroList&&) noexcept = default;
  // Taking an empty list empties this one and keeps its records for reuse (a
  // record reset by `*r = T{}` keeps its children's records that way).
  TRegistroList& operator=(TRegistroList&& o) noexcept {
    if (this == &o) return *this;
    if (o.Count() == 0)
      Clear();
    else
      FArmazem = std::move(o.FArmazem);
    return *this;
  }

  // Appends a new record whose fields are zero or empty, and returns it.
  T* New() {
    if (!FArmazem) FArmazem = std::make_unique<TArmazem>();
    TArmazem& a = *FArmazem;
    if (a.Usados < a.Itens.size()) {
      T* r = a.Itens[a.Usados++].get();
      *r = T{};
      return r;
    }
    a.Itens.push_back(std::make_unique<T>());
    ++a.Usados;
    return a.Itens.back().get();
  }
  int Count() const { return FArmazem ? static_cast<int>(FArmazem->Usados) : 0; }
  bool Empty() const { return Count() == 0; }
  // The record at AIndex; an index outside 0 .. Count-1 raises EListError.
  T* Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    return FArmazem->Itens[static_cast<size_t>(AIndex)].get();
  }
  T* operator[](int AIndex) const { return Items(AIndex); }
  // Replaces (and frees) the record at AIndex.
  void SetItems(int AIndex, std::unique_ptr<T> ARegistro) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    FArmazem->Itens[static_cast<size_t>(AIndex)] = std::move(ARegistro);
  }
  // The last record; on an empty list the index error of element -1.
  T* Last() const { return Items(Count() - 1); }
  // Empties the list; its records wait for the next New (Liberar frees them).
  void Clear() {
    if (FArmazem) FArmazem->Usados = 0;
  }
  void Liberar() { FArmazem.reset(); }
  void Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    FArmazem->Itens.erase(FArmazem->Itens.begin() + AIndex);
    --FArmazem->Usados;
  }

  // Range-for over the records (T&).
  class iterator {
   public:
    explicit iterator(typename Vetor::const_iterator i) : FI(i) {}
    T& operator*() const { return **FI; }
    T* operator->() const { return FI->get(); }
    iterator& operator++() { ++FI; return *this; }
    bool operator!=(const iterator& o) const { return FI != o.FI; }
    bool operator==(const iterator& o) const { return FI == o.FI; }
   private:
    typename Vetor::const_iterator FI;
  };
  iterator begin() const { return iterator(Itens().begin()); }
  iterator end() const { return iterator(Itens().begin() + static_cast<std::ptrdiff_t>(Count())); }

 private:
  const Vetor& Itens() const {
    static const Vetor vazio;
    return FArmazem ? FArmazem->Itens : vazio;
  }
  std::unique_ptr<TArmazem> FArmazem;
};
