// Identifiers numbered in the order they are added (0, 1, 2, ...), found by their text without
// building a string: the readers look up two identifiers on each of millions of lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

class IdTable {
 public:
  IdTable() = default;
  // The identifiers of `ids`, which must be distinct, numbered by their position.
  explicit IdTable(const VecStr& ids);

  // The hash the table files an identifier under.
  static std::uint32_t hashOf(std::string_view id);

  // The number of `id`, or -1 when it has none; `hash` is hashOf(id).
  int find(std::string_view id) const { return find(id, hashOf(id)); }
  int find(std::string_view id, std::uint32_t hash) const;
  // Adds `id`, which must not be in the table yet, and returns its number.
  int add(std::string_view id) { return add(id, hashOf(id)); }
  int add(std::string_view id, std::uint32_t hash);

  // Starts loading the place where an identifier of hash `hash` is looked for first: a reader
  // that does so for a few lines ahead waits for memory once for all of them, not once each.
  void prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

  std::size_t size() const { return start_.size() - 1; }
  // Empties the table; its memory stays for the next identifiers.
  void clear();
  // The identifier numbered `k`; valid until the next add.
  std::string_view operator[](std::size_t k) const {
    return std::string_view(bytes_.data() + start_[k], start_[k + 1] - start_[k]);
  }

 private:
  // A slot holds an identifier's number (-1 when free), the low half of its hash (its position
  // in the table comes from it) and, when it is short, its text: most lookups then read one
  // cache line. A longer identifier is compared in bytes_.
  static constexpr std::size_t kInline = 23;
  struct alignas(32) Slot {
    std::int32_t number;
    std::uint32_t hash;
    char text[kInline];
    unsigned char length;  // of the text held here; kLong for a longer identifier
  };
  static constexpr unsigned char kLong = 0xff;
  void grow();
  void place(const Slot& slot);

  std::string bytes_;                  // the identifiers one after another
  std::vector<std::size_t> start_{0};  // identifier k is bytes_[start_[k], start_[k + 1])
  std::vector<Slot> slots_;            // a power of two, at most half full
};
