/*
 * Lays every network identifier out in one array of positions, species after species in the
 * networks' order, recording each position's species and where each species begins. A hash index
 * maps each identifier to its lowest position. When an identifier occurs in several species, which
 * only --species-prefix allows, its positions are chained through nextHolder in increasing order;
 * otherwise a second occurrence stops the run. The table holds string views, so the strings they
 * view must outlive it.
 */
#include "prepare/protein_table.h"

#include "common/fail.h"

void buildProteinTable(const std::vector<SpeciesNetwork>& networks, bool allowShared,
                       ProteinTable& table) {
  table = ProteinTable{};
  std::size_t total = 0;
  for (const SpeciesNetwork& net : networks) total += net.ids.size();
  table.ids.reserve(total);
  table.speciesOf.reserve(total);
  // Sized up front because it is written by position; kNone ends each chain.
  table.nextHolder.assign(total, ProteinTable::kNone);
  table.firstHolder.reserve(total);
  std::vector<std::uint32_t> lastHolder;  // per first holder: the last position found so far
  lastHolder.reserve(total);
  for (std::size_t s = 0; s < networks.size(); ++s) {
    const SpeciesNetwork& net = networks[s];
    table.species.push_back(net.species);
    table.speciesStart.push_back(static_cast<std::uint32_t>(table.ids.size()));
    for (std::size_t k = 0; k < net.ids.size(); ++k) {
      const std::uint32_t pos = static_cast<std::uint32_t>(table.ids.size());
      table.ids.push_back(net.ids[k]);
      table.speciesOf.push_back(static_cast<std::uint32_t>(s));
      lastHolder.push_back(pos);
      // emplace keeps the first entry, and positions only grow, so the stored position is the
      // lowest one.
      const auto found = table.firstHolder.emplace(net.ids[k], pos);
      if (found.second) continue;
      const std::uint32_t first = found.first->second;
      if (!allowShared) {
        const SpeciesNetwork& other = networks[table.speciesOf[first]];
        // The position inside the other species' network, used to find its line number.
        const std::size_t otherIndex = first - table.speciesStart[table.speciesOf[first]];
        failInput(net.file, "line " + std::to_string(net.idLine[k]) + ": identifier '" +
                                std::string(net.ids[k]) + "' is also in the network of species " +
                                other.species + " (" + other.file + " line " +
                                std::to_string(other.idLine[otherIndex]) +
                                "); identifiers must be unique across species, or give "
                                "--species-prefix to write them as SPECIES|id");
      }
      // Appends to the chain: an identifier at 3, 10 and 25 sets nextHolder[3] = 10, then
      // nextHolder[10] = 25.
      table.nextHolder[lastHolder[first]] = pos;
      lastHolder[first] = pos;
    }
  }
  // A closing entry so that speciesStart[k + 1] also exists for the last species.
  table.speciesStart.push_back(static_cast<std::uint32_t>(table.ids.size()));
}

std::uint32_t findHolder(const ProteinTable& table, std::string_view id) {
  const auto found = table.firstHolder.find(id);
  return found == table.firstHolder.end() ? ProteinTable::kNone : found->second;
}
