// Intern table for package and feature names.
#include "package/name.h"

#include <cstring>

const NameData& Name::empty_data() {
  static const struct {
    NameData data{0, 0, 0};
    char text[8] = {};
  } empty;
  return empty.data;
}

NameTable::NameTable() : slots_(1 << 16, Slot{0, nullptr}) {}

size_t NameTable::slot_of(const char* text, size_t length, uint64_t h) const {
  if (slots_.empty()) rebuild_index();
  const size_t mask = slots_.size() - 1;
  size_t i = hash_slot(h, mask);
  while (slots_[i].data != nullptr) {
    if (slots_[i].hash == h) {
      const NameData& d = *slots_[i].data;
      if (d.length == length && std::memcmp(d.text(), text, length) == 0) return i;
    }
    i = (i + 1) & mask;
  }
  return i;
}

void NameTable::release_index() { std::vector<Slot>().swap(slots_); }

// The records lie in the arena one after the other, each aligned as a
// NameData and followed by its text and a NUL.
void NameTable::rebuild_index() const {
  size_t size = 1 << 16;
  while (!fits(count_, size)) size *= 2;
  slots_.assign(size, Slot{0, nullptr});
  store_.for_each_run([&](const char* p, const char* end) {
    while (p < end) {
      p += (0 - reinterpret_cast<uintptr_t>(p)) & (alignof(NameData) - 1);
      auto* data = reinterpret_cast<NameData*>(const_cast<char*>(p));
      place(data->hash, data);
      p += sizeof(NameData) + data->length + 1;
    }
  });
}

void NameTable::place(uint64_t hash, NameData* data) const {
  const size_t mask = slots_.size() - 1;
  size_t i = hash_slot(hash, mask);
  while (slots_[i].data != nullptr) i = (i + 1) & mask;
  slots_[i] = Slot{hash, data};
}

void NameTable::grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, nullptr});
  old.swap(slots_);
  for (const Slot& s : old)
    if (s.data != nullptr) place(s.hash, s.data);
}

Name NameTable::intern(const char* text, size_t length, uint64_t h) {
  size_t i = slot_of(text, length, h);
  if (slots_[i].data != nullptr) return Name(slots_[i].data);
  if (!fits(count_ + 1, slots_.size())) {
    grow();
    i = slot_of(text, length, h);
  }
  auto* data = static_cast<NameData*>(
      store_.allocate(sizeof(NameData) + length + 1, alignof(NameData)));
  data->hash = h;
  data->length = static_cast<uint32_t>(length);
  data->id = static_cast<uint32_t>(count_ + 1);
  char* copy = reinterpret_cast<char*>(data + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  slots_[i] = Slot{h, data};
  ++count_;
  return Name(slots_[i].data);
}

bool NameTable::find(const std::string& text, Name& out) const {
  size_t i = slot_of(text.data(), text.size(), string_hash(text));
  if (slots_[i].data == nullptr) return false;
  out = Name(slots_[i].data);
  return true;
}

NameTable& global_names() {
  static NameTable* table = new NameTable();  // never destroyed: names outlive every user
  return *table;
}
