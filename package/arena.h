// Bump allocation for the records of a universe, which live as long as the
// process: a package's reference lists are written once, when its stanza is
// read, and then only read. One block per megabyte instead of one heap
// allocation per list keeps the universe compact and cheap to build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <vector>

class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // The size of a block; storage of more bytes gets a block of its own.
  static constexpr size_t kBlockBytes = size_t(1) << 20;

  // Storage for bytes, aligned to align (a power of two up to 16).
  void* allocate(size_t bytes, size_t align = 16) {
    size_t pad = (0 - reinterpret_cast<uintptr_t>(next_)) & (align - 1);
    if (bytes + pad > left_) {
      refill(bytes);  // a block from malloc is aligned to 16
      pad = 0;
    }
    char* p = next_ + pad;
    next_ = p + bytes;
    left_ -= bytes + pad;
    return p;
  }

  // Storage for n values of T, uninitialised.
  template <class T>
  T* allocate_array(size_t n) {
    return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
  }

  // Grows the last storage handed out, of old_bytes at p, to new_bytes
  // where it lies, when the block has room; false otherwise.
  bool extend(void* p, size_t old_bytes, size_t new_bytes) {
    if (static_cast<char*>(p) + old_bytes != next_ || new_bytes - old_bytes > left_) return false;
    next_ += new_bytes - old_bytes;
    left_ -= new_bytes - old_bytes;
    return true;
  }

  // The blocks in the order they were taken; the last one hands out storage.
  size_t block_count() const { return blocks_.size(); }
  const char* block(size_t i) const { return blocks_[i]; }

  // Calls f(i, first, end) on the bytes handed out from each block i, in the
  // order they were handed out (with any alignment padding).
  template <class F>
  void for_each_run(F f) const {
    for (size_t i = 0; i < blocks_.size(); ++i)
      f(i, static_cast<const char*>(blocks_[i]),
        static_cast<const char*>(i + 1 < blocks_.size() ? ends_[i] : next_));
  }

 private:
  void refill(size_t bytes);
  std::vector<char*> blocks_;
  std::vector<char*> ends_;  // per block but the last: the end of what it handed out
  char* next_ = nullptr;
  size_t left_ = 0;
};

// A list of values in an arena: the pointer and two 32-bit counts. What
// grows it names the arena (the one it lies in: a list is never moved from
// one arena to another).
// It grows where it lies when its run is the last the arena handed out,
// otherwise by copying into a larger run (the old run stays unused), which
// suits lists written once. A copy shares the run but owns none of its spare
// room, so growing either one never touches what the other holds.
template <class T>
class ArenaList {
  static_assert(std::is_trivially_destructible<T>::value, "the arena runs no destructors");

 public:
  ArenaList() = default;
  ArenaList(const ArenaList& o) : data_(o.data_), size_(o.size_), capacity_(o.size_) {}
  ArenaList& operator=(const ArenaList& o) {
    data_ = o.data_;
    size_ = capacity_ = o.size_;
    return *this;
  }
  ArenaList(Arena& arena, std::initializer_list<T> items) {
    assign(arena, items.begin(), items.end());
  }
  template <class It>
  ArenaList(Arena& arena, It first, It last) {
    assign(arena, first, last);
  }
  // The n values at data, a run of an arena that the caller filled
  // (part of a larger one, say); the list owns no spare room.
  static ArenaList over(T* data, size_t n) {
    ArenaList list;
    list.data_ = data;
    list.size_ = list.capacity_ = static_cast<uint32_t>(n);
    return list;
  }

  template <class It>
  void assign(Arena& arena, It first, It last) {
    size_ = 0;
    const auto n = static_cast<size_t>(last - first);
    if (n > capacity_) reserve_exactly(arena, n);
    for (T* out = data_; first != last; ++first, ++out) new (out) T(*first);
    size_ = static_cast<uint32_t>(n);
  }
  void push_back(Arena& arena, const T& item) {
    if (size_ == capacity_) reserve_exactly(arena, capacity_ == 0 ? 1 : 2 * size_t(capacity_));
    data_[size_++] = item;
  }
  void clear() { size_ = 0; }
  // Grows to n values, the new ones copies of value (no shrinking).
  void grow_to(Arena& arena, size_t n, const T& value) {
    if (n <= size_) return;
    if (n > capacity_) reserve_exactly(arena, n);
    for (T* out = data_ + size_; out != data_ + n; ++out) new (out) T(value);
    size_ = static_cast<uint32_t>(n);
  }

  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

 private:
  void reserve_exactly(Arena& arena, size_t n) {
    if (data_ != nullptr && arena.extend(data_, capacity_ * sizeof(T), n * sizeof(T))) {
      capacity_ = static_cast<uint32_t>(n);
      return;
    }
    T* fresh = static_cast<T*>(arena.allocate(n * sizeof(T), alignof(T)));
    for (uint32_t i = 0; i < size_; ++i) new (fresh + i) T(data_[i]);
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(n);
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
