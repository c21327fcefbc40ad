#include "common/id_table.h"

#include <cstring>
#include <functional>

namespace {
std::uint32_t hashOf(std::string_view id) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
}
}  // namespace

IdTable::IdTable(const VecStr& ids) {
  std::size_t total = 0;
  for (const std::string& id : ids) total += id.size();
  bytes_.reserve(total);
  start_.reserve(ids.size() + 1);
  for (const std::string& id : ids) add(id);
}

int IdTable::find(std::string_view id) const {
  if (slots_.empty()) return -1;
  const std::uint32_t hash = hashOf(id);
  const bool isShort = id.size() <= kInline;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    if (s.number < 0) return -1;
    if (s.hash != hash) continue;
    if (isShort ? s.length == id.size() && std::memcmp(s.text, id.data(), id.size()) == 0
                : s.length == kLong && (*this)[static_cast<std::size_t>(s.number)] == id)
      return s.number;
  }
}

int IdTable::add(std::string_view id) {
  if (2 * (size() + 1) > slots_.size()) grow();
  const int number = static_cast<int>(size());
  bytes_.append(id.data(), id.size());
  start_.push_back(bytes_.size());
  Slot slot{number, hashOf(id), {}, kLong};
  if (id.size() <= kInline) {
    std::memcpy(slot.text, id.data(), id.size());
    slot.length = static_cast<unsigned char>(id.size());
  }
  place(slot);
  return number;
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
