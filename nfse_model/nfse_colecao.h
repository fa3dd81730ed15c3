#pragma once
// The owning lists of the NFS-e record (service items, deductions,
// instalments, e-mails, expenses, signature parameters). Each owns its items
// and frees every item that leaves it.
#include <memory>
#include <utility>

#include "dfe/base/zava_base.h"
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
  TNFSeColecao(TNFSeColecao&& outra) : Base(true) { Base::Assign(std::move(outra)); }
  TNFSeColecao& operator=(TNFSeColecao&& outra) {
    Base::Assign(std::move(outra));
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
  T* GetItem(int indice) const { return this->Items(indice); }
  // The list takes `item` over and frees the one it replaces; putting back the
  // item already in place changes nothing. The same index test.
  void SetItem(int indice, T* item) { Base::SetItem(indice, item); }
};
