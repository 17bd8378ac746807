/*
 * Takes the arena's blocks from malloc and frees them together on destruction.
 */
#include "package/arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

Arena::~Arena() {
  for (char* b : blocks_) std::free(b);
}

void Arena::refill(size_t bytes) {
  const size_t size = std::max(bytes, kBlockBytes);
  char* block = static_cast<char*>(std::malloc(size));
  if (block == nullptr) throw std::bad_alloc();
  // Keeps the old block's end for for_each_run before next_ moves on.
  if (!blocks_.empty()) ends_.push_back(next_);
  blocks_.push_back(block);
  next_ = block;
  left_ = size;
}
