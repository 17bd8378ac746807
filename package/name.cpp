// Intern table for package and feature names.
#include "package/name.h"

#include <cstring>
#include <new>

const NameData& Name::empty_data() {
  static const struct {
    // The text must directly follow the record, because text() reads from the address just past
    // it; the zeroed bytes make c_str() an empty string.
    NameData data{0, 0, 0};
    char text[8] = {};
  } empty;
  return empty.data;
}

NameTable::NameTable() : slots_(1 << 16, Slot{0, 0}) {}

// Adding one to the block number keeps every ref nonzero, since 0 marks an empty slot: block 0 at
// byte offset 24 gives (1 << 17) | 3 = 131075.
uint32_t NameTable::ref_of(size_t b, const NameData* data) const {
  static_assert(Arena::kBlockBytes >> 3 == size_t(1) << kOffsetBits, "an offset fills its bits");
  static_assert(alignof(NameData) == 8, "records lie on 8-byte boundaries");
  if (b >= kMaxBlocks) throw std::bad_alloc();
  // A record lies within a block's first kBlockBytes: a block is that
  // large, or holds one record, at its start.
  const size_t offset = static_cast<size_t>(reinterpret_cast<const char*>(data) - store_.block(b));
  return static_cast<uint32_t>(((b + 1) << kOffsetBits) | (offset >> 3));
}

inline const NameData* NameTable::lookup(const char* text, size_t length, uint64_t h,
                                         size_t& slot) const {
  if (slots_.empty()) rebuild_index();
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = tag_of(h);
  size_t i = tag & mask;
  // The probe ends only at an empty slot, which the three-quarters limit in fits guarantees.
  for (; slots_[i].ref != 0; i = (i + 1) & mask) {
    if (slots_[i].tag != tag) continue;
    const NameData* d = record(slots_[i].ref);
    // Different texts can share a tag, so length and bytes decide.
    if (d->length == length && std::memcmp(d->text(), text, length) == 0) return d;
  }
  slot = i;
  return nullptr;
}

// Swapping with a temporary vector gives the memory back; clear() would keep the capacity.
void NameTable::release_index() { std::vector<Slot>().swap(slots_); }

// The records lie in the arena one after the other, each aligned as a
// NameData and followed by its text and a NUL.
void NameTable::rebuild_index() const {
  size_t size = 1 << 16;
  while (!fits(count_, size)) size *= 2;
  slots_.assign(size, Slot{0, 0});
  store_.for_each_run([&](size_t b, const char* p, const char* end) {
    while (p < end) {
      // Rounds p up to the next multiple of 8, as intern's aligned allocation did. This walk must
      // match the layout intern writes, or it reads records at wrong places.
      p += (0 - reinterpret_cast<uintptr_t>(p)) & (alignof(NameData) - 1);
      const auto* data = reinterpret_cast<const NameData*>(p);
      place(tag_of(data->hash), ref_of(b, data));
      p += sizeof(NameData) + data->length + 1;
    }
  });
}

// Does not look for duplicates and needs at least one empty slot, or the loop would not end.
void NameTable::place(uint32_t tag, uint32_t ref) const {
  const size_t mask = slots_.size() - 1;
  size_t i = tag & mask;
  while (slots_[i].ref != 0) i = (i + 1) & mask;
  slots_[i] = Slot{tag, ref};
}

void NameTable::grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, 0});
  // After the swap old holds the filled slots and slots_ the empty, doubled index.
  old.swap(slots_);
  for (const Slot& s : old)
    if (s.ref != 0) place(s.tag, s.ref);
}

Name NameTable::intern(const char* text, size_t length, uint64_t h) {
  size_t i;
  if (const NameData* found = lookup(text, length, h, i)) return Name(found);
  auto* data =
      static_cast<NameData*>(store_.allocate(sizeof(NameData) + length + 1, alignof(NameData)));
  data->hash = h;
  data->length = static_cast<uint32_t>(length);
  data->id = static_cast<uint32_t>(count_ + 1);
  char* copy = reinterpret_cast<char*>(data + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  const uint32_t ref = ref_of(store_.block_count() - 1, data);
  // Slot i from lookup is still free here, as nothing was placed since. With 65536 slots, 49152
  // names fit and the next one doubles the index.
  if (fits(count_ + 1, slots_.size())) {
    slots_[i] = Slot{tag_of(h), ref};
  } else {
    grow();  // slot i was the old index's
    place(tag_of(h), ref);
  }
  ++count_;
  return Name(data);
}

// Leaves out untouched when the text is unknown; may rebuild a released index.
bool NameTable::find(const std::string& text, Name& out) const {
  size_t i;
  const NameData* found = lookup(text.data(), text.size(), string_hash(text), i);
  if (found == nullptr) return false;
  out = Name(found);
  return true;
}
