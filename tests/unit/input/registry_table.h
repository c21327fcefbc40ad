// A table the readers filled, by the registry's identifiers, for the readers' tests.
#pragma once

#include <cstddef>
#include <string>

#include "common/pair_table.h"
#include "input/node_registry.h"

// The table's entries as "id1 id2 value" lines, in load-number order.
inline std::string dump(PairTable t, const NodeRegistry& nodes) {
  finalizePairs(t, static_cast<int>(nodes.idList.size()));
  std::string s;
  for (const PairEntry& e : t.entries)
    s += nodes.idList[static_cast<std::size_t>(e.first)] + " " +
         nodes.idList[static_cast<std::size_t>(e.second)] + " " + std::to_string(e.value) + "\n";
  return s;
}
