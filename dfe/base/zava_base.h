#pragma once
// The owning object list that every collection of the NFS-e record and of the
// answer readers derives from, and the HTTP header list of the HTTPS
// back-ends.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "helpers/core_types.h"

namespace ZAVaBase {
// "List index out of bounds (%d)", the class library's text for its string lists.
[[noreturn]] void ErroIndiceLista(long long indice);
// "Argument out of range", its text for the generic lists.
[[noreturn]] void ErroArgumentoForaDoIntervalo();
// "Lista de Objetos não foi ordanada por chamada ao método "Sort"".
[[noreturn]] void ErroListaNaoOrdenada();
}  // namespace ZAVaBase

// A list of objects that frees the items it owns as they leave it, remembers
// whether it was sorted, and finds an item by binary search.
//
// Ownership is fixed at construction. Assign never makes two lists own one
// object: an owning target receives copies of the source's items (or takes
// them over from an owning source handed over as an rvalue), a non-owning one
// references to them. An index outside the list raises "Argument out of range".
template <class T>
class TZAVaObjectList {
 public:
  // -1 when Left sorts before Right, 1 after, 0 equal.
  using TComparer = std::function<int(const T& Left, const T& Right)>;

  explicit TZAVaObjectList(bool FreeObjects = true) : FOwnsObjects(FreeObjects) {}
  TZAVaObjectList(const TZAVaObjectList&) = delete;
  TZAVaObjectList& operator=(const TZAVaObjectList&) = delete;
  virtual ~TZAVaObjectList() { LiberarTodos(); }

  bool OwnsObjects() const { return FOwnsObjects; }
  bool IsSorted() const { return fIsSorted; }
  int Count() const { return static_cast<int>(FItems.size()); }
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  // Growing only reserves; shrinking below Count is refused, as the base list does.
  void SetCapacity(int value) {
    if (value < Count()) ZAVaBase::ErroArgumentoForaDoIntervalo();
    if (value == 0) {
      FItems.shrink_to_fit();
    } else {
      FItems.reserve(static_cast<size_t>(value));
    }
  }
  // A lower count frees the items that leave; a higher one adds empty slots.
  void SetCount(int value) {
    if (value < 0) ZAVaBase::ErroArgumentoForaDoIntervalo();
    while (Count() > value) Delete(Count() - 1);
    FItems.resize(static_cast<size_t>(value), nullptr);
  }

  T* Items(int Index) const { return FItems[Checar(Index)]; }
  T* operator[](int Index) const { return Items(Index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  // The replaced item leaves the list (freed when owned).
  void SetItem(int Index, T* AObject) {
    T*& slot = FItems[Checar(Index)];
    if (slot == AObject) return;
    T* antigo = slot;
    slot = AObject;
    Liberar(antigo);
  }

  int Add(T* AObject) {
    FItems.push_back(AObject);
    fIsSorted = false;
    return Count() - 1;
  }
  int Add(std::unique_ptr<T> AObject) {
    T* p = AObject.get();
    const int i = Add(p);
    if (FOwnsObjects) AObject.release();
    return i;
  }
  void Insert(int Index, T* AObject) {
    if (Index < 0 || Index > Count()) ZAVaBase::ErroArgumentoForaDoIntervalo();
    // push_back and rotate: g++ 12 warns falsely on vector::insert here.
    FItems.push_back(AObject);
    std::rotate(FItems.begin() + Index, FItems.end() - 1, FItems.end());
    fIsSorted = false;
  }
  void Delete(int Index) {
    T* p = FItems[Checar(Index)];
    FItems.erase(FItems.begin() + Index);
    Liberar(p);
  }
  // Index of the removed item, -1 when it is not in the list.
  int Remove(const T* AObject) {
    const int i = IndexOf(AObject);
    if (i >= 0) Delete(i);
    return i;
  }
  // Takes the item out without freeing it; the caller owns it afterwards.
  T* Extract(const T* AObject) {
    const int i = IndexOf(AObject);
    if (i < 0) return nullptr;
    T* p = FItems[i];
    FItems.erase(FItems.begin() + i);
    return p;
  }
  void Exchange(int Index1, int Index2) {
    std::swap(FItems[Checar(Index1)], FItems[Checar(Index2)]);
  }
  void Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) {
      Checar(CurIndex);
      return;
    }
    Checar(CurIndex);
    Checar(NewIndex);
    auto a = FItems.begin() + CurIndex, b = FItems.begin() + NewIndex;
    if (CurIndex < NewIndex) {
      std::rotate(a, a + 1, b + 1);
    } else {
      std::rotate(b, a, a + 1);
    }
  }
  int IndexOf(const T* AObject) const {
    for (size_t i = 0; i < FItems.size(); ++i) {
      if (FItems[i] == AObject) return static_cast<int>(i);
    }
    return -1;
  }

  // Count to 0 (owned items freed one by one), then capacity to 0. The sorted
  // flag stays as it was.
  virtual void Clear() {
    while (!FItems.empty()) Delete(Count() - 1);
    FItems.shrink_to_fit();
  }

  void Sort(const TComparer& AComparer) {
    std::stable_sort(FItems.begin(), FItems.end(), [&AComparer](const T* a, const T* b) {
      return AComparer(*a, *b) < 0;
    });
    fIsSorted = true;
  }

  // Binary search over a sorted list, with a comparer of the same order as
  // the one given to Sort. The first of several equal items; otherwise the
  // insertion point with Nearest, else -1.
  int FindObject(const T& Item, const TComparer& AComparer, bool Nearest) const {
    if (!fIsSorted) ZAVaBase::ErroListaNaoOrdenada();
    int low = 0, high = Count() - 1, found = -1;
    while (found == -1 && low <= high) {
      const int middle = (low + high) / 2;
      const int c = AComparer(Item, *Items(middle));
      if (c < 0) {
        high = middle - 1;
      } else if (c > 0) {
        low = middle + 1;
      } else {
        found = middle;
        while (found > low && AComparer(Item, *Items(found - 1)) == 0) --found;
      }
    }
    if (found != -1) return found;
    return Nearest ? low : -1;
  }

  // The list becomes the source's items, first to last; the sorted flag ends
  // false. Assigning a list to itself changes nothing.
  void Assign(const TZAVaObjectList& ObjectListSource) {
    if (&ObjectListSource == this) return;
    Clear();
    FItems.reserve(ObjectListSource.FItems.capacity());
    for (T* p : ObjectListSource.FItems) {
      if (FOwnsObjects && p != nullptr) {
        if constexpr (std::is_copy_constructible_v<T>) {
          Add(new T(*p));
        } else {
          static_assert(std::is_copy_constructible_v<T>,
                        "an owning list can only be assigned copies of its items");
        }
      } else {
        Add(p);
      }
    }
    fIsSorted = false;
  }

  // Takes the source's items over: from an owning source they leave it
  // without being freed and the source ends empty; from a non-owning one this
  // is the copying Assign above. A non-owning target only refers to them.
  void Assign(TZAVaObjectList&& ObjectListSource) {
    if (&ObjectListSource == this) return;
    if (!FOwnsObjects || !ObjectListSource.FOwnsObjects) {
      Assign(static_cast<const TZAVaObjectList&>(ObjectListSource));
      return;
    }
    Clear();
    FItems.reserve(ObjectListSource.FItems.capacity());
    for (T* p : ObjectListSource.FItems) Add(p);
    ObjectListSource.FItems.clear();
    fIsSorted = false;
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  size_t Checar(int Index) const {
    if (Index < 0 || Index >= Count()) ZAVaBase::ErroArgumentoForaDoIntervalo();
    return static_cast<size_t>(Index);
  }
  void Liberar(T* p) {
    if (FOwnsObjects) delete p;
  }
  void LiberarTodos() {
    std::vector<T*> itens;
    itens.swap(FItems);
    if (FOwnsObjects) {
      for (T* p : itens) delete p;
    }
  }

  std::vector<T*> FItems;
  bool FOwnsObjects;
  bool fIsSorted = false;
};

// Header lines of an HTTP exchange: name, a colon, a blank and the value, in
// the order added. A response's status line is an ordinary line.
class THttpHeader {
 public:
  int Count() const { return static_cast<int>(FLinhas.size()); }
  // "List index out of bounds (%d)" outside 0..Count-1.
  const std::string& Strings(int Index) const;
  void SetStrings(int Index, std::string linha);
  int Add(std::string linha);
  void Delete(int Index);
  void Clear() { FLinhas.clear(); }
  // Every line followed by CR LF.
  std::string Text() const;
  // One line per CR LF, lone CR or LF; a final line break adds no line.
  void SetText(std::string_view texto);

  // Index of the first line whose name (the text before its first ':')
  // equals AHeader, letter case ignored; a final ':' of AHeader is ignored
  // ("Location:" finds "location: /x"). -1 when no line has that name.
  int GetHeaderIndex(std::string_view AHeader) const;
  std::string GetHeaderValue(std::string_view AHeader) const;
  // The text after the line's first ':', trimmed; empty outside the list or
  // for a line without ':'.
  std::string GetHeaderValue(int AIndex) const;
  // AHeader + ": " + AValue, replacing the line of that name in place or
  // appended; the line's index.
  int AddHeader(std::string_view AHeader, std::string_view AValue);

 private:
  std::vector<std::string> FLinhas;
};
