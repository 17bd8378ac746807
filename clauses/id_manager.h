// The allocator of propositional variable ids: 1, 2, 3, ... in order.
#pragma once

#include <cstdint>

class IDManager {
 public:
  virtual ~IDManager() = default;
  uint64_t new_id() { return ++top_id; }

  uint64_t top_id = 0;  // the largest id handed out so far
};
