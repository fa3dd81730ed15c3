#pragma once
// The owning lists of the NFS-e record (service items, deductions,
// instalments, e-mails, expenses, signature parameters). Each owns its items
// and frees every item that leaves it.
#include <memory>
#include <utility>
#include <vector>

#include "dfe/zava_base.h"
#include "helpers/core_types.h"

template <class T>
class TNFSeColecao : public TZAVaObjectList<T> {
  using Base = TZAVaObjectList<T>;

 public:
  TNFSeColecao() : Base(true) {}
  TNFSeColecao(const TNFSeColecao&) = delete;
  TNFSeColecao& operator=(const TNFSeColecao&) = delete;
  // Handing a list over: this list frees its own items and takes the other's,
  // which is left empty, so that every item keeps exactly one owner.
  TNFSeColecao(TNFSeColecao&& outra) : Base(true) { TomarItens(outra); }
  TNFSeColecao& operator=(TNFSeColecao&& outra) {
    if (&outra != this) {
      this->Clear();
      TomarItens(outra);
    }
    return *this;
  }

  using Base::Add;
  // A new item with its defaults, appended; the list owns it.
  T* New() {
    auto item = std::make_unique<T>();
    T* p = item.get();
    Base::Add(std::move(item));
    return p;
  }
  T* Add() { return New(); }

  // "Argument out of range" outside 0..Count-1 (a negative index included).
  T* GetItem(int indice) const {
    Checar(indice);
    return this->Items(indice);
  }
  // The list takes `item` over and frees the one it replaces; putting back the
  // item already in place changes nothing.
  void SetItem(int indice, T* item) {
    Checar(indice);
    Base::SetItem(indice, item);
  }

 private:
  void Checar(int indice) const {
    if (indice < 0 || indice >= this->Count()) throw Exception("Argument out of range");
  }
  void TomarItens(TNFSeColecao& outra) {
    std::vector<T*> itens;
    itens.reserve(static_cast<size_t>(outra.Count()));
    while (outra.Count() > 0) itens.push_back(outra.Extract(outra.Last()));
    for (auto it = itens.rbegin(); it != itens.rend(); ++it) Base::Add(*it);
  }
};
