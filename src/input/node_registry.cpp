/*
 * Keeps the registry of identifiers met while loading, checks that an identifier keeps one
 * species, and ranks the identifiers by their text.
 */
#include "input/node_registry.h"

#include <algorithm>
#include <numeric>

#include "common/fail.h"

int registerNode(NodeRegistry& nodes, std::string_view id, const std::string& species,
                 const std::string& file) {
  const int found = nodes.id2num.find(id);
  if (found < 0) return addNode(nodes, id, species);
  const std::string& known = nodes.id2sp[static_cast<std::size_t>(found)];
  if (known != species) failInput(file, speciesConflict(id, known, species));
  return found;
}

int addNode(NodeRegistry& nodes, std::string_view id, const std::string& species) {
  nodes.idList.emplace_back(id);
  nodes.id2sp.push_back(species);
  // registerNode uses the number id2num gives as an index into id2sp, so idList, id2sp and id2num
  // must grow together.
  return nodes.id2num.add(id);
}

std::string speciesConflict(std::string_view id, const std::string& known,
                            const std::string& species) {
  return "identifier '" + std::string(id) + "' belongs to species " + known + ", not to " +
         species + " (identifiers must be unique across species)";
}

VecInt identifierRanks(const NodeRegistry& nodes) {
  const std::size_t n = nodes.idList.size();
  VecInt order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return nodes.idList[static_cast<std::size_t>(a)] < nodes.idList[static_cast<std::size_t>(b)];
  });
  // This inverts the sorted order. For idList {"c","a","b"}, order is {1,2,0}, and rank becomes
  // {2,0,1}.
  VecInt rank(n);
  for (std::size_t r = 0; r < n; ++r)
    rank[static_cast<std::size_t>(order[r])] = static_cast<int>(r);
  return rank;
}
