#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace platform::openapi {

// Memory for the records decoded from one document: taken from large blocks in order and
// given back all at once, when the last record made from it is gone. A decoded list of many
// records then costs a few allocations instead of one or more per record, and its records lie
// together. Records are made on one thread, the maker's, until it is done with the arena
// (EndMaking); they may be let go on any thread.
class RecordArena {
 public:
  // A fresh arena for its maker, who ends with EndMaking.
  static RecordArena* New();
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;

  // Room for n bytes aligned to align (at most alignof(std::max_align_t)), held until Release
  // is called once for it. Only for the maker, before EndMaking. Inline: a decoded list takes
  // one room per record.
  void* Take(std::size_t n, std::size_t align) {
    char* at = alignUp(next_, align);
    const bool fits =
        next_ != nullptr && reinterpret_cast<std::uintptr_t>(at) + n <= reinterpret_cast<std::uintptr_t>(end_);
    if (!fits) at = takeFresh(n, align);
    next_ = at + n;
    ++taken_;
    return at;
  }
  // Lets go of a taken room. The last hold frees the arena.
  void Release();
  // The maker's last call: from now on only the rooms taken hold the arena.
  void EndMaking();

 private:
  struct Block;
  RecordArena() = default;
  ~RecordArena();
  static char* alignUp(char* p, std::size_t align) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((at + align - 1) & ~(std::uintptr_t{align} - 1));
  }
  // A fresh block with room for n bytes aligned to align; the aligned start of that room.
  char* takeFresh(std::size_t n, std::size_t align);

  // While the maker works, its hold counts for many, so that rooms let go of meanwhile never
  // bring the count to zero; the rooms it took are counted apart, without atomic operations,
  // and added at its end.
  static constexpr std::size_t kMakersHold = std::size_t{1} << (8 * sizeof(std::size_t) - 2);
  std::atomic<std::size_t> holds_{kMakersHold};
  std::size_t taken_ = 0;
  Block* blocks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t nextBlockSize_ = 0;
};

// What the values of one document being decoded share: the arena its records are made in,
// taken on first use and let go of when the decoding ends (its records keep it while they live).
class DecodeScope {
 public:
  DecodeScope() = default;
  ~DecodeScope() {
    if (arena_ != nullptr) arena_->EndMaking();
  }
  DecodeScope(const DecodeScope&) = delete;
  DecodeScope& operator=(const DecodeScope&) = delete;

  RecordArena& Arena() {
    if (arena_ == nullptr) arena_ = RecordArena::New();
    return *arena_;
  }

 private:
  RecordArena* arena_ = nullptr;
};

// An allocator for std::allocate_shared that takes its memory from an arena; the record's
// control block keeps the arena alive.
template <class T>
struct ArenaAllocator {
  using value_type = T;

  explicit ArenaAllocator(RecordArena* a) : arena(a) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    return static_cast<T*>(arena->Take(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, std::size_t) { arena->Release(); }

  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena == other.arena;
  }

  RecordArena* arena;
};

}  // namespace platform::openapi
