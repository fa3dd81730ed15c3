#pragma once
// Record lists of block C: the writer's owning list, with the typed access
// names that block C's lists offer (GetItem/SetItem).
#include <memory>

#include "efd_writer/zava_registro_list.h"

template <class T>
class BlocoCList : public TRegistroList<T> {
 public:
  T* GetItem(int AIndex) const { return this->Items(AIndex); }
  void SetItem(int AIndex, std::unique_ptr<T> ARegistro) { this->SetItems(AIndex, std::move(ARegistro)); }
};
