#include "eval/eval_nodes.h"

#include <algorithm>

#include "common/sp_list.h"
#include "input/data_description.h"
#include "input/node_registry.h"

int nodeNumber(EvalNodes& nodes, std::string_view id) {
  std::string key(id);
  const auto found = nodes.number.find(key);
  if (found != nodes.number.end()) return found->second;
  const int k = static_cast<int>(nodes.ids.size());
  nodes.ids.push_back(key);
  nodes.number.emplace(std::move(key), k);
  nodes.speciesOf.push_back(kNoSpecies);
  return k;
}

void loadDataNodes(const std::string& descFile, EvalNodes& nodes, DataLinks& links) {
  VecStr spList;
  NodeRegistry registry;
  PairTable intxns;
  grabNamesAndPairs(descFile, spList, registry, intxns, links.similar, &links.similarScores);
  // A species named twice in the description is one species here.
  spList.erase(std::unique(spList.begin(), spList.end()), spList.end());
  nodes.species = spList;
  nodes.hasData = true;
  for (std::size_t k = 0; k < registry.idList.size(); ++k) {
    const int n = nodeNumber(nodes, registry.idList[k]);
    nodes.speciesOf[static_cast<std::size_t>(n)] = positionOfName(spList, registry.id2sp[k]);
  }
  nodes.dataNodes = static_cast<int>(nodes.ids.size());
  // On an empty table every identifier's node number is its load number, so the loader's
  // pairs need no translation.
  links.interactions.clear();
  links.interactions.reserve(intxns.entries.size());
  for (const PairEntry& e : intxns.entries)
    links.interactions.emplace_back(std::min(e.first, e.second), std::max(e.first, e.second));
}
