#pragma once
// Owning list of records: the record lists of every block (TRegistroC100List
// is TRegistroList<TRegistroC100>).
#include <memory>
#include <string>
#include <vector>

#include "efd_writer/zava_efd_blocos.h"

[[noreturn]] void ZAVaErroIndiceLista(int AIndice);

template <class T>
class TRegistroList {
 public:
  using value_type = T;

  // Appends a new record whose fields are zero or empty, and returns it.
  T* New() {
    FItens.push_back(std::make_unique<T>());
    return FItens.back().get();
  }
  int Count() const { return static_cast<int>(FItens.size()); }
  bool Empty() const { return FItens.empty(); }
  // The record at AIndex; an index outside 0 .. Count-1 raises EListError.
  T* Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    return FItens[static_cast<size_t>(AIndex)].get();
  }
  T* operator[](int AIndex) const { return Items(AIndex); }
  // Replaces (and frees) the record at AIndex.
  void SetItems(int AIndex, std::unique_ptr<T> ARegistro) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    FItens[static_cast<size_t>(AIndex)] = std::move(ARegistro);
  }
  // The last record; on an empty list the index error of element -1.
  T* Last() const { return Items(Count() - 1); }
  void Clear() { FItens.clear(); }
  void Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) ZAVaErroIndiceLista(AIndex);
    FItens.erase(FItens.begin() + AIndex);
  }

  // Range-for over the records (T&).
  class iterator {
   public:
    explicit iterator(typename std::vector<std::unique_ptr<T>>::const_iterator i) : FI(i) {}
    T& operator*() const { return **FI; }
    T* operator->() const { return FI->get(); }
    iterator& operator++() { ++FI; return *this; }
    bool operator!=(const iterator& o) const { return FI != o.FI; }
    bool operator==(const iterator& o) const { return FI == o.FI; }
   private:
    typename std::vector<std::unique_ptr<T>>::const_iterator FI;
  };
  iterator begin() const { return iterator(FItens.begin()); }
  iterator end() const { return iterator(FItens.end()); }

 private:
  std::vector<std::unique_ptr<T>> FItens;
};
