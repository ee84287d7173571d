#include "platform/openapi/record_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace platform::openapi {

namespace {

// The first block serves a single record or a short list without waste; later ones double
// up to a size that the allocator maps on its own, so that freeing gives the pages back.
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

}  // namespace

struct RecordArena::Block {
  Block* previous;
};

RecordArena* RecordArena::New() { return new RecordArena(); }

RecordArena::~RecordArena() {
  while (blocks_ != nullptr) {
    Block* previous = blocks_->previous;
    ::operator delete(blocks_);
    blocks_ = previous;
  }
}

char* RecordArena::takeFresh(std::size_t n, std::size_t align) {
  constexpr std::size_t header = (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  nextBlockSize_ = nextBlockSize_ == 0 ? kFirstBlock : std::min(nextBlockSize_ * 2, kLargestBlock);
  const std::size_t size = std::max(nextBlockSize_, header + n + align);
  // Through operator new, so that the blocks are counted wherever allocations are.
  auto* raw = static_cast<char*>(::operator new(size));
  auto* block = reinterpret_cast<Block*>(raw);
  block->previous = blocks_;
  blocks_ = block;
  end_ = raw + size;
  return alignUp(raw + header, align);
}

void RecordArena::Release() {
  if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void RecordArena::EndMaking() {
  // Unsigned arithmetic: what the maker held is exchanged for what it took.
  const std::size_t change = taken_ - kMakersHold;
  if (holds_.fetch_add(change, std::memory_order_acq_rel) + change == 0) delete this;
}

}  // namespace platform::openapi
