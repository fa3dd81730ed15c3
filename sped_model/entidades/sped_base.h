#pragma once
// Building blocks of the in-memory SPED entity tree (sped_entities.h).
//
// A large EFD file holds millions of item lines, so the tree is kept compact:
// - every entity of a tree lives in the arena of its root (Tsped_fiscal) and is
//   trivially destructible: freeing the root frees the whole tree at once;
// - a text field is one 8-byte TText: up to 7 bytes inline, longer texts as a
//   pointer to a length-prefixed copy in the arena;
// - a child list is one 8-byte pointer to an arena block {count, capacity,
//   items}; lists hold references and never own their entities;
// - a parent reference is one pointer (TSpedRef).
// Nothing here allocates per field from the heap: the arena grows by chunks.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "TText packs short texts for little-endian hosts");

// Bump allocator owned by a tree's root. Memory is returned only when the
// arena is destroyed, except list blocks, which are recycled by size class.
class TSpedArena {
 public:
  TSpedArena() = default;
  ~TSpedArena();
  TSpedArena(const TSpedArena&) = delete;
  TSpedArena& operator=(const TSpedArena&) = delete;

  void* Allocate(size_t bytes, size_t align = alignof(std::max_align_t)) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(FCur) + (align - 1)) & ~uintptr_t(align - 1);
    if (p + bytes > reinterpret_cast<uintptr_t>(FEnd) || FCur == nullptr) return AllocateSlow(bytes, align);
    FCur = reinterpret_cast<char*>(p + bytes);
    FUsed += bytes;
    return reinterpret_cast<void*>(p);
  }

  // A list block with room for `capacity` pointers (a power of two) after an
  // 8-byte header; ReleaseBlock hands it back for reuse.
  void* AllocateBlock(uint32_t capacity);
  void ReleaseBlock(void* block, uint32_t capacity);

  // Forgets everything handed out; the current chunk is kept for what comes
  // next, the others go back to the heap. Entities, texts and lists made
  // before are invalid afterwards (a scratch tree reused per document).
  void Reset();

  // Bytes handed out (entities, texts, list blocks) and bytes reserved from the heap.
  size_t BytesUsed() const { return FUsed; }
  size_t BytesReserved() const { return FReserved; }

 private:
  void* AllocateSlow(size_t bytes, size_t align);

  struct Chunk {
    Chunk* next;
  };
  Chunk* FChunks = nullptr;
  Chunk* FCurChunk = nullptr;  // the chunk FCur points into
  char* FCur = nullptr;
  char* FEnd = nullptr;
  size_t FNextChunk = 64 * 1024;
  size_t FUsed = 0;
  size_t FReserved = 0;
  void* FFreeBlocks[32] = {};
};

// A text field: empty, inline (up to 7 bytes) or a length-prefixed arena copy.
// Text is UTF-8, as everywhere inside the program.
class TText {
 public:
  std::string_view view() const {
    if (FBits == 0) return {};
    if (FBits & 1) return {reinterpret_cast<const char*>(&FBits) + 1, static_cast<size_t>((FBits >> 1) & 7)};
    const char* p = reinterpret_cast<const char*>(FBits);
    uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return {p + sizeof n, n};
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  bool empty() const { return FBits == 0; }
  size_t size() const { return view().size(); }

  // Copies the bytes [b, e) into this field (inline or into the arena).
  void Set(TSpedArena& arena, const char* b, const char* e) { Set(arena, std::string_view(b, static_cast<size_t>(e - b))); }
  void Set(TSpedArena& arena, std::string_view s) {
    if (s.empty()) {
      FBits = 0;
    } else if (s.size() <= 7) {
      uint64_t bits = 0;
      std::memcpy(reinterpret_cast<char*>(&bits) + 1, s.data(), s.size());
      FBits = bits | (uint64_t(s.size()) << 1) | 1;
    } else {
      FBits = StoreLong(arena, s);
    }
  }
  void Clear() { FBits = 0; }

  friend bool operator==(const TText& a, std::string_view b) { return a.view() == b; }

 private:
  static uint64_t StoreLong(TSpedArena& arena, std::string_view s);
  uint64_t FBits = 0;
};

// The one nullable column kind: a floating-point value or no value at all.
struct TNullableFloat {
  double value = 0;
  bool has_value = false;

  bool HasValue() const { return has_value; }
  double Value() const { return value; }
  void Set(double v) { value = v; has_value = true; }
  void Clear() { value = 0; has_value = false; }
};

// Parent reference. The lazy holder of the mapping framework reduces to the
// value here: no loader is ever attached, so reading it never loads anything.
template <class T>
class TSpedRef {
 public:
  T* Get() const { return FValue; }
  void Set(T* v) { FValue = v; }
  operator T*() const { return FValue; }
  T* operator->() const { return FValue; }

 private:
  T* FValue = nullptr;
};

// Untyped core of a child list: one pointer to an arena block.
class TSpedListBase {
 public:
  uint32_t Count() const { return FBlock ? FBlock->count : 0; }
  bool empty() const { return Count() == 0; }
  void* const* Items() const { return FBlock ? reinterpret_cast<void* const*>(FBlock + 1) : nullptr; }
  void AddRaw(TSpedArena& arena, void* item);
  // Gives the storage back to the arena; the entities stay where they are.
  void Release(TSpedArena& arena);

 private:
  struct Header {
    uint32_t count;
    uint32_t capacity;
  };
  Header* FBlock = nullptr;
};

// A list of child entities in the order they were appended.
template <class T>
class TSpedList : public TSpedListBase {
 public:
  T* operator[](size_t i) const { return static_cast<T*>(Items()[i]); }
  T* Last() const { return Count() ? (*this)[Count() - 1] : nullptr; }
  T* const* begin() const { return reinterpret_cast<T* const*>(Items()); }
  T* const* end() const { return begin() + Count(); }
  void Add(TSpedArena& arena, T* item) { AddRaw(arena, item); }
};

static_assert(sizeof(TText) == 8 && sizeof(TSpedListBase) == 8 && sizeof(TSpedRef<int>) == 8);

// What a tree leaves out and hands over later on request (the importer can
// leave block C's documents in the file, to be read again while they are
// written). Held by the root; the concrete kinds belong to their makers.
class TSpedAdiados {
 public:
  virtual ~TSpedAdiados() = default;
};

// Owner of a tree's arena, held by the root as a plain member.
class TSpedArenaHolder {
 public:
  TSpedArenaHolder() : FArena(new TSpedArena) {}
  ~TSpedArenaHolder() { delete FArena; }
  TSpedArenaHolder(const TSpedArenaHolder&) = delete;
  TSpedArenaHolder& operator=(const TSpedArenaHolder&) = delete;
  TSpedArena& get() const { return *FArena; }

 private:
  TSpedArena* FArena;
};
