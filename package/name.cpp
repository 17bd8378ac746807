// Intern table for package and feature names.
#include "package/name.h"

#include <cstring>

const NameData& Name::empty_data() {
  static const NameData empty{std::string(), 0};
  return empty;
}

NameTable::NameTable() : slots_(1024, nullptr) {}

size_t NameTable::slot_of(const char* text, size_t length, uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(h ^ (h >> 29)) & mask;
  while (slots_[i] != nullptr) {
    const NameData* d = slots_[i];
    if (d->hash == h && d->text.size() == length && std::memcmp(d->text.data(), text, length) == 0)
      return i;
    i = (i + 1) & mask;
  }
  return i;
}

void NameTable::grow() {
  std::vector<NameData*> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, nullptr);
  const size_t mask = slots_.size() - 1;
  for (NameData* d : old) {
    if (d == nullptr) continue;
    size_t i = static_cast<size_t>(d->hash ^ (d->hash >> 29)) & mask;
    while (slots_[i] != nullptr) i = (i + 1) & mask;
    slots_[i] = d;
  }
}

Name NameTable::intern(const char* text, size_t length) {
  const uint64_t h = string_hash(text, length);
  size_t i = slot_of(text, length, h);
  if (slots_[i] != nullptr) return Name(slots_[i]);
  if (2 * (count_ + 1) > slots_.size()) {
    grow();
    i = slot_of(text, length, h);
  }
  store_.push_back(NameData{std::string(text, length), h});
  slots_[i] = &store_.back();
  ++count_;
  return Name(slots_[i]);
}

bool NameTable::find(const std::string& text, Name& out) const {
  size_t i = slot_of(text.data(), text.size(), string_hash(text));
  if (slots_[i] == nullptr) return false;
  out = Name(slots_[i]);
  return true;
}

NameTable& global_names() {
  static NameTable* table = new NameTable();  // never destroyed: names outlive every user
  return *table;
}
