/*
 * Carves the memory of an entity tree out of malloc'd chunks that are linked through their first
 * word. Requests the current chunk can't hold reach AllocateSlow, which doubles the next chunk's
 * size up to a limit. Long texts and list blocks draw on the same arena, and outgrown list blocks
 * wait on free lists, one per capacity, for reuse. Reset empties those lists too, so no block from
 * before it may be released afterwards.
 */
#include "sped_model/entidades/sped_base.h"

#include <cstdlib>
#include <new>

namespace {
constexpr size_t kMaxChunk = 8u << 20;
// Rounded up to keep the payload aligned: 8-byte pointers with 16-byte alignment give 16.
constexpr size_t kHeader = (sizeof(void*) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

// Exact only for powers of two: 2 gives class 1, 8 gives class 3.
unsigned ClassOf(uint32_t capacity) { return static_cast<unsigned>(std::countr_zero(capacity)); }
}  // namespace

TSpedArena::~TSpedArena() {
  while (FChunks) {
    Chunk* next = FChunks->next;
    std::free(FChunks);
    FChunks = next;
  }
}

void* TSpedArena::AllocateSlow(size_t bytes, size_t align) {
  // Big requests get a chunk of their own so that the current one keeps its room.
  size_t need = bytes + align + kHeader;
  // While the next chunk is 64 KiB, a need above 16 KiB gets its own chunk.
  size_t size = need > FNextChunk / 4 ? need : FNextChunk;
  auto* chunk = static_cast<Chunk*>(std::malloc(size));
  if (!chunk) throw std::bad_alloc();
  FReserved += size;
  chunk->next = FChunks;
  FChunks = chunk;
  char* begin = reinterpret_cast<char*>(chunk) + kHeader;
  char* end = reinterpret_cast<char*>(chunk) + size;
  uintptr_t p = (reinterpret_cast<uintptr_t>(begin) + (align - 1)) & ~uintptr_t(align - 1);
  if (size == FNextChunk) {
    FCurChunk = chunk;
    FCur = reinterpret_cast<char*>(p + bytes);
    FEnd = end;
    if (FNextChunk < kMaxChunk) FNextChunk *= 2;
  }
  FUsed += bytes;
  return reinterpret_cast<void*>(p);
}

void TSpedArena::Reset() {
  Chunk* keep = FCurChunk;
  while (FChunks) {
    Chunk* next = FChunks->next;
    if (FChunks != keep) std::free(FChunks);
    FChunks = next;
  }
  FUsed = 0;
  for (void*& b : FFreeBlocks) b = nullptr;
  // No current chunk means the loop freed everything.
  if (!keep) {
    FCur = FEnd = nullptr;
    FReserved = 0;
    return;
  }
  keep->next = nullptr;
  FChunks = keep;
  FCur = reinterpret_cast<char*>(keep) + kHeader;
  FReserved = static_cast<size_t>(FEnd - reinterpret_cast<char*>(keep));
}

void* TSpedArena::AllocateBlock(uint32_t capacity) {
  unsigned c = ClassOf(capacity);
  if (void* b = FFreeBlocks[c]) {
    FFreeBlocks[c] = *static_cast<void**>(b);
    return b;
  }
  return Allocate(8 + size_t(capacity) * sizeof(void*), alignof(void*));
}

// The free-list link overwrites count and capacity, so AddRaw sets both again on reuse.
void TSpedArena::ReleaseBlock(void* block, uint32_t capacity) {
  unsigned c = ClassOf(capacity);
  *static_cast<void**>(block) = FFreeBlocks[c];
  FFreeBlocks[c] = block;
}

uint64_t TText::StoreLong(TSpedArena& arena, std::string_view s) {
  if (s.size() > UINT32_MAX) throw std::bad_alloc();
  // Alignment of 4 leaves the address's low bit clear, which is how view() tells it from inline
  // text.
  auto* p = static_cast<char*>(arena.Allocate(sizeof(uint32_t) + s.size(), alignof(uint32_t)));
  uint32_t n = static_cast<uint32_t>(s.size());
  std::memcpy(p, &n, sizeof n);
  std::memcpy(p + sizeof n, s.data(), s.size());
  return reinterpret_cast<uint64_t>(p);
}

void TSpedListBase::AddRaw(TSpedArena& arena, void* item) {
  if (!FBlock || FBlock->count == FBlock->capacity) {
    // Starting at 2 and doubling keeps capacities valid for ClassOf.
    uint32_t cap = FBlock ? FBlock->capacity * 2 : 2;
    auto* grown = static_cast<Header*>(arena.AllocateBlock(cap));
    grown->capacity = cap;
    grown->count = 0;
    if (FBlock) {
      grown->count = FBlock->count;
      std::memcpy(grown + 1, FBlock + 1, sizeof(void*) * FBlock->count);
      arena.ReleaseBlock(FBlock, FBlock->capacity);
    }
    FBlock = grown;
  }
  reinterpret_cast<void**>(FBlock + 1)[FBlock->count++] = item;
}

void TSpedListBase::Release(TSpedArena& arena) {
  if (FBlock) arena.ReleaseBlock(FBlock, FBlock->capacity);
  FBlock = nullptr;
}
