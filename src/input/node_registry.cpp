#include "input/node_registry.h"

#include "common/fail.h"

int registerNode(NodeRegistry& nodes, const std::string& id, const std::string& species,
                 const std::string& file) {
  auto found = nodes.id2num.find(id);
  if (found != nodes.id2num.end()) {
    const std::string& known = nodes.id2sp[static_cast<std::size_t>(found->second)];
    if (known != species)
      failInput(file, "identifier '" + id + "' belongs to species " + known + ", not to " +
                          species + " (identifiers must be unique across species)");
    return found->second;
  }
  const int number = static_cast<int>(nodes.idList.size());
  nodes.idList.push_back(id);
  nodes.id2sp.push_back(species);
  nodes.id2num.emplace(id, number);
  return number;
}
