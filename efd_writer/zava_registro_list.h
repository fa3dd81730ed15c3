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
template <class T>
class TRegistroList {
  using Vetor = std::vector<std::unique_ptr<T>>;

 public:
  using value_type = T;

  TRegistroList() = default;
  TRegistroList(TRegistroList&&) noexcept = default;
  TRegistroList& operator=(TRegistroList&&) noexcept = default;

  // Appends a new record whose fields are zero or empty, and returns it.
  T* New() {
    if (!FItens) FItens = std::make_unique<Vetor>();
    FItens->push_back(std::make_unique<T>());
    return FItens->back().get();
  }
  int Count() const { return FItens ? static_cast<int>(FItens->size()) : 0; }
  bool Empty() const { return Count() == 0; }
  // The record at AIndex; an index outside 0 .. Count-1 raises EListError.
  T* Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    return (*FItens)[static_cast<size_t>(AIndex)].get();
  }
  T* operator[](int AIndex) const { return Items(AIndex); }
  // Replaces (and frees) the record at AIndex.
  void SetItems(int AIndex, std::unique_ptr<T> ARegistro) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    (*FItens)[static_cast<size_t>(AIndex)] = std::move(ARegistro);
  }
  // The last record; on an empty list the index error of element -1.
  T* Last() const { return Items(Count() - 1); }
  void Clear() { FItens.reset(); }
  // Takes every record out (the list is then empty), and gives one back at the end.
  std::vector<std::unique_ptr<T>> Extrair() {
    std::vector<std::unique_ptr<T>> r;
    if (FItens) r = std::move(*FItens);
    FItens.reset();
    return r;
  }
  void Acrescentar(std::unique_ptr<T> ARegistro) {
    if (!FItens) FItens = std::make_unique<Vetor>();
    FItens->push_back(std::move(ARegistro));
  }
  void Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    FItens->erase(FItens->begin() + AIndex);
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
  iterator end() const { return iterator(Itens().end()); }

 private:
  const Vetor& Itens() const {
    static const Vetor vazio;
    return FItens ? *FItens : vazio;
  }
  std::unique_ptr<Vetor> FItens;
};
