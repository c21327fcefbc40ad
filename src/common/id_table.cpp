#include "common/id_table.h"

#include <cstring>

namespace {
// Whether the n bytes (at most 23) at a and b are equal: a few word loads instead of a call.
bool equalShort(const char* a, const char* b, std::size_t n) {
  auto word8 = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto word4 = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (n >= 8) {  // the first and the last 8 bytes, and the 8 after the first when n > 16
    if (word8(a) != word8(b) || word8(a + n - 8) != word8(b + n - 8)) return false;
    return n <= 16 || word8(a + 8) == word8(b + 8);
  }
  if (n >= 4) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

std::uint32_t IdTable::hashOf(std::string_view id) {
  // Words of the text mixed in by multiplication, the last one overlapping the one before, then
  // the bits folded (the finish of MurmurHash3): no call, a few instructions for the short
  // identifiers of most files.
  auto word8 = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto mix = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
  };
  const char* p = id.data();
  const std::size_t n = id.size();
  std::uint64_t h = mix(0, n);
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 < n; at += 8) h = mix(h, word8(p + at));
    h = mix(h, word8(p + n - 8));
  } else {
    std::uint64_t tail = 0;
    for (std::size_t i = 0; i < n; ++i)
      tail |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    h = mix(h, tail);
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

IdTable::IdTable(const VecStr& ids) {
  std::size_t total = 0;
  for (const std::string& id : ids) total += id.size();
  bytes_.reserve(total);
  start_.reserve(ids.size() + 1);
  for (const std::string& id : ids) add(id);
}

int IdTable::find(std::string_view id, std::uint32_t hash) const {
  if (slots_.empty()) return -1;
  const bool isShort = id.size() <= kInline;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    if (s.number < 0) return -1;
    if (s.hash != hash) continue;
    if (isShort ? s.length == id.size() && equalShort(s.text, id.data(), id.size())
                : s.length == kLong && (*this)[static_cast<std::size_t>(s.number)] == id)
      return s.number;
  }
}

int IdTable::add(std::string_view id, std::uint32_t hash) {
  if (2 * (size() + 1) > slots_.size()) grow();
  const int number = static_cast<int>(size());
  bytes_.append(id.data(), id.size());
  start_.push_back(bytes_.size());
  Slot slot{number, hash, {}, kLong};
  if (id.size() <= kInline) {
    std::memcpy(slot.text, id.data(), id.size());
    slot.length = static_cast<unsigned char>(id.size());
  }
  place(slot);
  return number;
}

void IdTable::clear() {
  if (size() == 0) return;
  bytes_.clear();
  start_.resize(1);
  for (Slot& s : slots_) s.number = -1;
}

void IdTable::place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.hash & mask;
  while (slots_[at].number >= 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

void IdTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  Slot free{};
  free.number = -1;
  slots_.assign(old.empty() ? 16 : 2 * old.size(), free);
  for (const Slot& s : old)
    if (s.number >= 0) place(s);
}
